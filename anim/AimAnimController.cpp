/*
 * Chooses the aim direction of a walking soldier and steers the spine modifier to match.
 * ProcessAimState runs each frame: the target's bearing gives the desired direction, a forced
 * direction may replace it, the requested and current directions step after it, and readiness
 * follows from all three. It also stores the target in body space, which ApplyModifier later uses
 * to bend the pose, so ProcessAimState has to come first in a frame.
 */
#include "anim/AimAnimController.h"

#include "anim/LocomotionHeadings.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"

namespace {

using namespace LOCOMOTION;

// The aim modifier's turn rate and limit (25 degrees) and priority.
constexpr float kAimTurnRate = 2.0f;
constexpr float kAimLimit = 0.4363323f;
constexpr uint32_t kAimPriority = 100;

// The border a change of sector crosses and the sense in which the bearing must pass
// it: +1 when the new sector lies counter-clockwise of the old.
struct Border {
  AIM_DIRECTION from;
  AIM_DIRECTION to;
  // In radians from 0 to a full turn, while relative bearings run from -pi to pi; the two are only
  // ever compared through ChangeBetween.
  float angle;
  float sense;
};
constexpr Border kBorders[] = {
    {AD_FORWARD, AD_LEFT, 0.25f * UTIL::kPi, 1.0f},    {AD_FORWARD, AD_RIGHT, 1.75f * UTIL::kPi, -1.0f},
    {AD_LEFT, AD_BACKWARD, 0.75f * UTIL::kPi, 1.0f},   {AD_LEFT, AD_FORWARD, 0.25f * UTIL::kPi, -1.0f},
    {AD_BACKWARD, AD_RIGHT, 1.25f * UTIL::kPi, 1.0f},  {AD_BACKWARD, AD_LEFT, 0.75f * UTIL::kPi, -1.0f},
    {AD_RIGHT, AD_FORWARD, 1.75f * UTIL::kPi, 1.0f},   {AD_RIGHT, AD_BACKWARD, 1.25f * UTIL::kPi, -1.0f},
};

bool PastBorder(AIM_DIRECTION from, AIM_DIRECTION to, float relative) {
  for (const Border& border : kBorders) {
    if (border.from == from && border.to == to) {
      // From forward to left the border is 45 degrees: a bearing of 48 is only 3 past it and is
      // refused, while 51 is 6 past it and is accepted. To the right, the sense of -1 turns the
      // negative change into a positive one.
      return border.sense * UTIL::ChangeBetween(border.angle, relative) > AimAnimController::kHysteresis;
    }
  }
  // Opposite sectors share no border and have no entry; WithHysteresis accepts those changes
  // before asking here.
  return false;
}

bool Sideways(AIM_DIRECTION aim) { return aim == AD_LEFT || aim == AD_RIGHT; }
bool Lengthways(AIM_DIRECTION aim) { return aim == AD_FORWARD || aim == AD_BACKWARD; }

}  // namespace

AimAnimController::~AimAnimController() { m_modifier.SetEnabled(false); }

void AimAnimController::Init(const ORVO::Character::Skeleton* skeleton) {
  // A repeated call must not set up and reset a modifier that may be in use.
  if (m_initialised) return;
  m_modifier.Init(skeleton, kAimTurnRate, kAimLimit, "JO_lumbar1", "JO_thoracic", "JO_aim", kAimPriority, false);
  m_modifier.Reset();
  m_initialised = true;
}

// Each border belongs to the sector counter-clockwise of it: exactly -45 degrees is forward,
// exactly 45 is left. Backward is tested at both ends because it lies across the jump from pi to
// -pi.
AIM_DIRECTION AimAnimController::Sector(float relative) {
  if (relative < -0.75f * UTIL::kPi) return AD_BACKWARD;
  if (relative < -0.25f * UTIL::kPi) return AD_RIGHT;
  if (relative < 0.25f * UTIL::kPi) return AD_FORWARD;
  if (relative < 0.75f * UTIL::kPi) return AD_LEFT;
  return AD_BACKWARD;
}

AIM_DIRECTION AimAnimController::WithHysteresis(AIM_DIRECTION previous, float relative) {
  const AIM_DIRECTION sector = Sector(relative);
  // With no previous direction there is no border to hold on to, so the plain sector counts at
  // once.
  if (previous == AD_NONE) return sector;
  if (Lengthways(previous)) {
    // True for an unchanged sector as well as for a jump to the opposite one, which is far beyond
    // any hysteresis.
    if (Lengthways(sector)) return sector;
    return PastBorder(previous, sector, relative) ? sector : previous;
  }
  if (Sideways(previous)) {
    if (Sideways(sector)) return sector;
    return PastBorder(previous, sector, relative) ? sector : previous;
  }
  return previous;
}

