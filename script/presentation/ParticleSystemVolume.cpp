/*
 * Creates mesh actors at random points of a shape around a placed object while switched on. Each
 * scene step, BeginUpdate advances a private clock, works through the emission times that have
 * come due and calls CreateSystem when the live count allows. Every actor is followed by an
 * observer kept in m_actors, whose size is the live count; when the actor is destroyed, the
 * observer has itself removed through DestroyPtr. All volumes draw from one shared random state,
 * which is seeded again after the live volumes have dropped to none.
 */
#include "script/presentation/ParticleSystemVolume.h"

#include <algorithm>

#include "core/CMatrix.h"
#include "core/FloatPatternRandom.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "game/IEvent.h"
#include "objects/MeshActorManager.h"
#include "scene/CScene.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

uint32_t ParticleSystemVolume::s_randomState = FloatPatternRandom::kOneBits;
int ParticleSystemVolume::s_liveVolumes = 0;
bool ParticleSystemVolume::s_seeded = false;

void ParticleSystemVolume::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &ParticleSystemVolume::Create, BSObject::kScriptObject);
}

bool ParticleSystemVolume::Create(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* volume = new ParticleSystemVolume(object);
    // A volume the object refuses is deleted at once, and its destructor takes it back out of the
    // scene and the receivers.
    if (volume != nullptr && !object->AddStateMachine(volume)) delete volume;
  } else if (message == BSOBJECT_CALLBACK_DESTROY) {
    ParticleSystemVolume* volume = Of(object);
    if (volume != nullptr) {
      object->RemoveStateMachine(volume);
      delete volume;
    }
  }
  return true;
}

ParticleSystemVolume* ParticleSystemVolume::Of(BSObject* object) {
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  return dynamic_cast<ParticleSystemVolume*>(object->GetStateMachine(0));
}

float ParticleSystemVolume::rand_float() {
  // Seeding waits for the first draw, so making a volume takes nothing from the game's random
  // numbers.
  if (!s_seeded) {
    s_randomState = FloatPatternRandom::Next(MathFunRandomUI32Raw());
    s_seeded = true;
  }
  return FloatPatternRandom::Draw(s_randomState);
}

ParticleSystemVolume::ParticleSystemVolume(BSObject* object) : m_object(object) {
  // Only the volume that raises the count from 0 to 1 clears the flag; later ones go on with the
  // running sequence.
  if (s_liveVolumes++ == 0) s_seeded = false;
  // Without a trigger the defaults stand: the limit is 0, so the volume emits nothing even when
  // switched on.
  if (const TriggerObject* trigger = GetTrigger()) {
    const FlexProp& property = trigger->GetProperty();
    m_active = property.GetBool(PlacedTriggerField::kStartActive);
    m_minInterval = property.GetFloat(kMinIntervalField) * kTicksPerSecond;
    m_maxInterval = property.GetFloat(kMaxIntervalField) * kTicksPerSecond;
    // The limit is unsigned, so a negative property becomes a very large number.
    m_maxCount = static_cast<uint32_t>(property.GetInt(kMaxCountField));
    m_actorId = propertydata::GetBaseNameCRC(property.GetString(kActorField));
    m_shape = property.GetEnum(kShapeField);
  }
  EventReceivers::Add(*this);
  CScene::g_scene.Add(*this, nullptr);
}

ParticleSystemVolume::~ParticleSystemVolume() {
  CScene::g_scene.Remove(*this);
  EventReceivers::Remove(*this);
  // The actors keep running; they are no longer counted anywhere.
  for (OwnedWeakPtr* entry : m_actors) delete entry;
  m_actors.clear();
  --s_liveVolumes;
}

TriggerObject* ParticleSystemVolume::GetTrigger() const { return m_object != nullptr ? m_object->GetTrigger() : nullptr; }

const char* ParticleSystemVolume::GetName() const {
  const TriggerObject* trigger = GetTrigger();
  return trigger != nullptr ? trigger->GetName() : "";
}

