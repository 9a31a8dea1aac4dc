/*
 * Turns spawners' requests into live soldiers and keeps their number in check through one shared
 * state: observing slots, a ring of waiting requests and per-frame counters. CreateNPC either
 * builds the soldier through ForceCreateNPC or queues the request; UpdateObjectCreation asks
 * distant soldiers to leave, then drains the ring through the same ForceCreateNPC. Slots free
 * themselves on the soldier's destruction event, so the live count is read from them and not
 * stored. InitObjectCreators sets the cap and empties the ring for a level. CreateObject and
 * DelayDestroyObject work without the slots.
 */
#include "objects/ObjectCreation.h"

#include <cmath>

#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "effects/CPSManager.h"
#include "effects/IParticleSystem.h"
#include "objects/BSGO_Destructable.h"
#include "objects/CSoldierObject.h"
#include "objects/DumpObjects.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/ObjectSteps.h"
#include "objects/SpawnNpc.h"
#include "objects/SpawnNpcFields.h"
#include "render/CProjector.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scene/IAvatarContext.h"
#include "scene/ISubject.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

using namespace ObjectCreation;

namespace {

// Frames a created object stays in the scene once it is asked to go.
constexpr int kDelayDestroyFrames = 2;
// Tries at a point on the navigation network inside a spawner's area.
constexpr int kAreaTries = 5;
// What the area's edges give up so that a soldier fits inside.
constexpr float kAreaMargin = 0.25f;
// Starting bound of the farthest-first search, in squared distance: the first scan accepts a
// soldier at any distance below it.
constexpr float kFarthestStart = 1.0e35f;

// A live soldier made here: observed, so that his destruction, however it comes,
// frees the slot and the count.
class SoldierSlot : public IBasicObserver {
 public:
  void Take(CSoldierObject* soldier, uint32_t order) {
    m_soldier = soldier;
    m_order = order;
    Observe(soldier);
  }
  void Release() {
    Observe(nullptr);
    m_soldier = nullptr;
  }
  // Trusts the pointer only while a subject is observed, so a slot whose observation has ended
  // reads as free.
  CSoldierObject* Get() const { return GetObservedSubject() != nullptr ? m_soldier : nullptr; }
  bool InUse() const { return Get() != nullptr; }
  uint32_t Order() const { return m_order; }
  void HandleEvent(ISubject* subject, ESubjectEvent event) override {
    // The event is a set of bits, so it is tested with a mask. The subject is compared as well, so
    // that news of another subject cannot free the slot.
    if ((event & SUBJECT_EVENT_DESTROYED) != 0 && subject == GetObservedSubject()) Release();
  }

