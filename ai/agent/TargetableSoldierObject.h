#pragma once
// A soldier as a target: seen at his helmet joint, shot at and looked at by scripted
// views at his chest joint, standing where the soldier stands, on his agent's side,
// with his agent's health, targeting system, level of detail and rig controller.
// Before it is bound to its soldier, and for a skeleton without the joint, the
// soldier's (or the origin's) position stands in; an unbound target has no team and
// no health. Listed from its construction. Main thread only.

#include "ai/agent/TargetableObject.h"

class CSoldierObject;
class IAgentBody;

class TargetableSoldierObject : public TargetableObject {
 public:
  // The weapons in a soldier's first weapon slot that a tank's crew rates higher.
  static constexpr uint32_t kAntiTankWeapons[2] = {0x595A4B65, 0x8ABF50D0};
  // What each kind of act makes of a threat (AI::ThreatType order); damage taken adds
  // 100 x the share of the maximum health the last hit took.
  static constexpr float kThreatValues[5] = {2.0f, 1.0f, 5.0f, 4.0f, 20.0f};
  static constexpr float kMaxThreat = 100.0f;

  TargetableSoldierObject() : TargetableObject(true) {}

  void SetOwner(IAgentBody& owner) { m_owner = &owner; }
  IAgentBody* GetOwner() const { return m_owner; }
  // The skeleton's joints of the head and the body (-1: none).
  void SetAimJoints(int head, int body) {
    m_headJoint = head;
    m_bodyJoint = body;
  }

  CVector3 GetVisualAimLocation(const SoldierAI* observer) const override;
  CVector3 GetWeaponAimLocation(const SoldierAI* shooter) const override;
  CVector3 GetCinematicAimLocation(const SoldierAI* observer) const override;
  void GetGroundLocation(CVector3& out) const override;
  ETeam GetTargetTeam() const override;
  float GetHealth() const override;
  // A melee damage event at the attacker's position, hitting straight along +y.
  void HandleMeleeHit(SoldierAI* attacker, float amount) override;
  float EvaluateScore(const TargetableObject* observer) const override;
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override;
  float EvaluateThreat(AI::ThreatType kind) const override;
  TargetingSystem* GetTargetingSystem() const override;
  int32_t GetAILOD() const override;
  propertydata::FlexPropList GetGroupList() const override;
  AI::RuntimeRig::RigController* GetRigController() const override;
  bool IsInRig() const override;

 private:
  // The joint's position in the world.
  CVector3 JointLocation(int joint) const;
  // The soldier that owns the target; null while unbound.
  CSoldierObject* Soldier() const;

  IAgentBody* m_owner = nullptr;
  int m_headJoint = -1;
  int m_bodyJoint = -1;
};