bool ParticleSystemVolume::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  // A message that would not change the switch returns false, as an unknown one does.
  if (!m_active && (id == ScriptMessage::kActivate || id == ScriptEvent::kArm)) {
    m_active = true;
    return true;
  }
  if (m_active && (id == ScriptMessage::kDeactivate || id == ScriptEvent::kDisarm)) {
    m_active = false;
    return true;
  }
  return false;
}

void ParticleSystemVolume::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  // The clock stands still while the volume is off, so time spent off causes no burst of late
  // emissions.
  if (!m_active) return;
  const float clock = m_clock + dt;
  // Both values start at 0, so the first active step emits at once. With limits of 30 and 60 ticks
  // and a draw of 0.5 the next interval is 45, and a step that reaches tick 100 works through each
  // emission due by then.
  float next = m_lastEmission + m_interval;
  while (next <= clock) {
    m_lastEmission = next;
    m_interval = m_minInterval + (m_maxInterval - m_minInterval) * rand_float();
    next = m_lastEmission + m_interval;
    // At the limit the emission is dropped, not postponed: its time and its random draw are
    // already used up.
    if (GetActorCount() < m_maxCount) CreateSystem();
    // Intervals of 0 (or less) would schedule without end at one instant: such a
    // volume emits once a step.
    if (m_interval <= 0.0f) {
      m_lastEmission = clock;
      m_interval = 0.0f;
      break;
    }
  }
  m_clock = clock;
}

void ParticleSystemVolume::CreateSystem() {
  MeshActor::GameObjectInstance* actor =
      MeshActor::Manager::AllocateMeshActor(m_actorId, MeshActor::kDestroyOnCompletion, MeshActor::kAddToScene);
  if (actor == nullptr) return;
  auto* entry = new OwnedWeakPtr(*this);
  if (entry == nullptr) {
    MeshActor::Manager::DeallocateMeshActor(actor);
    return;
  }
  m_actors.push_back(entry);
  const TriggerObject* trigger = GetTrigger();
  CMatrix placed(true);
  CVector3 local(0.0f, 0.0f, 0.0f);
  if (trigger != nullptr) {
    const FlexProp& property = trigger->GetProperty();
    trigger->GetMatrix(placed);
    // The sizes are read again here, while the shape was fixed in the constructor. In a box with a
    // half size of 4, a draw of 0.75 gives 4 * (2 * 0.75 - 1) = 2 along that axis.
    local = PointIn(m_shape, property.GetFloat(PlacedTriggerField::kAreaHalfX),
                    property.GetFloat(PlacedTriggerField::kAreaHalfY), property.GetFloat(PlacedTriggerField::kAreaHalfZ),
                    property.GetFloat(LogicTriggerField::kAreaRadius), property.GetFloat(LogicTriggerField::kAreaBottom),
                    property.GetFloat(LogicTriggerField::kAreaTop), &rand_float);
  }
  CMatrix matrix = placed;
  matrix.SetPos(placed.GetRight() * local.x + placed.GetFront() * local.y + placed.GetUp() * local.z +
                placed.GetPos());
  actor->SetTMLocalToWorld(matrix);
  // The observer is attached before Execute, so an actor that goes away during it is still taken
  // off the count. The entry may be deleted by then and must not be used afterwards.
  entry->Observe(actor);
  actor->Execute();
}

void ParticleSystemVolume::DestroyPtr(OwnedWeakPtr* entry) {
  const auto found = std::find(m_actors.begin(), m_actors.end(), entry);
  if (found != m_actors.end()) m_actors.erase(found);
  delete entry;
}

void ParticleSystemVolume::OwnedWeakPtr::HandleEvent(ISubject* subject, ESubjectEvent event) {
  if (subject != GetObservedSubject() || (event & SUBJECT_EVENT_DESTROYED) == 0) return;
  Observe(nullptr);
  // This call deletes the observer itself, so nothing may touch its members after it.
  m_owner.DestroyPtr(this);
}