 private:
  CSoldierObject* m_soldier = nullptr;
  uint32_t m_order = 0;
};

// A waiting request. The spawner is not owned; null marks a request whose spawner has gone, which
// still holds its place in the ring. The age counts calls of UpdateObjectCreation.
struct QueuedCreation {
  SpawnNpc* spawner = nullptr;
  uint32_t type = 0;
  int32_t age = 0;
};

// Waiting requests run from head up to, but not including, tail, and wrap at kQueueSize; head
// equal to tail means empty. nextOrder is not reset between levels, so order numbers keep rising.
struct Creators {
  SoldierSlot slots[kMaxSoldiers];
  QueuedCreation queue[kQueueSize];
  int head = 0;
  int tail = 0;
  int maxActive = kMaxSoldiers;
  int queuedThisFrame = 0;
  int frame = kFirstFrame;
  uint32_t nextOrder = 0;
};

Creators& Get() {
  static Creators s_creators;
  return s_creators;
}

// Adding kQueueSize keeps the sum positive after tail has wrapped: head 13 and tail 2 give (2 - 13
// + 15) % 15 = 4, the entries 13, 14, 0 and 1.
int QueueLength(const Creators& creators) { return (creators.tail - creators.head + kQueueSize) % kQueueSize; }

SoldierSlot* FreeSlot() {
  for (SoldierSlot& slot : Get().slots) {
    if (!slot.InUse()) return &slot;
  }
  return nullptr;
}

// The first player's position; the origin without one.
CVector3 FirstPlayerPosition() {
  SceneNode* player = FirstPlayerAvatar();
  return player != nullptr ? player->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

// On success the point itself is changed to the network's nearest point, so callers must use it
// afterwards and not the one they passed in. Without an installed step the answer is false.
bool OnNavigationNetwork(CVector3& point) {
  const auto closest = kestrel::objects::g_steps.closestNavigationPoint;
  return closest != nullptr && closest(point);
}

// The spawner's point, or a point on the navigation network inside its circle or box.
CVector3 SpawnPosition(const TriggerObject& trigger, const CVector3& origin) {
  const uint32_t volume = trigger.GetEnum(SpawnNpcField::kVolumeType);
  const FlexProp& record = trigger.GetProperty();
  if (volume == 0 || volume == 1) {
    const float radius = record.GetFloat(SpawnNpcField::kRadius) - kAreaMargin;
    // Written as a negated test so that a NaN radius falls back to the origin too. A record radius
    // of 2.0 leaves 1.75 to draw from; 0.25 or less leaves nothing.
    if (!(radius > 0.0f)) return origin;
    for (int i = 0; i < kAreaTries; ++i) {
      const float distance = MathFunRandomReal(0.0f, radius);
      const float angle = MathFunRandomReal(-kestrel::core::kPi, kestrel::core::kPi);
      // (0, distance) turned about z by the angle.
      CVector3 point(origin.x - distance * std::sin(angle), origin.y + distance * std::cos(angle), origin.z);
      if (OnNavigationNetwork(point)) return point;
    }
    return origin;
  }
  if (volume == 2) {
    const float halfX = record.GetFloat(SpawnNpcField::kHalfWidth) - kAreaMargin;
    const float halfY = record.GetFloat(SpawnNpcField::kHalfDepth) - kAreaMargin;
    // Both halves must stay positive after the margin; a box too narrow on either side puts the
    // soldier at the spawner's own point.
    if (!(halfX > 0.0f) || !(halfY > 0.0f)) return origin;
    for (int i = 0; i < kAreaTries; ++i) {
      CVector3 point(origin.x + halfX * MathFunRandomReal(-1.0f, 1.0f), origin.y + halfY * MathFunRandomReal(-1.0f, 1.0f),
                     origin.z);
      if (OnNavigationNetwork(point)) return point;
    }
  }
  // Reached by a box whose tries all failed and by every other volume type.
  return origin;
}

// Fits the soldier out from the spawner's record: look-at target, team, weapons, what
// he holds and drops, and his agent.
void FitOut(CSoldierObject& soldier, TriggerObject& trigger) {
  const FlexProp& record = trigger.GetProperty();
  if (record.GetBool(NpcProperty::kLookAtTarget)) soldier.InitLookAtTarget();
  const int32_t team = record.GetInt(NpcProperty::kTeam);
  // An unknown team is only reported; the value is still used for the collision id and the team
  // below.
  if (team != 1 && team != 2) PRINT_string(PRINT_CHANNEL_ALERT, "Unknown team affiliation\n");
  soldier.SetCollisionId(CSoldierObject::ProxyCollisionId(team));
  soldier.SetTeam(team);
  const uint32_t primary = trigger.GetEnum(NameCrc("PrimaryWeapon"));
  // Zero in the record means no choice, and the default weapon takes its place. The grenade and
  // the death drop have no such default: their zero is passed on as it is.
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, primary != 0 ? primary : NpcProperty::kDefaultPrimaryWeapon);
  soldier.SetWeaponSlot(CSoldierObject::kGrenade, trigger.GetEnum(NameCrc("Grenade")));
  if (const uint32_t prop = trigger.GetEnum(SpawnNpcField::kProp)) soldier.AttachObject(prop, "JO_prop", 0u);
  soldier.SetOnDeathDrop(trigger.GetEnum(NameCrc("OnDeathDrop")));
  soldier.InitAI(trigger.GetEnum(NameCrc("Squad")), NameCrc("Archetype_Resource"));
}

}  // namespace

