/*
 * Makes soldiers in two ways. CreateNPC(nameId) builds one placed soldier from his trigger's
 * properties and puts him in the scene. SpawnNpc is a state machine that sends soldiers over time:
 * Active tests the counts, the first delay and the view, then hands itself the event that leads to
 * spawning, waiting or Empty, and the waits lead back to Active. These steps share m_spawned,
 * m_killed and m_remaining; m_spawned - m_killed is taken as the number alive. SaveState and
 * ReadCheckpoint carry the state, timer and counts through a checkpoint.
 */
#include "objects/SpawnNpc.h"

#include <cmath>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/ObjectCreation.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/SpawnNpcFields.h"
#include "render/CCamera.h"
#include "render/CFrustum.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/NpcDiedEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "world/CharacterCollisionData.h"
#include "world/HavokBase.h"

namespace {

// Hashes a property's name to the id GetInt takes. kTeam and kLookAtTarget are not names of this
// kind and go to GetInt directly.
int32_t Property(const TriggerObject& trigger, const char* name) {
  return trigger.GetProperty().GetInt(ZQ::CRC32::CalcString(name));
}
uint32_t IdProperty(const TriggerObject& trigger, const char* name) {
  return static_cast<uint32_t>(Property(trigger, name));
}

}  // namespace

// The refusals come first: a missing trigger, a full pool and a failed allocation each report and
// return null before a soldier is set up or added to the scene. A returned soldier is already in
// the scene and handed to the EncounterManager.
CSoldierObject* CreateNPC(uint32_t nameId) {
  const auto& definitions = SoldierObjectFactory::Definitions();
  const auto found = definitions.find(nameId);
  TriggerObject* trigger = found != definitions.end() ? found->second : nullptr;
  if (trigger == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateNPC: no trigger for soldier 0x%x\n", nameId);
    return nullptr;
  }
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  GameObjectFactory& pool = factory->GetSoldierPool();
  if (pool.GetUsed() >= pool.GetCapacity()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateNPC: %d soldiers are active, soldier 0x%x is not created\n",
                 pool.GetUsed(), nameId);
    return nullptr;
  }
  const uint32_t type = IdProperty(*trigger, NpcProperty::kType);
  auto* soldier = static_cast<CSoldierObject*>(
      factory->AllocateObject(type, IAnimObjectFactory::kSoldier, trigger->GetBSObject()));
  if (soldier == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateNPC: soldier 0x%x of type 0x%x cannot be made\n", nameId, type);
    return nullptr;
  }
  soldier->UsePlacedRecord(trigger);
  soldier->ListenToRecordGroups();
  if (trigger->GetProperty().GetInt(NpcProperty::kLookAtTarget) != 0) soldier->InitLookAtTarget();
  // The team decides the soldier's collision id, which his weapons' bullets take (so
  // it comes before them), the proxy's and the hit boxes' group.
  const int32_t team = trigger->GetProperty().GetInt(NpcProperty::kTeam);
  soldier->SetCollisionId(CSoldierObject::ProxyCollisionId(team));
  soldier->SetTeam(team);
  soldier->SetWeaponSlot(CSoldierObject::kPrimaryWeapon, IdProperty(*trigger, NpcProperty::kPrimaryWeapon));
  soldier->SetWeaponSlot(CSoldierObject::kGrenade, IdProperty(*trigger, NpcProperty::kGrenade));
  soldier->SetOnDeathDrop(IdProperty(*trigger, NpcProperty::kOnDeathDrop));
  soldier->SetParachuteType(IdProperty(*trigger, NpcProperty::kParachuteType));
  // InitAI gets the squad as a property's value, but the archetype as the CRC of the property's
  // name.
  soldier->InitAI(IdProperty(*trigger, NpcProperty::kSquad), ZQ::CRC32::CalcString(NpcProperty::kArchetype));
  soldier->GetSoldierAgent().SetPatrolRoute(IdProperty(*trigger, NpcProperty::kPatrolRoute));
  CMatrix matrix(true);
  trigger->GetMatrix(matrix);
  soldier->SetPosition(matrix.GetPos());
  // The heading comes from the first row of the trigger's matrix: a row starting 1, 0 gives 0
  // radians, one starting 0, 1 gives pi/2.
  soldier->SetOrientation(std::atan2(matrix.m[0][1], matrix.m[0][0]));
  soldier->GetSoldierAgent().SetRigPoint(IdProperty(*trigger, NpcProperty::kRigPoint));
  CScene::g_scene.Add(*soldier, nullptr);
  soldier->SetupNpcWeapons();
  AI::EncounterManager::AddSoldier(soldier);
  return soldier;
}

