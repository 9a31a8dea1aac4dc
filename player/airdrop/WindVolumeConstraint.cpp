/*
 * Pushes the player along a box's front axis for as long as a sphere around him touches the box.
 * The first contact resets the ramp and works out its timing; later steps only repeat the contact
 * test, and losing contact clears the trigger so that a new entry ramps up from zero. The landing
 * zone check rides on the same test.
 */
#include "player/airdrop/WindVolumeConstraint.h"

#include <algorithm>
#include <cmath>

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "player/airdrop/AirDropPlayer.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "scene/CCollision.h"
#include "scene/SceneNode.h"

namespace AirDrop {

namespace {

constexpr float kLongestRamp = 1.0f;  // seconds
constexpr float kSmallestFront = 0.000001f;

}  // namespace

WindVolumeConstraint::WindVolumeConstraint(const WindVolumeProperties& properties)
    : IConstraint(ZQ::CRC32::CalcString("WindVolume"), kFlagMovesPlayer | kFlagEasesInputOut),
      m_strength(properties.strength),
      m_landingZone(properties.landingZone) {
  m_box.m_centre = properties.matrix.GetPos();
  // The axes and half extents must keep the same order: right, front, up. Enforce takes entry 1 as
  // the push direction.
  m_box.m_axes[0] = properties.matrix.GetRight();
  m_box.m_axes[1] = properties.matrix.GetFront();
  m_box.m_axes[2] = properties.matrix.GetUp();
  m_box.m_halfExtents[0] = properties.boxX;
  m_box.m_halfExtents[1] = properties.boxY;
  m_box.m_halfExtents[2] = properties.boxZ;
  m_forwardForce = properties.matrix.GetFront();
  m_rightwardForce = properties.matrix.GetRight();
}

bool WindVolumeConstraint::CheckPlayerConstraintThreshold() {
  const SceneNode* player = DropPlayerNode();
  if (player == nullptr) return false;
  const CVector3 p = player->GetPosition();
  CCollision record;
  const CVolSphere probe(m_probeRadius, p);
  if (m_box.TestCollision(probe, record, false) != VOLUME_COLLISION) return false;
  // Reached only on contact, so being below the centre outside the box doesn't land him.
  if (m_landingZone && p.z < m_box.m_centre.z) ConstraintPlanner::Instance()->SetLanded();
  return true;
}

bool WindVolumeConstraint::Evaluate(float dt) {
  if (m_triggered) {
    m_elapsedTime += dt;
    // Contact alone keeps the push going; an elapsed time beyond the active time doesn't end it.
    if (CheckPlayerConstraintThreshold()) return true;
    m_elapsedTime = 0.0f;
    m_probeRadius = kProbeRadius;
    m_activeTime = 0.0f;
    m_triggered = false;
    return false;
  }
  if (!CheckPlayerConstraintThreshold()) {
    m_threshold = false;
    m_probeRadius = kProbeRadius;
    return false;
  }
  m_probeRadius = kCaughtProbeRadius;
  m_pushMagnitude = 0.0f;
  m_pushTarget = kGravity * m_strength;
  m_smoothingVelocity = 0.0f;
  // The time a body starting at rest takes to cross the caught probe at half the push.
  const float push = 0.5f * kGravity * m_strength;
  // From s = a * t² / 2, t is the root of 2s / a. A strength of zero or less would divide by zero
  // or take the root of a negative number, so it gets the longest ramp.
  const float crossing = push > 0.0f ? std::sqrt(2.0f * kCaughtProbeRadius / push) : kLongestRamp;
  m_activeTime = std::min(kLongestRamp, crossing);
  // A crossing of 0.6 s gives 0.2 s of smoothing; one of 3 s is first cut to 1 s and gives a third
  // of a second.
  m_smoothingTime = m_activeTime / 3.0f;
  m_triggered = true;
  m_threshold = true;
  return true;
}

void WindVolumeConstraint::Enforce(float dt) {
  m_forwardForce = m_box.m_axes[1];
  // A front axis this short has no usable direction to stretch. The limit is on the squared
  // length, so it means a length of 0.001.
  if (m_forwardForce.LengthSquared() < kSmallestFront) return;
  m_pushMagnitude =
      MathFunCriticallyDampedSmoothLag(m_pushMagnitude, m_pushTarget, m_smoothingTime, dt, m_smoothingVelocity);
  CVector3 push = m_forwardForce;
  // The smoothed magnitude is an acceleration; times dt it becomes this step's gain in velocity.
  push.SetLength(m_pushMagnitude * dt);
  ConstraintPlanner::Instance()->GetPushVelocity() += push;
}

}  // namespace AirDrop