void InitObjectCreators(int32_t levelSoldierCap) {
  Creators& creators = Get();
  // Releasing ends the observation, so a soldier of the previous level that is destroyed later no
  // longer reaches these slots.
  for (SoldierSlot& slot : creators.slots) slot.Release();
  for (QueuedCreation& entry : creators.queue) entry = {};
  creators.head = creators.tail = 0;
  // A level value of -5 becomes 0, and 45 becomes 30. With a cap of 0 CreateNPC queues requests
  // and the ring is never drained.
  creators.maxActive = levelSoldierCap < 0 ? 0 : (levelSoldierCap > kMaxSoldiers ? kMaxSoldiers : levelSoldierCap);
  creators.queuedThisFrame = 0;
  creators.frame = kFirstFrame;
  BSGO_Destructable::ResetPool();
  CDumpObjectContainer::GetSingleton().Reset();
}

void ShutdownObjectCreators() {
  Creators& creators = Get();
  for (SoldierSlot& slot : creators.slots) slot.Release();
  for (QueuedCreation& entry : creators.queue) entry = {};
  creators.head = creators.tail = 0;
  BSGO_Destructable::ResetPool();
  CDumpObjectContainer::Destroy();
}

int GetNumActiveSoldiers() {
  int live = 0;
  for (const SoldierSlot& slot : Get().slots) live += slot.InUse() ? 1 : 0;
  return live;
}

int GetMaxActiveSoldiers() { return Get().maxActive; }
int GetNumQueuedNPCs() { return QueueLength(Get()); }
int GetObjectCreationFrame() { return Get().frame; }

// Each pass finds the lowest order number above the last one found. With orders 4, 7 and 9, index
// 1 finds 4, then 7, and returns that soldier. A negative index skips the loop and gives null.
CSoldierObject* GetActiveSoldier(int index) {
  // Creation order: the slots sorted by their order number, by repeated scans.
  const Creators& creators = Get();
  uint32_t after = 0;
  // Needed because 0 is a valid order number: without the flag, the first pass would reject it as
  // not above `after`.
  bool first = true;
  for (int n = 0; n <= index; ++n) {
    const SoldierSlot* next = nullptr;
    for (const SoldierSlot& slot : creators.slots) {
      if (!slot.InUse() || (!first && slot.Order() <= after)) continue;
      if (next == nullptr || slot.Order() < next->Order()) next = &slot;
    }
    if (next == nullptr) return nullptr;
    if (n == index) return next->Get();
    after = next->Order();
    first = false;
  }
  return nullptr;
}

CSoldierObject* CreateNPC(SpawnNpc* spawner, uint32_t type, CreateResult* result) {
  // Stays refused when there is room but the soldier cannot be made: such a request is not queued
  // for another try.
  CreateResult outcome = CreateResult::kRefused;
  CSoldierObject* soldier = nullptr;
  if (GetNumActiveSoldiers() < Get().maxActive) {
    soldier = ForceCreateNPC(spawner, type);
    if (soldier != nullptr) outcome = CreateResult::kCreated;
  } else if (QueueCreateNPC(spawner, type)) {
    outcome = CreateResult::kQueued;
  }
  if (result != nullptr) *result = outcome;
  return soldier;
}

bool QueueCreateNPC(SpawnNpc* spawner, uint32_t type) {
  Creators& creators = Get();
  // Counted even if the ring turns out to be full, so a refused request still makes
  // UpdateObjectCreation ask for room.
  ++creators.queuedThisFrame;
  const int next = (creators.tail + 1) % kQueueSize;
  // A full ring is recognised by the one entry left free; filling it would make head equal tail,
  // which reads as empty.
  if (next == creators.head) return false;
  creators.queue[creators.tail] = {spawner, type, 0};
  creators.tail = next;
  return true;
}

void ForgetQueuedNPCs(const SpawnNpc* spawner) {
  Creators& creators = Get();
  for (QueuedCreation& entry : creators.queue) {
    // Only the spawner is cleared, as taking entries out would break the run between head and
    // tail. ProcessCreationQueue steps over them later, and until then they count as waiting.
    if (entry.spawner == spawner) entry.spawner = nullptr;
  }
}

