#pragma once
// A vehicle as a target of the AI: seen, shot at and looked at 2 units above where the
// vehicle stands, on its crew's side, with its crew's health, targeting system and
// level of detail (always full). Nearer vehicles score higher: 100 at the observer,
// falling by one a unit to 0 at 100 units and beyond, and tank crews rate it the same.
// A vehicle cannot be struck in melee and holds no rig. Before it is bound to its
// vehicle it stands at the origin on no side with no health. Listed from its
// construction; the crew takes it out of play when the vehicle dies. Main thread only.

#include "ai/agent/TargetableObject.h"

class CVehicle;
class CVehicleAI;

class TargetableVehicleObject : public TargetableObject {
 public:
  // How far above the vehicle's position it is seen and aimed at.
  static constexpr float kAimHeight = 2.0f;

  TargetableVehicleObject() : TargetableObject(true) {}

  // The vehicle and its crew.
  void SetOwner(CVehicle& owner, const CVehicleAI& crew);
  // Reads the targeting groups of the owner's placed record, once the vehicle has it.
  void ReadGroups();
  CVehicle* GetOwner() const { return m_owner; }

  CVector3 GetVisualAimLocation(const SoldierAI* observer) const override;
  CVector3 GetWeaponAimLocation(const SoldierAI* shooter) const override;
  void GetGroundLocation(CVector3& out) const override;
  ETeam GetTargetTeam() const override;
  float GetHealth() const override;
  void HandleMeleeHit(SoldierAI*, float) override {}
  float EvaluateScore(const TargetableObject* observer) const override;
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override { return EvaluateScore(observer); }
  TargetingSystem* GetTargetingSystem() const override;
  int32_t GetAILOD() const override { return 0; }
  propertydata::FlexPropList GetGroupList() const override { return m_groups; }
  bool CanMelee() const override { return false; }
  AI::RuntimeRig::RigController* GetRigController() const override { return nullptr; }

 private:
  CVehicle* m_owner = nullptr;
  const CVehicleAI* m_crew = nullptr;
  propertydata::FlexPropList m_groups;
};