// ---------------------------------------------------------------- the spawner

using ObjectCreation::CreateResult;

namespace {

// The events every state but the final one hears: a switch off and the end for good.
constexpr uint32_t kDeactivate = ScriptMessage::kDeactivate;
constexpr uint32_t kDisable = ScriptMessage::kDisablePermanently;
constexpr uint32_t kNpcDied = AI::NpcDiedEvent::kUID;
// Event 97 asks for a soldier made at once; its data is where his address goes.
constexpr uint32_t kSpawnHelperEvent = 97;
// A request the soldier cap refused is tried again after this long.
constexpr float kRetrySeconds = 1.0f;
// The counts a checkpoint keeps are 16-bit.
constexpr int32_t kMostSoldiers = 0x7FFF;

}  // namespace

static_assert(SpawnNpc::kClassId == 0x2E780B72u);

// Each row gives the event, an optional guard, the next state and an optional action; an empty row
// ends the table. kLevelStart initializes the spawner only outside a checkpoint restore, which
// brings its own state and counts. A death heard while switched off is still counted, since the
// alive limit depends on m_killed after the next activation.
const LeanStateMachine::Transition SpawnNpc::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, &Guard_NotRestoringCheckpoint, &s_state_Ready, &Action_Initialize},
    {kNpcDied, nullptr, &s_state_Inactive, &Action_CheckKillCounter},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