// Checks only for a free slot, not the level's cap; CreateNPC and ProcessCreationQueue compare
// against the cap before calling.
CSoldierObject* ForceCreateNPC(SpawnNpc* spawner, uint32_t type) {
  TriggerObject* trigger = spawner != nullptr ? spawner->GetTrigger() : nullptr;
  if (trigger == nullptr) return nullptr;
  // Looked up before anything is allocated, so no soldier is made that could not be tracked.
  SoldierSlot* slot = FreeSlot();
  if (slot == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ForceCreateNPC: %d soldiers live; no soldier of type 0x%x for %s\n", kMaxSoldiers,
                 type, trigger->GetName());
    return nullptr;
  }
  auto* soldier = static_cast<CSoldierObject*>(
      IAnimObjectFactory::GetSingleton()->AllocateObject(type, IAnimObjectFactory::kSoldier, nullptr));
  if (soldier == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ForceCreateNPC: soldier type 0x%x of %s cannot be made\n", type,
                 trigger->GetName());
    return nullptr;
  }
  // Counted from here: the slot follows the soldier until he is destroyed.
  slot->Take(soldier, Get().nextOrder++);
  // A plain handle that records the spawner's trigger: the agent reads its side and
  // archetype from it, and his death names the spawner's trigger.
  soldier->UsePlacedRecord(trigger);
  soldier->SetDeathListener(spawner);
  FitOut(*soldier, *trigger);
  CMatrix placement(true);
  trigger->GetMatrix(placement);
  soldier->Reset();
  soldier->SetPosition(SpawnPosition(*trigger, placement.GetPos()));
  float x = 0.0f, y = 0.0f, heading = 0.0f;
  placement.ToEulerXYZ(x, y, heading);
  // Only the heading is taken from the spawner's rotation; its tilt about x and y is dropped.
  soldier->Yaw(heading);
  CScene::g_scene.Add(*soldier, nullptr);
  soldier->SetupNpcWeapons();
  AI::EncounterManager::AddSoldier(soldier);
  return soldier;
}

int NonVisDestructFarthestSoldiers(int wanted) {
  Creators& creators = Get();
  // Room still free is used first: with a cap of 20, 18 live and 3 wanted, 3 - (20 - 18) = 1 is
  // asked to leave. When more live than the cap allows, the room is negative and raises the
  // excess: cap 10, 12 live and none wanted gives 2.
  const int excess = wanted - (creators.maxActive - GetNumActiveSoldiers());
  if (excess <= 0) return 0;
  PRINT_string(PRINT_CHANNEL_ALERT, "-----The maximum number of soldiers in existance has been reached.\n");
  PRINT_string(PRINT_CHANNEL_ALERT, "-----This number is currently %d.  It is controled by commondata.xdd\n",
               creators.maxActive);
  PRINT_string(PRINT_CHANNEL_ALERT, "-----Attempting to remove %d soldiers\n", excess);
  const CVector3 from = FirstPlayerPosition();
  float distances[kMaxSoldiers];
  for (int i = 0; i < kMaxSoldiers; ++i) {
    const CSoldierObject* soldier = creators.slots[i].Get();
    // Squared lengths are enough for comparing. The -1 marks an empty slot, which no real squared
    // distance can equal.
    distances[i] = soldier != nullptr ? (soldier->GetPosition() - from).LengthSquared() : -1.0f;
  }
  int removed = 0;
  float previous = kFarthestStart;
  while (removed < excess) {
    // The farthest below the previous pick; newest first among equals.
    int pick = -1;
    for (int i = 0; i < kMaxSoldiers; ++i) {
      if (distances[i] < 0.0f || !(distances[i] < previous)) continue;
      if (pick < 0 || distances[i] > distances[pick] ||
          (distances[i] == distances[pick] && creators.slots[i].Order() > creators.slots[pick].Order())) {
        pick = i;
      }
    }
    if (pick < 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "WARNING:WARNING: I tried to NonVisDestruct %d soldiers because there\n", excess);
      PRINT_string(PRINT_CHANNEL_ALERT, "WARNING:WARNING: are too many in existance, but I was only able to\n");
      PRINT_string(PRINT_CHANNEL_ALERT, "WARNING:WARNING: NonVisDestruct %d soldiers.  I'll try again later\n", removed);
      break;
    }
    // Lowered even if the pick turns out to be unsuitable, so the search moves on to nearer
    // soldiers and must end.
    previous = distances[pick];
    BSObject* script = creators.slots[pick].Get()->GetScriptObject();
    // Only a script object with a state machine is sent the event and counted; other soldiers are
    // passed over. The soldier stays live here and frees his slot only when he is destroyed.
    if (script != nullptr && script->GetNumStateMachines() > 0) {
      BSObjectTriggerEvent(script, static_cast<int>(ScriptEvent::kRemoveYourself), nullptr, nullptr);
      ++removed;
      PRINT_string(PRINT_CHANNEL_ALERT, "-----I found a suitable candidate.\n");
    }
  }
  return removed;
}

