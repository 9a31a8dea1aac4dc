/*
 * Turns each gesture-library sample into a port's screen pointers and its stick, turn, look and
 * twist events. The joystick callback runs the longer path: recovery, avatar locks, sensor frame,
 * screen, calibration, safe area, then axes. The gun callback goes from the sensor frame to the
 * screen and takes its look from the Nunchuk's pitch. Both find the port in the sample's channel
 * and write nothing when that port has no event table. Recovery state lives in one entry per port
 * and carries over between samples.
 */
#include "input/PointerProcessing.h"

#include <algorithm>
#include <cmath>

#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "input/DirectionDetection.h"
#include "input/GestureDebugHooks.h"
#include "input/GestureOptions.h"
#include "input/GestureUtil.h"
#include "input/IInputPlayer.h"
#include "input/PortPlayer.h"
#include "input/TruncateClamped.h"
#include "render/CScreen.h"
#include "scene/IAvatarContext.h"

namespace {

constexpr int kPorts = 4;
constexpr uint32_t kBadPointerFrames = 45;
constexpr float kCorrectionPerFrame = 0.025f;
constexpr float kCorrectionDone = 0.000001f;
constexpr float kSensorWidth = 1024.0f;
constexpr float kSensorHeight = 768.0f;
constexpr float kPointerScaleX = 1.15f;
constexpr float kPointerScaleY = 1.1f;
constexpr float kInnerFrameWidth = 820.0f;
constexpr float kInnerFrameHeight = 448.0f;
constexpr float kInnerFrameLeft = 102.0f;
constexpr float kInnerFrameTop = 160.0f;
// The dots seen: the pointer-valid value of both.
constexpr int8_t kBothDots = 2;

// Events the aiming writes.
constexpr uint16_t kEventTwistRemote = 38;
constexpr uint16_t kEventTwistNunchuk = 39;

PointerRecovery g_recovery[kPorts];

float ScreenWidth() { return static_cast<float>(CScreen::m_sWidth); }
float ScreenHeight() { return static_cast<float>(CScreen::m_sHeight); }

// A pointer (centre 0) in the sensor frame.
CVector2 ToSensorFrame(const CVector2& p) {
  // Y is flipped, since a pointer's up is positive while the frame's y grows downwards. The centre
  // (0, 0) becomes (512, 384); x = 0.5 becomes 1100.8, beyond the frame, so the later steps must
  // clamp.
  return CVector2(kSensorWidth * (0.5f + kPointerScaleX * p.x), kSensorHeight * (0.5f - kPointerScaleY * p.y));
}

void ClampToSafeArea(CVector2& point) {
  const float w = ScreenWidth(), h = ScreenHeight();
  const float marginX = (w - w * CScreen::m_2dXScale) / 2.0f;
  const float marginY = (h - h * CScreen::m_2dYScale) / 2.0f;
  // At width 640 and scale 0.9 the margin is 32 and x stays within 32 to 608. The max keeps the
  // upper bound from dropping below the lower one, which std::clamp does not allow.
  point.x = std::clamp(point.x, marginX, std::max(marginX, w - marginX));
  point.y = std::clamp(point.y, marginY, std::max(marginY, h - marginY));
}

void ApplyCalibration(CVector2& point, int port, bool multiplayer) {
  float offsetX, offsetY, scaleX, scaleY;
  getCalibrationData(port, offsetX, offsetY, scaleX, scaleY, multiplayer);
  // A point equal to the stored offset lands exactly on the first calibration target; the scale
  // stretches distances from there.
  point.x = (point.x - offsetX) * scaleX + kCalibrationTargets[0][0];
  point.y = (point.y - offsetY) * scaleY + kCalibrationTargets[0][1];
}

int8_t ChannelOfOutput(const ZQ::Kalto::KaltoOutput& output) {
  return g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(output.channel & 3));
}

