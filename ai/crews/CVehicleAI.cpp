/*
 * Crews a vehicle: it watches for targets, picks a tactic from a list and runs the actions queued
 * for the crew. Init has to come before the first useful Update, because it reads the side,
 * targeting range, switches and tactics list from the vehicle's placed record. Update then goes
 * from targeting through the squad's objective to timers, tactic choice and the action list. That
 * list drives the choice: a tactic is weighed only when it is empty, so clearing it is how a hit
 * or an interrupt makes the crew think again.
 */
#include "ai/crews/CVehicleAI.h"

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/ITactic.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TacticsList.h"
#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/squads/ObjectiveController.h"
#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleSteps.h"

CVehicleAI::CVehicleAI(CVehicle& vehicle) : m_vehicle(vehicle) { m_target.SetOwner(vehicle, *this); }

// The crew owns the squad member it got on joining. The actions go first, while that member still
// exists.
CVehicleAI::~CVehicleAI() {
  m_actions.ClearActionList();
  delete m_squadMember;
}

void CVehicleAI::Install() {
  kestrel::vehicles::g_steps.makeVehicleAgent = [](CVehicle& vehicle) -> IVehicleAgent* {
    return new CVehicleAI(vehicle);
  };
}

SceneNode* CVehicleAI::GetGameObject() const { return &m_vehicle; }

const char* CVehicleAI::VehicleName() const {
  const TriggerObject* record = m_vehicle.GetAssociatedTrigger();
  return record != nullptr && record->GetName() != nullptr ? record->GetName() : m_vehicle.GetName();
}

// A side other than 1 or 2, say 3, gives kNoTeam, and Update then returns before any targeting or
// driving.
int32_t CVehicleAI::ReadTeam() const {
  const TriggerObject* record = m_vehicle.GetAssociatedTrigger();
  if (record == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CVehicleAI: vehicle %s has no placed record; it is on no side\n",
                 VehicleName());
    return TargetableObject::kNoTeam;
  }
  const int32_t team = record->GetProperty().GetInt(kTeamField);
  if (team != TargetableObject::kAllied && team != TargetableObject::kAxis) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CVehicleAI: vehicle %s has side %d, neither Allied (1) nor Axis (2); it is on no side\n",
                 VehicleName(), team);
    return TargetableObject::kNoTeam;
  }
  return team;
}

// The property reader reads a field that is no finite number as 0, so such a range
// means the default, as 0 or less does.
float CVehicleAI::ReadTargetingRange() const {
  const TriggerObject* record = m_vehicle.GetAssociatedTrigger();
  const float range = record != nullptr ? record->GetProperty().GetFloat(kTargetingRangeField) : 0.0f;
  return range > 0.0f ? range : kDefaultTargetingRange;
}

// 0 stands for no squad, whether the record, the name or its text is missing; callers test for it
// before asking the squad manager.
uint32_t CVehicleAI::SquadId() const {
  const TriggerObject* record = m_vehicle.GetAssociatedTrigger();
  const char* name = record != nullptr ? record->GetProperty().GetString(kSquadNameField) : nullptr;
  return name != nullptr && name[0] != '\0' ? ZQ::CRC32::CalcString(name) : 0;
}

// Slots without a given value become 0: with a count of 2 the first two are copied and the rest
// cleared. Null clears them all, and entries past kMaxRanges are dropped.
void CVehicleAI::SetRanges(const float* ranges, int count) {
  for (int i = 0; i < kMaxRanges; ++i) m_ranges[i] = ranges != nullptr && i < count ? ranges[i] : 0.0f;
}

float CVehicleAI::GetRange(int index) const { return index >= 0 && index < kMaxRanges ? m_ranges[index] : 0.0f; }

