// Turning: look input through the response curves and sensitivity to yaw and pitch
// speeds (ObjectTurn), applied with limits and weapon kick (Turn, Look).
#include <cmath>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "game/SPlayerProfile.h"
#include "input/ControllerTuning.h"
#include "input/DirectionDetection.h"
#include "input/GestureOptions.h"
#include "input/SimulatedInput.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerParts.h"
#include "player/tuning/PlayerTuning.h"

namespace {

using kestrel::core::kTwoPi;
constexpr float kRiseLimit = 0.75f;
constexpr float kMaxAngleChange = 0.10471976f;  // 6 degrees, the running gesture's levelling
constexpr float kMountedGunYawRange = 1.0471976f;  // pi / 3
constexpr float kMountedGunPitchRange = 0.6981317f;  // 40 degrees
// Shares of the pitch limits kept in a constrained view: limits of -1 and 1 become -0.25 and 0.15.
constexpr float kConstrainedLow = 0.25f;
constexpr float kConstrainedHigh = 0.15f;

// The input's magnitude through the curve, with the input's sign (0 counts as
// positive), the input clamped to -1..1.
float Shaped(float input, const IControlContext::CBezierCurve& curve) {
  const float sign = input < 0.0f ? -1.0f : 1.0f;
  const float magnitude = MathFunClamp(std::fabs(input), 0.0f, 1.0f);
  return sign * curve.GetHeight(magnitude);
}

}  // namespace

float Player::GetAimingLeftRightSpeed() const {
  return m_aimingSpeeds[0] * m_aimingSpeedFactors[0][m_stance & 3];
}

float Player::GetAimingUpDownSpeed() const { return m_aimingSpeeds[1] * m_aimingSpeedFactors[1][m_stance & 3]; }

float Player::GetAnalogSensitivity() const {
  const SControllerOptions* options = g_GameSettings.PeekControllerOptions(m_playerIndex);
  return options != nullptr ? static_cast<float>(options->analogSensitivity) : 0.5f;
}

void Player::ObjectTurn(float look, float turn) {
  // In a look-at view the input is dropped, but Turn and Look still run with speed 0, so their
  // limits and the weapon kick are still handled.
  if (m_view.GetMode() == kViewLookAt) {
    Turn(0.0f);
    Look(0.0f);
    return;
  }
  if (IsEnabled(kTurningLockedFlag) || m_lookAtTimeLeft > 0.0f) return;
  const PlayerTuning& tuning = g_playerTuning;
  const ControllerTuning& controllerTuning = g_controllerTuning;
  look = Shaped(look, controllerTuning.lookCurve) * GetAimingUpDownSpeed();
  turn = Shaped(turn, controllerTuning.turnCurve) * GetAimingLeftRightSpeed();
  float t = kestrel::player::g_parts.fullDeflectionTime(GetController(0));
  // The boost grows linearly with this time: 0.5 against an edge distance of 1, with a boost of
  // 1.5, adds a quarter to the turn. The halving while aiming also counts in the test against 0.1
  // below.
  if (t > 0.0f && controllerTuning.edgeDistance > 0.0f) {
    if (IsEnabled(kAimingFlag)) t *= 0.5f;
    const float r = t >= controllerTuning.edgeDistance ? 1.0f : t / controllerTuning.edgeDistance;
    turn += turn * (controllerTuning.edgeTurnBoost - 1.0f) * r;
  }
  // The undamped values are stored, so a jump from 0 to 1 is halved in its first frame only; in
  // the next, 1 is compared with 1 and passes whole.
  const float previousLook = m_previousLookInput;
  const float previousTurn = m_previousTurnInput;
  m_previousLookInput = look;
  m_previousTurnInput = turn;
  if (t <= 0.1f) {
    if (std::fabs(look) - std::fabs(previousLook) > kRiseLimit) look *= 0.5f;
    if (std::fabs(turn) - std::fabs(previousTurn) > kRiseLimit) turn *= 0.5f;
  }
  // The mounted gun comes first, so zoom does not slow it further. Aiming at half the default
  // field of view gives a share of 0.25; the test for 0 guards the division.
  if (IsEnabled(kMountedGunFlag)) {
    look *= 0.35f;
    turn *= 0.35f;
  } else if (IsEnabled(kAimingFlag) && tuning.defaultFieldOfView != 0.0f) {
    const float share = 0.5f * m_view.GetFOV() / tuning.defaultFieldOfView;
    look *= share;
    turn *= share;
  }
  // The clamp keeps the gain between about 0.67 and 3; the fallback sensitivity of 0.5 gives
  // 1.665.
  const float k = 3.33f * MathFunClamp(GetAnalogSensitivity(), 0.2f, 0.9f);
  const float s = m_frameTime / kTicksPerSecond;
  m_laggedTurnSpeed = MathFunLag(turn * k, 1.0f, m_laggedTurnSpeed, s);
  m_laggedLookSpeed = MathFunLag(look * k, 1.0f, m_laggedLookSpeed, s);
  Turn(turn * k);
  Look(look * k);
}

