// The values the first-person animation graphs blend with: how fast the player moves,
// where the head turns and looks within its limits, how much it strafes, how fast the
// view turns, and the playback speed of the walking pace.
#include <cmath>

#include "core/MathFun.h"
#include "input/ControllerTuning.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"

namespace {

constexpr float kReferenceWalkSpeed = 0.06166f;  // units per frame
constexpr float kBlendStep = 0.04f;              // per frame
constexpr float maxWalkPlaybackSpeed = 0.781f;
constexpr float minWalkPlaybackSpeed = 0.25f;
constexpr float maxSprintPlaybackSpeed = 1.0f;
constexpr float minSprintPlaybackSpeed = maxWalkPlaybackSpeed;

// -1 at the minimum of the range to 1 at its maximum; 0 for an empty range.
float Across(const float (&value)[3]) {
  const float range = value[2] - value[1];
  if (range == 0.0f) return 0.0f;
  return (2.0f * (value[0] - value[1]) - range) / range;
}

float SpeedBlend(const IControlContext::CBezierCurve& curve, float smoothed) {
  const float h = curve.GetHeight(1.0f);
  if (h == 0.0f) return 0.0f;  // no curve: neutral
  const float x = MathFunClamp((h - smoothed) / (2.0f * h), 0.0f, 1.0f);
  return 0.5f * (2.0f * x - 1.0f);
}

}  // namespace

void Player::UpdateGetMovementSpeedBlend(float frames) {
  const float reference = kReferenceWalkSpeed;
  const bool moving = !IsEnabled(kParachutingFlag) && (m_movement.GetVelocity().x != 0.0f || m_movement.GetVelocity().y != 0.0f);
  float target = 0.0f;
  if (moving) {
    target = IsEnabled(kSprintingFlag) ? 1.0f : MathFunClamp(0.75f * m_movement.GetVelocity().Length() / reference, 0.1f, 0.75f);
  }
  if (m_movementSpeedBlend < target) {
    m_movementSpeedBlend = std::fmin(m_movementSpeedBlend + kBlendStep * frames, target);
  } else if (m_movementSpeedBlend > target) {
    m_movementSpeedBlend = std::fmax(m_movementSpeedBlend - kBlendStep * frames, target);
  }
  if (IsEnabled(kSprintingFlag) && m_movementSpeedBlend < 0.75f) m_movementSpeedBlend = 0.75f;
}

float Player::GetMovementSpeedBlend() {
  UpdatePlaybackMultipliers();
  return m_movementSpeedBlend;
}

float Player::GetHeadTurnBlend() const { return -Across(m_headTurn); }
float Player::GetHeadLookBlend() const { return Across(m_headLook); }

float Player::GetStrafeBlend() const {
  const float strafe = m_movement.GetStrafeInput();
  if (strafe >= -0.1f && strafe <= 0.1f) return 0.5f;
  return 0.5f + 0.5f * strafe;
}

float Player::GetLookSpeed() const { return SpeedBlend(g_controllerTuning.lookCurve, m_laggedLookSpeed); }
float Player::GetTurnSpeed() const { return SpeedBlend(g_controllerTuning.turnCurve, m_laggedTurnSpeed); }

void Player::SetHeadTurnRange(float minimum, float maximum) {
  m_headTurn[1] = minimum;
  m_headTurn[2] = maximum;
}

void Player::SetHeadLookRange(float minimum, float maximum) {
  m_headLook[1] = minimum;
  m_headLook[2] = maximum;
}

// The spine and the hands follow the walking pace (no held weapon model keeps the
// arms busy); the weapon plays at 1.0.
void Player::UpdatePlaybackMultipliers() {
  float m = 1.0f;
  if (m_movementSpeedBlend > 0.01f) {
    if (IsEnabled(kSprintingFlag)) {
      m = std::fmax(m_movementSpeedBlend * maxSprintPlaybackSpeed, minSprintPlaybackSpeed);
    } else {
      m = std::fmax(maxWalkPlaybackSpeed * 1.3333334f * m_movementSpeedBlend, minWalkPlaybackSpeed);
    }
  }
  if (m > 1.0f || m_stanceChangeTimer > 0.0f) m = 1.0f;
  m_spineMultiplier = m;
  m_handsMultiplier = m;
}

bool Player::GetAnimationBlends(AnimationBlends& blends) {
  blends.movementSpeed = GetMovementSpeedBlend();
  blends.headTurn = GetHeadTurnBlend();
  blends.headLook = GetHeadLookBlend();
  blends.strafe = GetStrafeBlend();
  blends.turnSpeed = GetTurnSpeed();
  blends.lookSpeed = GetLookSpeed();
  blends.hitReaction = GetHitReactionBlend();
  return true;
}
