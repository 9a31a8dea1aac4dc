#pragma once
// The computer-controlled crew of a vehicle: its side, its health and a tank's
// targeting system (ai/TankTargetingSystem.h) that looks from the vehicle's view as a
// target (ai/TargetableVehicleObject.h), which the crew owns and lists from its
// making. Each AI update advances the targeting clocks and lets the crew choose its
// target. The crew reads its side and targeting range from the vehicle's placed
// record; a vehicle without a record, or with a side that is neither Allied nor Axis,
// is on no side: it targets nothing and nobody targets it (said once, at Init).
// Made for every vehicle through the step GlobalAI's class start-up installs
// (vehicles/VehicleSteps.h). Main thread only.

#include <cstdint>

#include "ai/TankTargetingSystem.h"
#include "ai/TargetableVehicleObject.h"
#include "core/ClassAllocation.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "vehicles/IVehicleAgent.h"

class CVehicle;

class CVehicleAI : public IVehicleAgent {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The placed record's fields: the side, and the targeting range in metres.
  static constexpr uint32_t kTeamField = PlacedTriggerField::kTeam;
  static constexpr uint32_t kTargetingRangeField = 0xBBC50037;
  // A range of 0 or less (or none, or no finite number) means this one.
  static constexpr float kDefaultTargetingRange = 50.0f;
  // The side before Init.
  static constexpr int32_t kTeamBeforeInit = 255;
  // The crew's health: full at Init.
  static constexpr float kMaxHealth = 100.0f;

  explicit CVehicleAI(CVehicle& vehicle);
  // Installs the step through which vehicles make their crews.
  static void Install();

  void Init() override;
  void Update(float ticks) override;
  void VehicleDied() override;
  void* AsKind(const SceneNodeKind& kind) override;

  CVehicle& GetVehicle() const { return m_vehicle; }
  int32_t GetTeam() const { return m_team; }
  float GetHealth() const { return m_health; }
  float GetMaxHealth() const { return kMaxHealth; }
  TankTargetingSystem& Targeting() { return m_targeting; }
  const TankTargetingSystem& Targeting() const { return m_targeting; }
  TargetableVehicleObject& GetTargetView() { return m_target; }

 private:
  // The side of the placed record (none, with a message, when unusable) and its range.
  int32_t ReadTeam() const;
  float ReadTargetingRange() const;
  const char* VehicleName() const;

  CVehicle& m_vehicle;
  TargetableVehicleObject m_target;
  TankTargetingSystem m_targeting;
  int32_t m_team = kTeamBeforeInit;
  float m_health = kMaxHealth;
};
