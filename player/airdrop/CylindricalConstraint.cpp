/*
 * Measures how far the player has strayed from the drop line and, past the limit, adds a push to
 * the planner's push velocity. Evaluate measures only while no push window is open; during one it
 * just counts time. Enforce pushes until the window runs out, then clears the trigger so that the
 * next step measures again. The direction found at the trigger holds for the whole window.
 */
#include "player/airdrop/CylindricalConstraint.h"

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "player/airdrop/AirDropPlayer.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "scene/SceneNode.h"

namespace AirDrop {

namespace {

CVector3 Normalised(CVector3 v) {
  if (v.LengthSquared() > 0.0f) v.SetLength(1.0f);
  return v;
}

}  // namespace

CylindricalConstraint::CylindricalConstraint(float threshold)
    : IConstraint(ZQ::CRC32::CalcString("Cylindrical"), kFlagKeepsToLine), m_thresholdDistance(threshold) {}

void CylindricalConstraint::Setup() {
  const DropZoneData& zone = ConstraintPlanner::Instance()->GetDropZone();
  m_triggered = false;
  m_elapsedTime = m_activeTime = 0.0f;
  m_start = zone.start;
  m_axis = Normalised(CVector3(0.0f, 0.0f, zone.target.z - zone.start.z));
  // Register comes last: a refused constraint deletes itself there, so no member may be touched
  // afterwards.
  Register();
}

bool CylindricalConstraint::CheckPlayerConstraintThreshold() {
  const DropZoneData& zone = ConstraintPlanner::Instance()->GetDropZone();
  const SceneNode* player = DropPlayerNode();
  if (player == nullptr) return false;
  const CVector3 p = player->GetPosition();
  if (p.z < zone.target.z + zone.cylinderEndHeight) {
    // The false result keeps Enforce from running in this step; the next Update then has the
    // planner delete the constraint.
    m_state = kFinished;
    m_elapsedTime = m_activeTime = 0.0f;
    m_triggered = false;
    return false;
  }
  // The height travelled along the axis, and the axis point at that progress.
  const float travelled = m_axis.Dot(CVector3(m_start.x, m_start.y, p.z) - m_start);
  const CVector3 q = m_start + Normalised(zone.target - m_start) * travelled;
  m_forwardForce = q - p;
  // On a slanted line q lies above the player: from (0, 0, 1000) towards (300, 0, 600), a fall of
  // 100 gives q = (60, 0, 920) with the player at height 900. The upward 20 is dropped so that the
  // push doesn't lift him.
  if (m_forwardForce.z > 0.0f) m_forwardForce.z = 0.0f;
  return (q - p).Length() >= zone.cylinderRadius - m_thresholdDistance;
}

bool CylindricalConstraint::Evaluate(float dt) {
  if (m_triggered) {
    m_elapsedTime += dt;
    return true;
  }
  if (!CheckPlayerConstraintThreshold()) {
    m_threshold = false;
    return false;
  }
  m_pushMagnitude = 0.0f;
  m_pushTarget = kGravity * ConstraintPlanner::Instance()->GetDropZone().accelerationFactor;
  m_smoothingTime = kSmoothingTime;
  m_smoothingVelocity = 0.0f;
  m_activeTime = kPushTime;
  m_triggered = true;
  m_threshold = true;
  return true;
}

void CylindricalConstraint::Enforce(float dt) {
  if (!IsActive()) {
    m_triggered = false;
    m_elapsedTime = m_activeTime = 0.0f;
    return;
  }
  m_pushMagnitude = MathFunCriticallyDampedSmoothLag(m_pushMagnitude, m_pushTarget, m_smoothingTime, dt,
                                                     m_smoothingVelocity);
  CVector3 push = m_forwardForce;
  push.SetLength(m_pushMagnitude * dt);
  ConstraintPlanner::Instance()->GetPushVelocity() += push;
}

}  // namespace AirDrop
