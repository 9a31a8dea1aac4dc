/*
 * Turns one port's controller values into the player's pitch, yaw, forward, strafe, lean and peek,
 * and times how long he holds his breath. The Determine methods write through reference parameters
 * and read the player's flags and view mode to choose which input drives which axis. Breath and
 * wooziness are two time stamps, 0 when stopped, that change only in AdjustHoldingBreath, so it
 * has to be called regularly for either to run out.
 */
#include "player/PlayerExtension.h"

#include <chrono>
#include <cmath>

#include "core/MathFun.h"
#include "input/CInputManager.h"
#include "input/GestureOptions.h"
#include "player/Player.h"
#include "player/PlayerTuning.h"

namespace {

constexpr int64_t kBreathSpan = 4'000'000'000;  // 4 s in nanoseconds
constexpr float kLevelPitch = 0.04363323f;      // 2.5 degrees

// The steady clock cannot jump when the system time is changed, so a span measured between two
// stamps stays true.
int64_t HostNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t (*s_breathClock)() = nullptr;

int64_t BreathNow() {
  const int64_t now = s_breathClock != nullptr ? s_breathClock() : HostNanoseconds();
  // A clock reading of exactly 0 becomes 1, or a stamp just started would look stopped.
  return now != 0 ? now : 1;  // 0 marks a stopped stamp
}

}  // namespace

void PlayerExtension::SetBreathClockForTest(int64_t (*clock)()) { s_breathClock = clock; }

float PlayerExtension::Value(int port, uint16_t event) const {
  // The range test comes before the narrowing cast: port -1 would otherwise become 255. A bad port
  // reads as 0, the same as an idle control.
  if (port < 0 || port >= CInputManager::kNumPorts) return 0.0f;
  return static_cast<float>(g_inputMgr.GetValue(static_cast<uint8_t>(port), event, 0, 0)) * CNTRL_NORMALIZER;
}

void PlayerExtension::DetermineRevolutionPitchAndYaw(int port, float& pitch, float& yaw) {
  // Returns before the outputs are cleared, so the caller's pitch and yaw keep their values; the
  // locked free-look return further down leaves both at 0.
  if (m_player->IsEnabled(IAvatarContext::kLockedFlag) || m_turnLocked) return;
  pitch = 0.0f;
  yaw = 0.0f;
  if (m_player->GetViewMode() == Player::kViewLockedFreeLook) return;
  // While the scope is being adjusted the raw lean value stays at its last reading.
  if (Value(port, kEventAdjustScope) == 0.0f) m_rawLeanValue = Value(port, kEventLeanAxis);
  DeterminePitchValueIfResetting(port);
  if (m_player->IsEnabled(IAvatarContext::kParachutingFlag)) {
    yaw = -Value(port, kEventLeanAxis);
    return;
  }
  pitch = -Value(port, kEventPointerPitch);
  // The pointer turns the player when strafing is in use or he aims, since
  // DetermineRevolutionForwardAndStrafe then gives the stick's X axis to strafing; otherwise that
  // axis turns him.
  const bool pointerTurns = getUsingStrafe(port) || m_player->IsEnabled(IAvatarContext::kAimingFlag);
  yaw = -Value(port, pointerTurns ? kEventPointerYaw : kEventStickX);
}

void PlayerExtension::DetermineRevolutionForwardAndStrafe(int port, float& forward, float& strafe) {
  forward = 0.0f;
  strafe = 0.0f;
  // While aiming with the zoom modifier held the stick zooms the sight, not the feet.
  if (m_player->IsEnabled(IAvatarContext::kAimingFlag) && Value(port, kEventStickZoom) != 0.0f) return;
  forward = -Value(port, kEventStickY);
  if (getUsingStrafe(port) || m_player->IsEnabled(IAvatarContext::kAimingFlag)) {
    strafe = Value(port, kEventStickX);
    return;
  }
  const CDeviceManager& devices = g_inputMgr.GetDeviceManager();
  const SInputState* state = port >= 0 && port < CInputManager::kNumPorts
                                 ? devices.GetDeviceState(static_cast<uint8_t>(port))
                                 : nullptr;
  if (state == nullptr) return;
  // With the stick's X axis turning the player, two buttons strafe at full speed instead; bit 0x80
  // wins when both are down.
  if ((state->buttons & 0x80) != 0) {
    strafe = -1.0f;
  } else if ((state->buttons & 0x100) != 0) {
    strafe = 1.0f;
  }
}

