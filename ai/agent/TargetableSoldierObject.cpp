/*
 * Answers the AI's questions about a soldier as a target by reading his body and agent at the
 * moment of asking, so no copy of position, team or health can go stale. Places come from pose
 * joints, scores from ground distance, and threat from a table plus the last hit. Some answers
 * need only the owner, while others need its body node to be a CSoldierObject, reached through
 * Soldier(). Each path has a fallback for an owner not yet set.
 */
#include "ai/agent/TargetableSoldierObject.h"

#include "ai/agent/SoldierAI.h"
#include "anim/Skeleton.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/IAgentBody.h"
#include "scene/DamageEvent.h"
#include "scene/SceneNode.h"

CVector3 TargetableSoldierObject::JointLocation(int joint) const {
  if (m_owner == nullptr) return CVector3(0.0f, 0.0f, 0.0f);
  const CMatrix* matrix = m_owner->GetPoseSkeleton().GetMatrix(joint);
  if (matrix == nullptr) return m_owner->GetBodyNode().GetPosition();
  // The joint's matrix is relative to the body node, so its position goes through the node's
  // local-to-world transform. Without a matrix for the joint, the node's own position stands in.
  return m_owner->GetBodyNode().GetTMLocalToWorld().TransformPoint(matrix->GetPos());
}

// Null both without an owner and when the body node does not answer to the CSoldierObject kind, so
// callers check the result.
CSoldierObject* TargetableSoldierObject::Soldier() const {
  return m_owner != nullptr ? SceneNodeCast<CSoldierObject>(&m_owner->GetBodyNode()) : nullptr;
}

CVector3 TargetableSoldierObject::GetVisualAimLocation(const SoldierAI*) const { return JointLocation(m_headJoint); }

// The shooter's aim elevation offset, which raises the point with the range, belongs
// to its weapon controller; without one the chest is the aim.
CVector3 TargetableSoldierObject::GetWeaponAimLocation(const SoldierAI*) const { return JointLocation(m_bodyJoint); }

CVector3 TargetableSoldierObject::GetCinematicAimLocation(const SoldierAI*) const { return JointLocation(m_bodyJoint); }

void TargetableSoldierObject::GetGroundLocation(CVector3& out) const {
  out = m_owner != nullptr ? m_owner->GetBodyNode().GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

TargetableObject::ETeam TargetableSoldierObject::GetTargetTeam() const {
  const int32_t team = m_owner != nullptr ? m_owner->GetAgent().GetTeam() : kNoTeam;
  // A team value other than 1 or 2 becomes no team, which is never a valid target; a raw 3 is
  // therefore not cast to the enum.
  return team == kAllied || team == kAxis ? static_cast<ETeam>(team) : kNoTeam;
}

float TargetableSoldierObject::GetHealth() const {
  return m_owner != nullptr ? m_owner->GetAgent().GetHealthController().GetHealth() : 0.0f;
}

void TargetableSoldierObject::HandleMeleeHit(SoldierAI* attacker, float amount) {
  CSoldierObject* soldier = Soldier();
  IEventReceiver* receiver = soldier != nullptr ? soldier->GetEventReceiver() : nullptr;
  // A blow without an attacking agent is dropped, but an agent without a scene node still strikes,
  // with the origin as the blow's starting point.
  if (receiver == nullptr || attacker == nullptr) return;
  SceneNode* attackerNode = attacker->GetGameObject();
  const CVector3 from = attackerNode != nullptr ? attackerNode->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
  DamageEvent blow;
  blow.InitializeAsMeleeDamage(attackerNode, soldier, amount, from, CVector3(0.0f, 1.0f, 0.0f));
  // Health is not touched here: the blow travels as a damage event through the soldier's own
  // receiver.
  receiver->HandleEventOrMessage(blow);
}

float TargetableSoldierObject::EvaluateScore(const TargetableObject* observer) const {
  // An observer 30 units away gives 100 - 30 = 70, and one 250 away gives 0. GetDistance turns a
  // not-a-number result into infinity, which also scores 0.
  return observer != nullptr ? ScoreAtDistance(GetDistance(*observer)) : 0.0f;
}

float TargetableSoldierObject::EvaluateScoreVersusTanks(const TargetableObject* observer) const {
  const float score = EvaluateScore(observer);
  const CSoldierObject* soldier = Soldier();
  const CWeapon* weapon = soldier != nullptr ? soldier->GetWeaponSlot(CSoldierObject::kPrimaryWeapon) : nullptr;
  if (weapon == nullptr) return score;
  for (uint32_t antiTank : kAntiTankWeapons) {
    // The bonus is the whole score range, so the result may pass 100. At 30 units it is 70 + 100 =
    // 170, and even out of range it is 100, no less than a soldier without such a weapon can
    // reach.
    if (weapon->GetWeaponId() == antiTank) return score + kScoreRange;
  }
  return score;
}

float TargetableSoldierObject::EvaluateThreat(AI::ThreatType kind) const {
  // The kind indexes the threat table below, so values outside the enum are turned away first.
  if (kind < AI::kNoiseHeard || kind > AI::kCloseEnemy) return 0.0f;
  float threat = kThreatValues[kind];
  if (kind == AI::kDamageTaken && m_owner != nullptr) {
    // An agent without a positive maximum health gives its hits no share, where the
    // ratio would be no number.
    const AI::Life::Health& health = m_owner->GetAgent().GetHealthController();
    if (health.GetMaxHealth() > 0.0f)
      threat += kScoreRange * health.GetLastHit().GetAmount() / health.GetMaxHealth();
  }
  return threat < kMaxThreat ? threat : kMaxThreat;
}

TargetingSystem* TargetableSoldierObject::GetTargetingSystem() const {
  CSoldierObject* soldier = Soldier();
  return soldier != nullptr ? &soldier->GetAgent().Targeting() : nullptr;
}

// Without an owner the answer is 0, the level of full detail.
int32_t TargetableSoldierObject::GetAILOD() const { return m_owner != nullptr ? m_owner->GetAgent().GetAILOD() : 0; }

propertydata::FlexPropList TargetableSoldierObject::GetGroupList() const {
  return m_owner != nullptr ? GroupListOf(&m_owner->GetBodyNode()) : propertydata::FlexPropList();
}

AI::RuntimeRig::RigController* TargetableSoldierObject::GetRigController() const {
  CSoldierObject* soldier = Soldier();
  // A non-null controller does not mean he is in a rig; IsInRig asks whether the controller holds
  // one.
  return soldier != nullptr ? &soldier->GetAgent().GetRigController() : nullptr;
}

bool TargetableSoldierObject::IsInRig() const {
  return m_owner != nullptr && m_owner->GetAgent().GetRigController().GetRig() != nullptr;
}