void Player::Turn(float speed) {
  m_turnSpeedArgument = speed;
  if (m_view.GetMode() == kViewLockedFreeLook || m_view.GetMode() == kViewAnimationDriven) return;
  const float s = m_frameTime / kTicksPerSecond;
  const int port = GetControllerID();
  if (port >= 0 && simulatedInputDoing180(port)) {
    process180(port, this, m_yaw);
  } else {
    m_yaw += speed * s;
  }
  // Fixed limits replace the wrap. Without them one full circle is taken off or added per call, so
  // 6.30 becomes about 0.017.
  if (m_yawLimitOn) {
    m_yaw = MathFunClamp(m_yaw, m_yawLimitLow, m_yawLimitHigh);
  } else if (m_yaw > kTwoPi) {
    m_yaw -= kTwoPi;
  } else if (m_yaw < -kTwoPi) {
    m_yaw += kTwoPi;
  }
  // The yaw is held within a quarter of the range, about 15 degrees either way, and the return
  // leaves the node unplaced.
  if (IsEnabled(kMountedGunFlag)) {
    m_mmgControllerZ = MathFunClamp(m_yaw / kMountedGunYawRange, -0.25f, 0.25f);
    m_yaw = kMountedGunYawRange * m_mmgControllerZ;
    return;
  }
  PlaceNode(GetPosition());
}

void Player::Look(float speed) {
  m_lookSpeedArgument = speed;
  if (m_view.GetMode() == kViewLockedFreeLook || m_view.GetMode() == kViewAnimationDriven) return;
  float d = speed * m_frameTime / kTicksPerSecond;
  const float pending = m_aiming.TakeKick(d, m_frameTime);
  float candidate = m_pitch + d;
  if (m_pitchLimitOn) {
    float low = m_pitchLimitLow;
    float high = m_pitchLimitHigh;
    const int port = GetControllerID();
    if (port >= 0 && getConstrainView(port, g_GameSettings.IsMultiplayer()) && !IsEnabled(kAimingFlag)) {
      low *= kConstrainedLow;
      high *= kConstrainedHigh;
    }
    candidate = MathFunClamp(candidate, low, high);
  }
  const float applied = candidate - m_pitch;
  if (applied > 0.0f) {
    // What the limit took off an upward move is handed on with the pending kick: at pitch 0.5 with
    // a step of 0.2 and a limit of 0.6, 0.1 is applied and 0.1 is cut.
    const float cut = (m_pitch + d) - candidate;
    m_aiming.KeepKick(pending, cut);
  }
  m_pitch += applied;
  const int port = GetControllerID();
  // Each call while running takes off at most 6 degrees, whatever the frame time: 0.25 goes to
  // 0.145, 0.041 and then exactly 0, so the pitch cannot swing past level.
  if (port >= 0 && isRunning(port) && m_pitch != 0.0f) {
    m_pitch = std::fabs(m_pitch) < kMaxAngleChange ? 0.0f : m_pitch - std::copysign(kMaxAngleChange, m_pitch);
  }
  m_lookDelta = applied;
  if (IsEnabled(kMountedGunFlag)) {
    m_mmgControllerX = m_pitch / kMountedGunPitchRange;
    // In single player this holds the pitch about 3 to 10 degrees up, never level; in multiplayer
    // no such range applies here.
    if (!g_GameSettings.IsMultiplayer()) m_mmgControllerX = MathFunClamp(m_mmgControllerX, 0.08f, 0.25f);
    m_pitch = kMountedGunPitchRange * m_mmgControllerX;
  }
}

void Player::SetTurnLimitX(float low, float high) {
  m_pitchLimitOn = true;
  m_pitchLimitLow = low;
  m_pitchLimitHigh = high;
}

void Player::SetTurnLimitZ(float low, float high) {
  m_yawLimitOn = true;
  m_yawLimitLow = low;
  m_yawLimitHigh = high;
}

// Pitch falls back to default limits, whereas the yaw reset below removes its limit and lets Turn
// wrap again.
void Player::ResetDefaultTurnLimitX() { SetTurnLimitX(-kDefaultPitchLimit, kDefaultPitchLimit); }

void Player::ResetDefaultTurnLimitZ() {
  m_yawLimitOn = false;
  m_yawLimitLow = 0.0f;
  m_yawLimitHigh = 0.0f;
}

void Player::GetLookView(float* yaw, float* pitch, float* fieldOfViewShare) const {
  *yaw = m_yaw;
  *pitch = m_pitch;
  // The share is 1 unless both fields of view are positive; 30 against a default of 60 gives 0.5.
  const float unzoomed = g_playerTuning.defaultFieldOfView;
  const float fieldOfView = m_view.GetFOV();
  *fieldOfViewShare = unzoomed > 0.0f && fieldOfView > 0.0f ? fieldOfView / unzoomed : 1.0f;
}