namespace {

void ProcessCreationQueue() {
  Creators& creators = Get();
  // The live count is taken anew on each pass, since every soldier made uses up room.
  while (creators.head != creators.tail && GetNumActiveSoldiers() < creators.maxActive) {
    QueuedCreation& entry = creators.queue[creators.head];
    // A spawner that went away leaves its entry to be skipped.
    if (entry.spawner != nullptr) {
      CSoldierObject* soldier = ForceCreateNPC(entry.spawner, entry.type);
      // The entry stays at the head and is tried again on the next update, with those behind it
      // still waiting.
      if (soldier == nullptr) return;
      BSObjectTriggerEvent(entry.spawner->GetBSObject(), static_cast<int>(ScriptEvent::kQueuedSoldierMade), soldier->GetScriptObject(), nullptr);
    }
    entry = {};
    creators.head = (creators.head + 1) % kQueueSize;
  }
}

}  // namespace

void UpdateObjectCreation() {
  Creators& creators = Get();
  int old = 0;
  for (int i = creators.head; i != creators.tail; i = (i + 1) % kQueueSize) {
    // A request's age is 1 at its first update and 7 at its seventh, when it first exceeds the
    // limit of 6. By then it has left queuedThisFrame, so the two counts do not overlap.
    if (++creators.queue[i].age > kQueueAgeLimit) ++old;
  }
  NonVisDestructFarthestSoldiers(creators.queuedThisFrame + old);
  creators.queuedThisFrame = 0;
  // Runs after the requests to leave, so a slot freed by then can be filled in the same frame.
  ProcessCreationQueue();
  ++creators.frame;
}

bool IsCreatedSoldier(const CSoldierObject* soldier) {
  // An empty slot also answers null, so without this test a null soldier would match it.
  if (soldier == nullptr) return false;
  for (const SoldierSlot& slot : Get().slots) {
    if (slot.Get() == soldier) return true;
  }
  return false;
}

void DelayDestroyObject(SceneNode* object) {
  if (object == nullptr) return;
  object->MarkForDestruction(kDelayDestroyFrames);
  BSObject* script = object->GetScriptObject();
  if (script == nullptr) return;
  // The id is dropped at once, while the object itself stays for its remaining frames.
  script->SetUniqueId(BSObject::kNoUniqueId);
  TriggerObject* trigger = script->GetTrigger();
  if (BSObject* creator = trigger != nullptr ? trigger->GetBSObject() : nullptr) {
    BSObjectTriggerEvent(creator, static_cast<int>(ScriptEvent::kCreatedObjectGone), nullptr, nullptr);
  }
}

SceneNode* CreateObject(TriggerObject* trigger, uint32_t classId, uint32_t type) {
  switch (classId) {
    case kDestructableClass:
    case kMechanicClass: {
      BSGO_Destructable* wrapper = CreateDestructable(trigger, type);
      return wrapper != nullptr ? wrapper->GetObject() : nullptr;
    }
    case kParticleSystemClass:
    case kEffectClass: {
      IParticleSystem* system = CPSManager::Create(type, true);
      // The placement is optional: without a trigger the system is still created and returned,
      // just not moved.
      if (system != nullptr && trigger != nullptr) {
        CMatrix placement(true);
        trigger->GetMatrix(placement);
        system->SetTMLocalToWorld(placement);
      }
      return system;
    }
    case kProjectorClass:
      return CProjector::Create(type, true);
    default:
      CSimNodeFactory::CreateSimNode(classId, type);
      return nullptr;
  }
}