void CVehicleAI::Init() {
  // The placed property's targeting groups are read now that the vehicle has it.
  m_target.ReadGroups();
  m_team = ReadTeam();
  m_health = kMaxHealth;
  const TriggerObject* record = m_vehicle.GetAssociatedTrigger();
  uint32_t listName = kDefaultTacticsList;
  if (record != nullptr) {
    const FlexProp& property = record->GetProperty();
    // A record without the switch fields keeps the switches of construction.
    if (property.HasField(kMayDriveField)) SetSwitch(kMayDrive, property.GetInt(kMayDriveField) != 0);
    // One field rules both guns here, though the switches are separate.
    if (property.HasField(kGunsEnabledField)) {
      const bool guns = property.GetInt(kGunsEnabledField) != 0;
      SetSwitch(kMachineGunOn, guns);
      SetSwitch(kMainGunOn, guns);
    }
    // The list id is unsigned but read as a signed integer; the cast keeps its bits, so -1 becomes
    // 4294967295. 0 keeps the default list.
    const uint32_t named = static_cast<uint32_t>(property.GetInt(kTacticsListField));
    if (named != 0) listName = named;
  }
  // Needs m_team, so the side is read first.
  m_targeting.Init(static_cast<TargetableObject::ETeam>(m_team), ReadTargetingRange(), &m_target, nullptr);
  m_targeting.SetVehicleBody(&m_vehicle);
  const TacticManager* manager = TacticManager::GetInstance();
  m_tactics = manager != nullptr ? manager->GetTacticList(listName, VehicleName()) : nullptr;
  m_timers.TrackTimers(kTimerTacticId, kTimerCount);
  // Every weapon is ready at once.
  m_timers.SetTimer(kMainGunAimTimer, kMainGunAimLimit);
  m_timers.SetTimer(kBurstTimer, kMachineGunBurst);
  m_timers.SetTimer(kMainGunTimer, kMainGunInterval);
  m_timers.SetTimer(kMachineGunTimer, kMachineGunInterval);
  m_timers.SetTimer(kSettleTimer, kMainGunSettleDelay);
  m_timers.SetTimer(kShotTimer, kMachineGunShotInterval);
}

GpsMemberController* CVehicleAI::GetSquadMemberController() {
  if (HasSwitch(kSquadJoined)) return m_squadMember;
  // Set before registering, so joining is tried once only: a vehicle without a squad or a failed
  // registration is not tried again on later updates.
  SetSwitch(kSquadJoined, true);
  const uint32_t squad = SquadId();
  if (squad != 0) m_squadMember = GpsManager::Instance().RegisterVehicleSquadMember(squad, this, GetGameObject());
  return m_squadMember;
}

void CVehicleAI::ResetObjectivePath() {
  const uint32_t id = SquadId();
  Gps* squad = id != 0 ? GpsManager::Instance().GetSquad(id) : nullptr;
  if (squad == nullptr) return;
  AI::ObjectiveController& objectives = squad->GetObjectiveController();
  objectives.SetCurrentObjPointByID(objectives.GetFirstPointId());
}

// The crew looks round every update, the targeting system holding the choice to one
// full selection a frame; its timers, tactics and actions stand still until the squad
// gives it a place to go (a vehicle in no squad only watches).
void CVehicleAI::Update(float ticks) {
  if (m_vehicle.IsDestroyed() || m_team == TargetableObject::kNoTeam || m_team == kTeamBeforeInit) return;
  // Targeting takes seconds, while the timers and actions below take ticks.
  m_targeting.Update(ticks * kAgentSecondsPerTick);
  m_targeting.ComputeBestTarget();
  const GpsMemberController* member = GetSquadMemberController();
  if (member == nullptr || !member->IsMicroObjectiveSet()) return;
  m_timers.UpdateTimers(ticks);
  // Actions queued by the tactic chosen here already run in this same update.
  if (m_actions.GetNumActions() == 0) ChooseTactic();
  m_actions.RunAction(ticks, nullptr);
}