// The remote's twist is also handed back, because the joystick callback passes it on to ZoomHack.
void WriteTwists(EVENT_ENTRY* table, const ZQ::Kalto::KaltoOutput& output, int& remoteTwist) {
  int nunchukTwist = 0;
  CProcessInput::ProcessAxisRotation(output.remoteRoll, output.nunchukRoll, remoteTwist, nunchukTwist);
  table[kEventTwistRemote].current = remoteTwist;
  table[kEventTwistNunchuk].current = nunchukTwist;
}

}  // namespace

float AxisResponse(float u, float exponentFactor) {
  // The curve does not pass through zero: with factor 0.8 it would give about 0.02 here, enough to
  // move a centred axis off 128.
  if (u == 0.0f) return 0.0f;
  // With factor 0.8, u = 0.5 gives about 0.27, and the response is already full from about 0.75.
  const float response = std::clamp(0.8f * std::pow(1.9f, exponentFactor * (10.0f * std::fabs(u) - 2.6f)) / 10.0f,
                                    0.0f, 1.0f);
  return u < 0.0f ? -response : response;
}

void createRightAxisFromScreenCoords(const CVector2& point, int& xAxis, int& yAxis, int port) {
  float inner, outer;
  getDeadzones(port, inner, outer, g_GameSettings.CurrentLevelIsMultiplayer());
  const float cx = std::trunc(ScreenWidth() / 2.0f);
  const float cy = std::trunc(ScreenHeight() / 2.0f);
  const auto axis = [inner, outer](float value, float centre, float exponentFactor) {
    // The offset from the centre as a fraction of half the screen: 480 on a 640 wide screen gives
    // 0.5. A screen without size counts as centred rather than dividing by zero.
    float u = centre > 0.0f ? (std::trunc(value) - centre) / centre : 0.0f;
    // The inner zone is cut out but not subtracted, so u jumps from 0 to inner / outer at its
    // edge. Dividing by the outer zone reaches full deflection before the screen's edge when outer
    // is below 1.
    u = std::fabs(u) < inner ? 0.0f : u / outer;
    u = std::clamp(u, -1.0f, 1.0f);
    // Responses of -1, 0 and 1 become 1, 128 and 255.
    return TruncateOrZero(1.0f + 127.0f * (1.0f + AxisResponse(u, exponentFactor)), 1, 255);
  };
  xAxis = axis(point.x, cx, 0.8f);
  yAxis = axis(point.y, cy, 0.7f);
}

void RecoverPointer(PointerRecovery& recovery, bool bothDotsSeen, CVector2& p, CVector2& r) {
  if (bothDotsSeen) {
    recovery.lastGood = p;
    recovery.lastGoodRaw = r;
    recovery.badFrames = 0;
    recovery.neverHadValidData = false;
  } else {
    // The step is fixed on the first bad frame only. Taken anew from the shrinking pointer, it
    // would shrink too and the glide would never finish evenly.
    if (++recovery.badFrames == 1) {
      recovery.step = CVector2(recovery.lastGood.x * kCorrectionPerFrame, recovery.lastGood.y * kCorrectionPerFrame);
      recovery.rawStep =
          CVector2(recovery.lastGoodRaw.x * kCorrectionPerFrame, recovery.lastGoodRaw.y * kCorrectionPerFrame);
      recovery.correctionDone = false;
    }
    // For the first 45 bad frames p and r pass through as they came in. On the 46th the glide
    // starts from the last good pointer: x = 0.4 with step 0.01 gives 0.39.
    if (recovery.badFrames > kBadPointerFrames) {
      if (!recovery.correctionDone) {
        // Glide to the centre; a step that would carry a component past zero ends
        // there, so the glide cannot drift on through rounding.
        const auto glide = [](float& value, float step) {
          value = (value - step) * value <= 0.0f ? 0.0f : value - step;
        };
        glide(recovery.lastGood.x, recovery.step.x);
        glide(recovery.lastGood.y, recovery.step.y);
        glide(recovery.lastGoodRaw.x, recovery.rawStep.x);
        glide(recovery.lastGoodRaw.y, recovery.rawStep.y);
        const float length = std::sqrt(recovery.lastGood.x * recovery.lastGood.x + recovery.lastGood.y * recovery.lastGood.y);
        // Only the smoothed pointer's length ends the glide; from the next bad frame on both
        // pointers are zero.
        if (length < kCorrectionDone) recovery.correctionDone = true;
        p = recovery.lastGood;
        r = recovery.lastGoodRaw;
      } else {
        p = r = CVector2(0.0f, 0.0f);
      }
    }
  }
  // Until both dots have been seen once there is no good pointer to fall back on, so the centre is
  // used.
  if (recovery.neverHadValidData) p = r = CVector2(0.0f, 0.0f);
}