void PlayerExtension::DetermineRevolutionLeanAndPeek(int port, float& lean, float& peek) {
  lean = -Value(port, kEventLeanAxis);
  const float target = -Value(port, kEventPointerPitch);
  const float range = m_player->GetPitchLimitHigh() - m_player->GetPitchLimitLow();
  const float difference = m_player->GetPitch() - target * range;
  peek = 0.0f;
  // The range test also guards the division. With a range of 2.0, a pitch of 0.5 and a centred
  // pointer, the difference is 0.5 and peek is 2 x 0.5 / 2.0 = 0.5, if the difference reaches the
  // threshold.
  if (range > 0.0f && std::fabs(difference) >= MIN_DIFF_TO_CHANGE_PITCH) {
    peek = MathFunClamp(2.0f * difference / range, -1.0f, 1.0f);
  }
}

void PlayerExtension::SetPlayerLeanInput(float lean, float peek) {
  // During a held breath the last lean input stays in force, until wooziness lets new input
  // through again.
  if (IsHoldingBreath() && !IsWoozy()) return;
  m_leanInput[0] = lean;
  m_leanInput[1] = peek;
  m_leanInput[2] = 0.0f;
}

// The double press of centre view: each press and release within the window steps the
// state 0 -> 1 (released) -> 2 (pressed) -> 3 (released) -> 4 (pressed again). In
// state 4 the view is levelled: the pitch input asked for is 15 x the pitch over the
// pitch range (within +-1.5) until the pitch lies within 2.5 degrees of level.
float PlayerExtension::DeterminePitchValueIfResetting(int port) {
  // The window counts calls, not seconds. An expired press sequence is dropped before the button
  // is read, so the same call can already start a new one.
  m_recentreTimer -= 1.0f;
  if (m_recentreTimer <= 0.0f) {
    m_recentreTimer = 0.0f;
    m_recentreState = 0;
  }
  const bool pressed = Value(port, kEventCentreView) != 0.0f;
  const int before = m_recentreState;
  // The else chain allows one step a call, so a single reading of the button cannot run through
  // several states.
  if (m_recentreState == 0 && !pressed) m_recentreState = 1;
  else if (m_recentreState == 1 && pressed) m_recentreState = 2;
  else if (m_recentreState == 2 && !pressed) m_recentreState = 3;
  else if (m_recentreState == 3 && pressed) m_recentreState = 4;
  if (m_recentreState != before) {
    m_recentreTimer = kRecentreWindow;
    return 0.0f;
  }
  if (m_recentreState != 4) return 0.0f;
  const float pitch = m_player->GetPitch();
  if (std::fabs(pitch) <= kLevelPitch) {
    m_recentreState = 0;
    m_recentreTimer = 0.0f;
    return 0.0f;
  }
  // Renewed on each call in state 4, so the window cannot expire before the view is level.
  m_recentreTimer = kRecentreWindow;
  const float range = m_player->GetPitchLimitHigh() - m_player->GetPitchLimitLow();
  return range > 0.0f ? MathFunClamp(15.0f * pitch / range, -1.5f, 1.5f) : 0.0f;
}

void PlayerExtension::ExitAimMode() {
  // Does nothing until the field of view is exactly the default again, so the aiming limits
  // outlast the zoom back out.
  if (m_player->GetFOV() != g_playerTuning.defaultFieldOfView) return;
  for (float& limit : m_aimingLimits) limit = 0.0f;
  m_pitchOnEnteringAim = 0.0f;
  m_aimModeEnded = true;
}

void PlayerExtension::AdjustHoldingBreath(bool holding) {
  const int64_t now = BreathNow();
  // Tested first, so a call that ends the wooziness can start a new breath at once. Breath held
  // from 10 s turns woozy at the first call after 14 s; if that is at 14.1 s, the wooziness ends
  // at the first call after 18.1 s.
  if (m_woozyStamp != 0 && now - m_woozyStamp > kBreathSpan) m_woozyStamp = 0;
  if (holding && m_player->IsEnabled(IAvatarContext::kAimingFlag)) {
    if (m_breathStamp == 0 && m_woozyStamp == 0) {
      m_breathStamp = now;
    } else if (m_breathStamp != 0 && now - m_breathStamp > kBreathSpan) {
      m_breathStamp = 0;
      m_woozyStamp = now;
    }
    return;
  }
  // Letting go or leaving the aim stops the breath but not a running wooziness, so a quick release
  // cannot cut it short.
  m_breathStamp = 0;
}
