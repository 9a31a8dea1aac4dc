#pragma once
// A smart object (vehicles/SmartObjectInstance.h) as a target of the AI, while its
// state lets the AI aim at it: seen, shot at and standing at the object's position,
// on its state's team, with its hit points as health. Nearer objects score higher:
// 40 at the observer, falling by one a unit to 0 at 40 units and beyond; a state that
// no longer lets the AI aim at it scores 0 and has no health. Listed from its
// construction; the object destroys it when it leaves such a state. Main thread only.

#include "ai/agent/TargetableObject.h"
#include "vehicles/ISmartObjectTarget.h"

namespace SmartObject {

class Instance;

class Targetable : public TargetableObject, public ISmartObjectTarget {
 public:
  // The score at the observer; it falls to 0 at this distance.
  static constexpr float kMaxScore = 40.0f;

  Targetable() : TargetableObject(true) {}
  // Installs the step through which smart objects make their views.
  static void Install();

  // The owner, and its placed record's targeting groups.
  void SetOwner(Instance& owner);
  void* AsKind(const SceneNodeKind& kind) override;

  CVector3 GetVisualAimLocation(const SoldierAI* observer) const override;
  // A soldier aims higher by his recoil's elevation over the distance to the object.
  CVector3 GetWeaponAimLocation(const SoldierAI* shooter) const override;
  void GetGroundLocation(CVector3& out) const override;
  ETeam GetTargetTeam() const override;
  float GetHealth() const override;
  void HandleMeleeHit(SoldierAI*, float) override {}
  float EvaluateScore(const TargetableObject* observer) const override;
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override { return EvaluateScore(observer); }
  int32_t GetAILOD() const override { return 0; }
  propertydata::FlexPropList GetGroupList() const override { return m_groups; }
  bool CanMelee() const override { return false; }
  AI::RuntimeRig::RigController* GetRigController() const override { return nullptr; }

 private:
  bool OwnerIsTargetable() const;

  Instance* m_owner = nullptr;
  propertydata::FlexPropList m_groups;
};

}  // namespace SmartObject