const LeanStateMachine::Transition SpawnNpc::s_readyTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// The first five rows answer the events of TestStatus, which hands itself exactly one of them per
// run.
const LeanStateMachine::Transition SpawnNpc::s_activeTransitions[] = {
    {kSpawnEvent, nullptr, &s_state_DoSpawn, nullptr},
    {kWaitTimerEvent, nullptr, &s_state_WaitingForTimer, nullptr},
    {kWaitNonVisEvent, nullptr, &s_state_WaitingForNonVis, nullptr},
    {kWaitKillEvent, nullptr, &s_state_WaitingForKill, nullptr},
    {kEmptyEvent, nullptr, &s_state_Empty, nullptr},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// kWaitTimerEvent comes from a burst delay or a refused request, kSpawnDoneEvent from the loop in
// SpawnAndStartDelayTimer running to its end.
const LeanStateMachine::Transition SpawnNpc::s_doSpawnTransitions[] = {
    {kWaitTimerEvent, nullptr, &s_state_WaitingForTimer, nullptr},
    {kSpawnDoneEvent, nullptr, &s_state_WaitingForKill, nullptr},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
const LeanStateMachine::Transition SpawnNpc::s_waitingForNonVisTransitions[] = {
    {kTimerEvent, nullptr, &s_state_Active, nullptr},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// A death here is only counted: the running timer already leads to Active, where TestStatus works
// with the new count.
const LeanStateMachine::Transition SpawnNpc::s_waitingForTimerTransitions[] = {
    {kTimerEvent, nullptr, &s_state_Active, nullptr},
    {kNpcDied, nullptr, &s_state_WaitingForTimer, &Action_CheckKillCounter},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// A death is counted and may hand on kRespawnEvent, which starts the respawn delay on the way to
// WaitingForTimer.
const LeanStateMachine::Transition SpawnNpc::s_waitingForKillTransitions[] = {
    {kNpcDied, nullptr, &s_state_WaitingForKill, &Action_CheckSquadSize},
    {kRespawnEvent, nullptr, &s_state_WaitingForTimer, &Action_StartRespawnTimer},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
const LeanStateMachine::Transition SpawnNpc::s_emptyTransitions[] = {
    {kNpcDied, nullptr, &s_state_Empty, &Action_CheckKillCounter},
    {kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

// The last member is the action run on entering the state. Coming back to Inactive cancels the
// timer, so no delay from before the switch off runs on.
const LeanStateMachine::State SpawnNpc::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions,
                                                         &Action_Reset};
const LeanStateMachine::State SpawnNpc::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};
const LeanStateMachine::State SpawnNpc::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions,
                                                       &Action_TestStatus};
const LeanStateMachine::State SpawnNpc::s_state_DoSpawn{"DoSpawn", nullptr, nullptr, s_doSpawnTransitions,
                                                        &Action_SpawnAndStartDelayTimer};
const LeanStateMachine::State SpawnNpc::s_state_WaitingForNonVis{
    "WaitingForNonVis", nullptr, nullptr, s_waitingForNonVisTransitions, &Action_StartVisibilityTimer};
const LeanStateMachine::State SpawnNpc::s_state_WaitingForTimer{"WaitingForTimer", nullptr, nullptr,
                                                                s_waitingForTimerTransitions};
const LeanStateMachine::State SpawnNpc::s_state_WaitingForKill{"WaitingForKill", nullptr, nullptr,
                                                               s_waitingForKillTransitions};
const LeanStateMachine::State SpawnNpc::s_state_Empty{"Empty", nullptr, nullptr, s_emptyTransitions};
// Without a transition table no event leads out of this state, so disabling is final.
const LeanStateMachine::State SpawnNpc::s_state_Disabled{"Disabled", nullptr, nullptr, nullptr};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kSpawnerStates[] = {
    &SpawnNpc::s_state_Inactive,        &SpawnNpc::s_state_Ready,           &SpawnNpc::s_state_Active,
    &SpawnNpc::s_state_DoSpawn,         &SpawnNpc::s_state_WaitingForNonVis, &SpawnNpc::s_state_WaitingForTimer,
    &SpawnNpc::s_state_WaitingForKill,  &SpawnNpc::s_state_Empty,           &SpawnNpc::s_state_Disabled};

// What is wrong with a spawner's record, or null when it can be run.
const char* RecordFault(const FlexProp& record) {
  using namespace SpawnNpcField;
  const int32_t fewest = record.GetInt(kMinTotal);
  const int32_t most = record.GetInt(kMaxTotal);
  // Equal ends make a fixed count, and 0 to 0 is accepted: TestStatus then goes straight to Empty.
  if (fewest < 0 || most < fewest) return "its total count is not a range of 0 or more";
  if (most > kMostSoldiers) return "its total count is beyond what a checkpoint keeps";
  if (record.GetInt(kMaxAlive) < 1) return "it allows fewer than one soldier alive";
  for (uint32_t delay : {kFirstDelay, kMinBurstDelay, kMaxBurstDelay, kRespawnDelay}) {
    const float seconds = record.GetFloat(delay);
    // The finite test is needed for NaN, for which both comparisons are false. The upper bound is
    // in frames, the unit StartTimer takes.
    if (!std::isfinite(seconds) || seconds < 0.0f || seconds * SpawnNpc::kFramesPerSecond > 1.0e7f) {
      return "a delay is negative, too long or not a number";
    }
  }
  if (record.GetInt(kSpawnInterval) < 0 || record.GetInt(kKillInterval) < 0) return "a message interval is negative";
  return nullptr;
}

}  // namespace

void SpawnNpc::InitClass() {
  // The static is built on the first call only and names SpawnNpcLifeManager as the callback for
  // objects of this class. The restore handler lets a checkpoint command find its spawner by
  // trigger index.
  static BSObjectClassInfo s_info(kClassId, &SpawnNpcLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

// The create message makes the spawner and the destroy message frees it, so it lives as long as
// its object. It is taken off the object before the delete, which keeps the object from holding a
// freed state machine.
bool SpawnNpc::SpawnNpcLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    SpawnNpc* spawner = new SpawnNpc(object);
    if (spawner == nullptr) return false;
    object->AddStateMachine(spawner);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    SpawnNpc* spawner = Of(object);
    if (spawner == nullptr) return true;
    object->RemoveStateMachine(spawner);
    delete spawner;
  }
  return true;
}

SpawnNpc::SpawnNpc(BSObject* object) : LSMContextBase(object) {
  m_timer.Cancel();
  SetState(&s_state_Inactive);
  EventReceivers::Add(*this);
}

SpawnNpc::~SpawnNpc() {
  // Each step clears a place that may still hold this spawner's address: the timer, the event
  // receivers, the queued soldiers and the death listeners. One left out could later reach a freed
  // object.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
  ForgetQueuedNPCs(this);
  // Soldiers still alive stop reporting to a spawner that is gone.
  for (int i = 0; CSoldierObject* soldier = GetActiveSoldier(i); ++i) {
    // The list can hold soldiers that report elsewhere, so only a listener that is this spawner is
    // cleared.
    if (soldier->GetDeathListener() == this) soldier->SetDeathListener(nullptr);
  }
}

uint32_t SpawnNpc::GetSoldierType() const {
  return propertydata::GetBaseNameCRC(GetProperty().GetString(static_cast<int32_t>(SpawnNpcField::kCharacterMesh)));
}

CSoldierObject* SpawnNpc::SpawnHelper() {
  const uint32_t type = GetSoldierType();
  return type != 0 ? CreateNPC(this, type) : nullptr;
}

void SpawnNpc::HandSelf(uint32_t id) {
  SimpleEvent event(id);
  HandleEventOrMessage(event);
}

// Takes frames, not seconds: callers with a delay in seconds multiply it by kFramesPerSecond
// first. The timer's end comes back to this spawner as kTimerEvent.
void SpawnNpc::StartTimer(float frames) { m_timer.Reset(frames, kTimerEvent, this); }

// ---------------------------------------------------------------- actions

void SpawnNpc::Initialize() {
  const FlexProp& record = GetProperty();
  if (const char* fault = RecordFault(record)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SpawnNpc %s: %s; it sends no soldiers\n", GetName(), fault);
    HandSelf(kDisable);
    return;
  }
  // A total without a range takes no draw: the level's other random draws keep their
  // order whatever spawners of a fixed count it places.
  const int32_t fewest = record.GetInt(SpawnNpcField::kMinTotal);
  const int32_t most = record.GetInt(SpawnNpcField::kMaxTotal);
  m_remaining = fewest == most ? fewest : static_cast<int32_t>(MathFunRandomI64(fewest, most));
  if (record.GetBool(SpawnNpcField::kStartActive)) HandSelf(ScriptMessage::kActivate);
}

void SpawnNpc::TestStatus() {
  const FlexProp& record = GetProperty();
  int32_t limit = record.GetInt(SpawnNpcField::kMaxAlive);
  // In wave mode a new burst starts only when nobody is alive. With 4 allowed and a burst delay,
  // m_burstCounter runs 3, 2, 1 while the wave fills and the limit stays 4; at 0 the limit is 1,
  // so a single survivor sends the spawner to WaitingForKill.
  if (record.GetBool(SpawnNpcField::kWaveMode) && m_burstCounter == 0) limit = 1;
  // Tested before the limit, so a spent spawner goes to Empty even while its soldiers are alive.
  if (m_remaining == 0) {
    HandSelf(kEmptyEvent);
    return;
  }
  if (m_spawned - m_killed >= limit) {
    HandSelf(kWaitKillEvent);
    return;
  }
  const float firstDelay = record.GetFloat(SpawnNpcField::kFirstDelay);
  if (!m_firstDelayDone && firstDelay > 0.0f) {
    StartTimer(kFramesPerSecond * firstDelay);
    // Set once, so the delay is waited only before the first soldier: the timer leads back to this
    // test, which then passes.
    m_firstDelayDone = true;
    HandSelf(kWaitTimerEvent);
    return;
  }
  HandSelf(IsSpawnPointInView() ? kWaitNonVisEvent : kSpawnEvent);
}

// False lets TestStatus spawn now. The plain conditions come first, then the frustum planes, and
// the ray is cast only for a point that passed them.
bool SpawnNpc::IsSpawnPointInView() const {
  const auto loopState = kestrel::game::g_services.gameLoopState;
  if (loopState != nullptr && loopState() == 1) return false;
  CCamera* camera = CScene::g_scene.GetCamera(0);
  if (camera == nullptr || GetProperty().GetBool(SpawnNpcField::kSpawnInView)) return false;
  const TriggerObject* trigger = GetTrigger();
  if (trigger == nullptr) return false;
  CMatrix placement(true);
  trigger->GetMatrix(placement);
  CVector3 point = placement.GetPos();
  point.z += kEyeHeight;
  CVector3 eye = camera->GetPosition();
  eye.z += kEyeHeight;
  const CFrustum& frustum = camera->GetWorldFrustum();
  const CPlane& nearPlane = frustum.GetPlane(CFrustum::kNear);
  // The distance grows toward the outside of the plane, and 2 is a margin: a point 1.5 outside
  // still counts as in view, one 3 outside does not. The far plane is not tested, so distance
  // alone does not rule a point out here.
  if (nearPlane.normal.Dot(point) - nearPlane.d > 2.0f) return false;
  for (int plane : {CFrustum::kLeft, CFrustum::kRight, CFrustum::kTop, CFrustum::kBottom}) {
    const CPlane& side = frustum.GetPlane(plane);
    if (!(side.normal.Dot(point) - side.d < 2.0f)) return false;
  }
  // A true answer from the ray check means the line from eye to point is blocked, so the spawn
  // would not be seen.
  return !Physics::CheckVisionLineToEnvironment(eye, point, camera, nullptr, nullptr, CLSN_RAY_SIGHT);
}

void SpawnNpc::SpawnAndStartDelayTimer() {
  const FlexProp& record = GetProperty();
  const int32_t maxAlive = record.GetInt(SpawnNpcField::kMaxAlive);
  const float minDelay = record.GetFloat(SpawnNpcField::kMinBurstDelay);
  const float maxDelay = record.GetFloat(SpawnNpcField::kMaxBurstDelay);
  // Without a burst delay one run fills up to maxAlive: with 4 allowed, 1 alive and 10 remaining
  // it makes 3 and leaves 7. With a delay each run makes one soldier, and the timer brings the
  // spawner back through Active.
  while (m_remaining > 0 && m_spawned - m_killed < maxAlive) {
    const uint32_t type = GetSoldierType();
    // Without a type the spawner waits here for a switch off.
    if (type == 0) return;
    // Starts as refused, so a call that sets no result is tried again instead of being counted.
    CreateResult result = CreateResult::kRefused;
    CreateNPC(this, type, &result);
    if (result == CreateResult::kRefused) {
      // Not counted: the soldier is asked for again a little later.
      StartTimer(kFramesPerSecond * kRetrySeconds);
      HandSelf(kWaitTimerEvent);
      return;
    }
    ++m_spawned;
    --m_remaining;
    CheckSpawnCounter();
    if (maxDelay > 0.0f) {
      // A burst starts at maxAlive and the soldier just made takes one off. TestStatus reads the
      // counter to tell a burst under way from a finished one.
      if (m_burstCounter == 0) m_burstCounter = maxAlive;
      --m_burstCounter;
      StartTimer(kFramesPerSecond * MathFunRandomReal(minDelay, maxDelay));
      HandSelf(kWaitTimerEvent);
      return;
    }
  }
  HandSelf(kSpawnDoneEvent);
}

void SpawnNpc::SendCountMessages(int32_t count, uint32_t flagField, uint32_t repeatField, uint32_t intervalField,
                                 uint32_t messagesField, uint32_t groupsField) {
  const FlexProp& record = GetProperty();
  if (!record.GetBool(flagField)) return;
  const int32_t interval = record.GetInt(intervalField);
  // An interval of 0 (or less) sends nothing.
  if (interval <= 0) return;
  // With an interval of 3 and repeat on, counts 3, 6 and 9 send; with repeat off only 3 does.
  if (!record.GetBool(repeatField) && count > interval) return;
  if (count % interval != 0) return;
  BSObject* self = GetBSObject();
  if (self == nullptr) return;
  const FlexPropList messages = record.GetList(messagesField);
  for (uint32_t i = 0; i < messages.GetCount(); ++i) {
    BSSendMessageToList(messages.Get(i), *self, nullptr, nullptr, groupsField);
  }
}

void SpawnNpc::CheckSpawnCounter() {
  // A count of 0 would pass the modulo test, as 0 is a multiple of every interval.
  if (m_spawned < 1) return;
  SendCountMessages(m_spawned, SpawnNpcField::kSpawnMessages, SpawnNpcField::kRepeatSpawnMessages,
                    SpawnNpcField::kSpawnInterval, SpawnNpcField::kSpawnMessageIds,
                    SpawnNpcField::kSpawnMessageGroups);
}

void SpawnNpc::CheckKillCounter(const IEvent& event) {
  if (event.GetUID() != kNpcDied) return;
  const auto& died = static_cast<const AI::NpcDiedEvent&>(event);
  if (died.GetKillingDamage().GetDamageType() == DamageEvent::kSendBackToSpawner) {
    // The soldier is given back: not a kill, and the spawner stops.
    HandSelf(kDeactivate);
    // m_spawned falls and m_killed stays, so the alive count drops by one as for a kill, while
    // m_remaining takes the soldier back for a later activation. With 5 spawned, 2 killed and 3
    // remaining the counts become 4, 2 and 4.
    --m_spawned;
    ++m_remaining;
    return;
  }
  ++m_killed;
  SendCountMessages(m_killed, SpawnNpcField::kKillMessages, SpawnNpcField::kRepeatKillMessages,
                    SpawnNpcField::kKillInterval, SpawnNpcField::kKillMessageIds, SpawnNpcField::kKillMessageGroups);
}

void SpawnNpc::CheckSquadSize(const IEvent& event) {
  CheckKillCounter(event);
  const FlexProp& record = GetProperty();
  // CheckKillCounter has already counted this death. With 4 allowed and 3 left alive, a respawn is
  // asked for outside wave mode; in wave mode it waits until nobody is left.
  const int32_t limit = record.GetBool(SpawnNpcField::kWaveMode) ? 1 : record.GetInt(SpawnNpcField::kMaxAlive);
  if (m_spawned - m_killed < limit) HandSelf(kRespawnEvent);
}

void SpawnNpc::Action_Reset(IContext& context, const IEvent&, const Transition&) { Self(context).m_timer.Cancel(); }

void SpawnNpc::Action_Initialize(IContext& context, const IEvent&, const Transition&) { Self(context).Initialize(); }

void SpawnNpc::Action_TestStatus(IContext& context, const IEvent&, const Transition&) { Self(context).TestStatus(); }

void SpawnNpc::Action_SpawnAndStartDelayTimer(IContext& context, const IEvent&, const Transition&) {
  Self(context).SpawnAndStartDelayTimer();
}

void SpawnNpc::Action_StartVisibilityTimer(IContext& context, const IEvent&, const Transition&) {
  // One second in frames; the timer then leads to Active, which tests the counts as well as the
  // view again.
  Self(context).StartTimer(kFramesPerSecond);
}

void SpawnNpc::Action_StartRespawnTimer(IContext& context, const IEvent&, const Transition&) {
  SpawnNpc& self = Self(context);
  self.StartTimer(kFramesPerSecond * self.GetProperty().GetFloat(SpawnNpcField::kRespawnDelay));
}

void SpawnNpc::Action_CheckKillCounter(IContext& context, const IEvent& event, const Transition&) {
  Self(context).CheckKillCounter(event);
}

void SpawnNpc::Action_CheckSquadSize(IContext& context, const IEvent& event, const Transition&) {
  Self(context).CheckSquadSize(event);
}

// Keeps Initialize from running during a restore, where it would draw a new total although
// m_remaining comes from the checkpoint. Without a checkpoint manager nothing is being restored.
bool SpawnNpc::Guard_NotRestoringCheckpoint(IContext&, const IEvent&, const Transition&) {
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  return checkpoints == nullptr || !checkpoints->RestoringCheckpoint();
}

// ---------------------------------------------------------------- events and checkpoints

bool SpawnNpc::HandleEventOrMessage(IEvent& event) {
  // The checkpoint is read before the state machine gets the event; both events handled here are
  // still passed on to it.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  if (event.GetUID() == kSpawnHelperEvent) {
    const BSScriptEvent* script = event.AsBSScriptEvent();
    if (script != nullptr && script->GetPayload() != nullptr) {
      *static_cast<CSoldierObject**>(script->GetPayload()) = SpawnHelper();
    }
  }
  return LeanStateMachine::HandleEventOrMessage(event);
}

// The order and bit widths must match ReadCheckpoint value for value, since the values carry no
// labels of their own. The command goes first: its handler id and trigger index are what
// FindByTriggerIndex needs to find this spawner again.
void SpawnNpc::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // The state is stored as its index in kSpawnerStates, so reordering that table changes what an
  // existing checkpoint means.
  int state = LeanStateMachine::IndexInTable(GetState(), kSpawnerStates);
  g_GameSettings.SerializeValue(state, 32);
  float left = m_timer.IsArmed() ? m_timer.GetTimeLeft() : 0.0f;
  g_GameSettings.SerializeValue(left);
  int spawned = m_spawned, killed = m_killed, remaining = m_remaining, burst = m_burstCounter;
  g_GameSettings.SerializeValue(spawned, 16);
  g_GameSettings.SerializeValue(killed, 16);
  g_GameSettings.SerializeValue(remaining, 16);
  bool firstDelayDone = m_firstDelayDone;
  g_GameSettings.SerializeValue(firstDelayDone);
  g_GameSettings.SerializeValue(burst, 16);
}

void SpawnNpc::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The timer restarts with the time that was left (none left: its event at once). A
// damaged value (not a number, negative counts) restores as 0.
void SpawnNpc::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  float left = 0.0f;
  g_GameSettings.SerializeValue(left);
  int spawned = 0, killed = 0, remaining = 0, burst = 0;
  g_GameSettings.SerializeValue(spawned, 16);
  g_GameSettings.SerializeValue(killed, 16);
  g_GameSettings.SerializeValue(remaining, 16);
  bool firstDelayDone = false;
  g_GameSettings.SerializeValue(firstDelayDone);
  g_GameSettings.SerializeValue(burst, 16);
  // When the saved index yields no state, the current one stays.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kSpawnerStates)) SetState(saved);
  m_spawned = spawned < 0 ? 0 : spawned;
  m_killed = killed < 0 ? 0 : killed;
  m_remaining = remaining < 0 ? 0 : remaining;
  m_firstDelayDone = firstDelayDone;
  m_burstCounter = burst < 0 ? 0 : burst;
  // Started even if the saved timer was not running. Its event matters only in WaitingForTimer and
  // WaitingForNonVis, the two states with a row for kTimerEvent.
  StartTimer(std::isfinite(left) ? left : 0.0f);
}

ICheckpointable* SpawnNpc::FindByTriggerIndex(int32_t index) {
  // The leading :: picks the global function, which the member GetTrigger would otherwise hide.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
