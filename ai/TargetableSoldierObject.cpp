/*
 * Answers where a soldier can be seen, looked at and found standing, and on which side he is. Both
 * aim points go through JointLocation and differ only in the joint.
 */
#include "ai/TargetableSoldierObject.h"

#include "ai/SoldierAI.h"
#include "anim/Skeleton.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

CVector3 TargetableSoldierObject::JointLocation(int joint) const {
  if (m_owner == nullptr) return CVector3(0.0f, 0.0f, 0.0f);
  const CMatrix* matrix = m_owner->GetPoseSkeleton().GetMatrix(joint);
  if (matrix == nullptr) return m_owner->GetBodyNode().GetPosition();
  // The joint's matrix is relative to the body, so its position is carried into the world by the
  // body node's transform.
  return m_owner->GetBodyNode().GetTMLocalToWorld().TransformPoint(matrix->GetPos());
}

CVector3 TargetableSoldierObject::GetVisualAimLocation(const SoldierAI*) const { return JointLocation(m_headJoint); }

CVector3 TargetableSoldierObject::GetCinematicAimLocation(const SoldierAI*) const {
  return JointLocation(m_bodyJoint);
}

void TargetableSoldierObject::GetGroundLocation(CVector3& out) const {
  out = m_owner != nullptr ? m_owner->GetBodyNode().GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

TargetableObject::ETeam TargetableSoldierObject::GetTargetTeam() const {
  const int32_t team = m_owner != nullptr ? m_owner->GetAgent().GetTeam() : kNoTeam;
  // A team number other than the two sides, such as 3, becomes kNoTeam before the cast, so no
  // undefined side reaches the targeting.
  return team == kAllied || team == kAxis ? static_cast<ETeam>(team) : kNoTeam;
}