void AimAnimController::UpdateDesired(const CVector3& position, float heading) {
  if (!m_haveTarget) {
    // Dropping to none also forgets the old sector, so the next target starts without hysteresis.
    m_desired = AD_NONE;
    return;
  }
  const float bearing = UTIL::HeadingOf(CVector2(m_target.x - position.x, m_target.y - position.y));
  m_desired = WithHysteresis(m_desired, UTIL::ChangeBetween(heading, bearing));
}

void AimAnimController::ApplyForced() {
  if (!m_forced) return;
  if (m_forcedDirection == AD_FORWARD_OR_NONE) {
    // A desired direction of none stays none: this force turns a side or backward aim forward but
    // does not start an aim.
    if (m_desired != AD_NONE && m_desired != AD_FORWARD) m_desired = AD_FORWARD;
  } else {
    m_desired = m_forcedDirection;
  }
}

void AimAnimController::StepTowardsDesired(float seconds) {
  // While a change runs, the requested direction is frozen, even if the desired one moves on. Once
  // the timer falls below zero the change is complete, and the same frame goes on to choose the
  // next step. From none to left therefore takes two changes, none to forward and forward to left,
  // of about 0.25 seconds each.
  if (m_requested != m_current) {
    m_timer -= seconds;
    if (m_timer >= 0.0f) return;
    m_current = m_requested;
    m_timer = kTransitionTime;
  }
  switch (m_desired) {
    // Both unwind in the same way: a side aim goes to forward first, and forward then goes to
    // none.
    case AD_NONE:
    case AD_BACKWARD:
      if (Sideways(m_requested)) {
        m_requested = AD_FORWARD;
      } else if (m_requested == AD_FORWARD) {
        m_requested = AD_NONE;
      }
      break;
    case AD_FORWARD:
      if (m_requested == AD_NONE || Sideways(m_requested)) m_requested = AD_FORWARD;
      break;
    case AD_LEFT:
    case AD_RIGHT:
      if (m_requested == AD_FORWARD) {
        m_requested = m_desired;
      } else if (m_requested != m_desired) {
        // From none or from the opposite side the way leads through forward, so left never turns
        // straight into right.
        m_requested = AD_FORWARD;
      }
      break;
    default:
      break;
  }
}

void AimAnimController::UpdateReadiness(SoldierAnimationController& soldier, const CVector3& position, float heading) {
  // One of the two directions matching is enough, so he is ready as soon as the step to the
  // desired direction begins, without waiting for it to end. A forced direction blocks firing for
  // its frame.
  m_readyToFire = !m_forced && m_current != AD_NONE && m_requested != AD_NONE &&
                  (m_current == m_desired || m_requested == m_desired);
  soldier.GetAimingControl().SetLocomotionReadyToFire(m_readyToFire);
  if (m_readyToFire != m_modifierActive) SetAimModifierActive(m_readyToFire);
  // The target is still followed while the modifier blends out, so the spine does not lag behind a
  // turning body during the fade.
  if (m_modifier.IsEnabled() || m_modifier.IsBlendingOut()) {
    CMatrix body;
    body.BuildRotZ(heading);
    body.SetPos(position);
    CMatrix inverse;
    inverse.FastInverse(body);
    m_localTarget = inverse.TransformPoint(m_target);
  }
}

void AimAnimController::ProcessAimState(float seconds, SoldierAnimationController& soldier) {
  CVector3 position(0.0f, 0.0f, 0.0f);
  soldier.GetPosition(position);
  const float heading = soldier.GetOrientation();
  UpdateDesired(position, heading);
  ApplyForced();
  StepTowardsDesired(seconds);
  UpdateReadiness(soldier, position, heading);
  // Cleared last because both ApplyForced and UpdateReadiness read it; a force that should last
  // must be given again before every frame.
  m_forced = false;
}

void AimAnimController::ForceDesiredState(AIM_DIRECTION aim, bool immediately) {
  m_forcedDirection = aim;
  m_forced = true;
  if (!immediately) return;
  if (aim == AD_FORWARD_OR_NONE) {
    if (m_current == AD_LEFT) m_current = AD_FORWARD;
    if (m_requested == AD_LEFT) m_requested = AD_FORWARD;
  } else {
    // Setting both leaves no change pending, so StepTowardsDesired does not wait on the timer in
    // the next frame.
    m_current = aim;
    m_requested = aim;
  }
}

void AimAnimController::SetAimModifierActive(bool active) {
  m_modifierActive = active;
  m_modifier.SetEnabled(active);
}

void AimAnimController::ApplyModifier(float seconds, float* pose) {
  // Blending out still needs ModifyPose calls although the modifier is already disabled; stopping
  // at once would make the pose jump.
  if (!m_modifier.IsEnabled() && !m_modifier.IsBlendingOut()) return;
  m_modifier.SetTargetPositionLocalSpace(m_localTarget);
  m_modifier.ModifyPose(seconds, pose);
}