// As a soldier's list is weighed: the tactic under way keeps the crew while it may not
// be interrupted and still accepts; otherwise the first of the list that accepts
// takes it. A refusal that changed the timers' tactic puts them back.
void CVehicleAI::ChooseTactic() {
  ITactic* current = m_currentTactic;
  // Cleared first, so that when every tactic refuses none is left as current.
  m_currentTactic = nullptr;
  if (m_tactics == nullptr) return;
  m_timers.SaveSnapshot();
  const int32_t id = m_timers.GetTacticId();
  auto accepts = [&](ITactic* tactic) {
    if (tactic == nullptr) return false;
    if (tactic->EvalVehicle(this)) return true;
    if (m_timers.GetTacticId() != id) m_timers.RestoreSnapshot();
    return false;
  };
  // This returns even when the tactic refuses. The crew then has no tactic for this update, and
  // the next choice walks the list.
  if (current != nullptr && !current->IsInterruptibleForVehicle(this)) {
    if (accepts(current)) m_currentTactic = current;
    return;
  }
  // List order is priority. An interruptible tactic gets no preference for being under way: if the
  // second is running and the first now accepts, the first takes over.
  for (int32_t i = 0; i < m_tactics->GetNumTactics(); ++i) {
    if (accepts(m_tactics->GetTactic(i))) {
      m_currentTactic = m_tactics->GetTactic(i);
      return;
    }
  }
}

void CVehicleAI::SetHasBeenHit(bool hit) {
  SetSwitch(kHit, hit);
  if (hit) InterruptAI(false);
}

// Returns false when the queue was kept. The current tactic stays set after clearing, so a forced
// interrupt of an uninterruptible tactic still has ChooseTactic ask that one first.
bool CVehicleAI::InterruptAI(bool force) {
  if (!force && m_currentTactic != nullptr && !m_currentTactic->IsInterruptibleForVehicle(this)) return false;
  m_actions.ClearActionList();
  return true;
}

CVector3 CVehicleAI::GetPosition() const { return m_vehicle.GetPosition(); }

// The attach matrix is relative to the vehicle, hence the transform to world space. The turret is
// preferred, then the coax point, then the vehicle's own origin.
CVector3 CVehicleAI::GetVisionPoint() const {
  CMatrix attach(true);
  const CMatrix& world = m_vehicle.GetTMLocalToWorld();
  if (m_vehicle.GetAttachPointMatrix(CVehicle::kTurretAttachPoint, attach) ||
      m_vehicle.GetAttachPointMatrix(kCoaxAttachPoint, attach)) {
    return world.TransformPoint(attach.GetPos());
  }
  return world.GetPos();
}

// Height is ignored and the result is squared: 3 off in x and 4 in y gives 25. Without a squad
// member it is 0, the same as standing on the objective.
float CVehicleAI::GetDistanceToMicroObjectiveSquared() {
  const GpsMemberController* member = GetSquadMemberController();
  if (member == nullptr) return 0.0f;
  CVector3 objective;
  member->GetMicroObjective(objective);
  return GetPosition().DistanceSquaredXY(objective);
}

// The crew dies with the vehicle: no health, no driving, no guns, nothing queued.
void CVehicleAI::VehicleDied() {
  m_health = 0.0f;
  SetSwitch(kMayDrive, false);
  SetSwitch(kMachineGunOn, false);
  SetSwitch(kMainGunOn, false);
  // Cleared directly, since InterruptAI(false) would let an uninterruptible tactic keep its
  // actions.
  m_actions.ClearActionList();
  m_targeting.RemoveTarget(m_targeting.GetLastComputedTarget());
  m_target.DisableTarget();
}

void CVehicleAI::Obey(Order order, bool on) {
  switch (order) {
    case Order::kMayDrive: SetSwitch(kMayDrive, on); return;
    case Order::kGunsMayFire: SetSwitch(kMainGunOn | kMachineGunOn, on); return;
    case Order::kFireAtWill: SetOrder(kAutomaticFire, on); return;
    case Order::kFireOnce: SetOrder(kFireOrder, on); return;
  }
}

// Kinds are compared by address. The cast to TargetableObject comes before the pointer turns into
// void*, so the caller must cast back to exactly that type.
void* CVehicleAI::AsKind(const SceneNodeKind& kind) {
  return &kind == &TargetableObject::kSceneNodeKind ? static_cast<TargetableObject*>(&m_target) : nullptr;
}