PointerRecovery& pointerRecovery(int port) { return g_recovery[port & 3]; }

void resetPointerRecovery() {
  for (PointerRecovery& recovery : g_recovery) recovery = PointerRecovery{};
  g_inputMgr.ResetPointers();
}

bool PointerHeldCentred(bool avatarLocked, bool holdingGrenade) { return avatarLocked && !holdingGrenade; }

void ControllerUpdateJoystickModeCB(const ZQ::Kalto::KaltoOutput* output, void*) {
  if (output == nullptr) return;
  const uint8_t port = static_cast<uint8_t>(output->channel & 0xFF);
  EVENT_ENTRY* table = g_inputMgr.GetDeviceManager().GetEventTable(port);
  if (table == nullptr) return;
  const bool multiplayer = g_GameSettings.CurrentLevelIsMultiplayer();
  // Copies, so the steps below leave the library's record untouched.
  CVector2 p(output->pointerSmoothed.x, output->pointerSmoothed.y);
  CVector2 r(output->pointerRaw.x, output->pointerRaw.y);
  const KPADStatus sample = getLatestKpadRead(ChannelOfOutput(*output));
  GrenadeHack(sample);
  RecoverPointer(pointerRecovery(port), sample.dpdValid >= kBothDots, p, r);
  const PortPlayer player = PlayerOfPort(port);
  const bool turningLocked = player.avatar != nullptr && player.avatar->IsEnabled(IAvatarContext::kTurningLockedFlag);
  const bool holdingGrenade = player.input != nullptr && player.input->IsHoldingGrenade();
  if (player.avatar != nullptr &&
      PointerHeldCentred(turningLocked || player.avatar->IsEnabled(IAvatarContext::kLockedFlag), holdingGrenade)) {
    p = r = CVector2(0.0f, 0.0f);
  }
  // While running only the sideways part is kept, so the pointer sits at mid-height before
  // calibration.
  if (isRunning(port)) p.y = r.y = 0.0f;
  CVector2 game = ToSensorFrame(p);
  CVector2 raw = ToSensorFrame(r);
  CProcessInput::ProcessCoreControllerPointerForJoystick(game, port);
  CProcessInput::ProcessCoreControllerPointerForJoystick(raw, port);
  // The calibration screen needs the point before the stored calibration is applied, or the old
  // offsets would feed into the new ones.
  if (*configuringAimingCalibration(port) != 0) updateAimingCalibrationScreen(port, game.x, game.y);
  if (aimingHasBeenCalibrated(port, multiplayer)) {
    ApplyCalibration(game, port, multiplayer);
    ApplyCalibration(raw, port, multiplayer);
  }
  // Front-end code gets the point before the safe-area clamp and before the recentring below.
  g_inputMgr.SetFEPointerCoords(port, game);
  ClampToSafeArea(game);
  int turn = 128, look = 128;
  // The axes must be made before the pointer may be recentred, so that turning and looking still
  // follow the remote without dynamic aim.
  createRightAxisFromScreenCoords(game, turn, look, port);
  const bool aiming = player.avatar != nullptr && player.avatar->IsEnabled(IAvatarContext::kAimingFlag);
  if (!usingDynamicAim(port, multiplayer) && !aiming) {
    game = CVector2(ScreenWidth() / 2.0f, ScreenHeight() / 2.0f);
  }
  // While paused, or with a grenade held under a turning lock, the game pointers keep their last
  // values; the events below are still written.
  if (kestrel::game::g_pauseReasons == 0 && !(turningLocked && holdingGrenade)) {
    g_inputMgr.SetPointerCoords(port, game);
    g_inputMgr.SetRawPointerCoords(port, raw);
  }
  table[kEventStickX].current = TruncateOrZero(output->stick.x, -127, 127);
  table[kEventStickY].current = TruncateOrZero(output->stick.y, -127, 127);
  table[kEventTurn].current = CGestureUtil::GetAxisValue(turn);
  table[kEventLook].current = CGestureUtil::GetAxisValue(look);
  int remoteTwist = 0;
  WriteTwists(table, *output, remoteTwist);
  ZoomHack(remoteTwist);
}

