#include "ai/CVehicleAI.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleSteps.h"

CVehicleAI::CVehicleAI(CVehicle& vehicle) : m_vehicle(vehicle) { m_target.SetOwner(vehicle, *this); }

void CVehicleAI::Install() {
  kestrel::vehicles::g_steps.makeVehicleAgent = [](CVehicle& vehicle) -> IVehicleAgent* {
    return new CVehicleAI(vehicle);
  };
}

const char* CVehicleAI::VehicleName() const {
  const TriggerObject* record = m_vehicle.GetAssociatedTrigger();
  return record != nullptr && record->GetName() != nullptr ? record->GetName() : m_vehicle.GetName();
}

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

void CVehicleAI::Init() {
  // The placed property's targeting groups are read now that the vehicle has it.
  m_target.ReadGroups();
  m_team = ReadTeam();
  m_health = kMaxHealth;
  m_targeting.Init(static_cast<TargetableObject::ETeam>(m_team), ReadTargetingRange(), &m_target, nullptr);
  m_targeting.SetVehicleBody(&m_vehicle);
}

// The crew chooses its target every update; the targeting system itself holds the
// choice to one full selection a frame.
void CVehicleAI::Update(float ticks) {
  if (m_vehicle.IsDestroyed() || m_team == TargetableObject::kNoTeam || m_team == kTeamBeforeInit) return;
  m_targeting.Update(ticks * kAgentSecondsPerTick);
  m_targeting.ComputeBestTarget();
}

void CVehicleAI::VehicleDied() {
  m_health = 0.0f;
  m_targeting.RemoveTarget(m_targeting.GetLastComputedTarget());
  m_target.DisableTarget();
}

void* CVehicleAI::AsKind(const SceneNodeKind& kind) {
  return &kind == &TargetableObject::kSceneNodeKind ? static_cast<TargetableObject*>(&m_target) : nullptr;
}