void ControllerUpdateFreeGunModeCB(const ZQ::Kalto::KaltoOutput* output, void*) {
  if (output == nullptr) return;
  const uint8_t port = static_cast<uint8_t>(output->channel & 0xFF);
  EVENT_ENTRY* table = g_inputMgr.GetDeviceManager().GetEventTable(port);
  if (table == nullptr) return;
  // The sticky pointer serves the game and the raw one is kept beside it. Recovery, locks and
  // calibration play no part here.
  CVector2 game = ToSensorFrame(CVector2(output->pointerSticky.x, output->pointerSticky.y));
  CVector2 raw = ToSensorFrame(CVector2(output->pointerRaw.x, output->pointerRaw.y));
  CProcessInput::ProcessCoreControllerPointerForFreegun(game, port);
  CProcessInput::ProcessCoreControllerPointerForFreegun(raw, port);
  g_inputMgr.SetPointerCoords(port, game);
  g_inputMgr.SetRawPointerCoords(port, raw);
  table[kEventStickX].current = TruncateOrZero(output->stick.x, -127, 127);
  table[kEventStickY].current = TruncateOrZero(output->stick.y, -127, 127);
  // Turn is written as 0 so that no value from joystick mode stays in the table.
  table[kEventTurn].current = 0;
  int look = 0;
  CProcessInput::ProcessRightAxisYFromNunchuk(output->nunchukPitch, look);
  table[kEventLook].current = look;
  int remoteTwist = 0;
  WriteTwists(table, *output, remoteTwist);
}

void CProcessInput::ProcessCoreControllerPointerForJoystick(CVector2& point, int) {
  // At scale 1 this gives 102 and 160, the inner frame's own corner, so x of 102 to 922 spans the
  // whole screen. At scale 0.9 left is 143, and the result starts 5% in from the screen's edge.
  const float left = std::trunc((kSensorWidth - kInnerFrameWidth * CScreen::m_2dXScale) / 2.0f);
  const float top = std::trunc((kSensorHeight - kInnerFrameHeight * CScreen::m_2dYScale) / 2.0f);
  const float x = std::clamp(point.x, left, kSensorWidth - left);
  const float y = std::clamp(point.y, top, kSensorHeight - top);
  point = CVector2((x - kInnerFrameLeft) * ScreenWidth() / kInnerFrameWidth,
                   (y - kInnerFrameTop) * ScreenHeight() / kInnerFrameHeight);
}

void CProcessInput::ProcessCoreControllerPointerForFreegun(CVector2& point, int) {
  point = CVector2(point.x * ScreenWidth() / kSensorWidth, point.y * ScreenHeight() / kSensorHeight);
  ClampToSafeArea(point);
}

void CProcessInput::ProcessRightAxisYFromNunchuk(float pitch, int& out) {
  // A pitch of 0.5 gives 64; beyond 1 either way it stays at 128.
  out = TruncateOrZero(128.0f * std::clamp(pitch, -1.0f, 1.0f), -128, 128);
}

void CProcessInput::ProcessAxisRotation(float a, float b, int& outA, int& outB) {
  // Twists keep a wider range than the look axis: 1.0 gives 128, and the limit of 1.5 gives 192.
  outA = TruncateOrZero(128.0f * std::clamp(a, -1.5f, 1.5f), -192, 192);
  outB = TruncateOrZero(128.0f * std::clamp(b, -1.5f, 1.5f), -192, 192);
}
