/*
 * Runs two set-up screens, each on one static record that serves a single port at a time. Starting
 * a screen fills its record, the update changes it only for that port while it is active, and
 * drawing leaves it alone. The dead-zone screen edits a working copy that reaches the player's
 * options only in disableDeadzoneConfiguration. The calibration stores its result at the second
 * accepted advanceAimingCalibration, so disabling it merely ends or cancels it.
 */
#include "input/Calibration.h"

#include <algorithm>
#include <cmath>

#include "gfxlib/DrawGouraudShared.h"
#include "input/CInputManager.h"
#include "input/DirectionDetection.h"
#include "input/GestureOptions.h"
#include "render/CScreen.h"

namespace {

constexpr float kDeadzoneStep = 0.1f;
constexpr uint32_t kGrey = 0x9b9b9bffu;
constexpr float kBarHalfThickness = 3.0f;
constexpr float kCrossHalfLength = 20.0f;
constexpr int8_t kBothDots = 2;

DeadzoneConfiguration g_deadzones;
AimingCalibration g_calibration;
constexpr uint8_t kNotConfiguring = 0;

// Untextured quads in grey, with no depth test, culling or depth writes.
class GreyQuads {
 public:
  GreyQuads() {
    ZQGL::GeoPrimState& state = m_batch.GetState();
    state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
    state.SetCullEnable(false);
    state.SetZWritesEnable(false);
    m_batch.SetPrimitiveType(ZQGL::PT_QUADLIST);
  }
  void Add(float left, float top, float right, float bottom) {
    m_batch.AddVertex(left, top, 0.0f, kGrey);
    m_batch.AddVertex(right, top, 0.0f, kGrey);
    m_batch.AddVertex(right, bottom, 0.0f, kGrey);
    m_batch.AddVertex(left, bottom, 0.0f, kGrey);
  }
  // The outline of a rectangle centred on (cx, cy), each side a bar 6 pixels thick.
  void Outline(float cx, float cy, float halfWidth, float halfHeight) {
    const float t = kBarHalfThickness;
    // The horizontal bars run past both ends by t, so the corners are filled. With cx 320,
    // halfWidth 100 and t 3, the top bar spans 217 to 423 and the left bar 217 to 223.
    Add(cx - halfWidth - t, cy - halfHeight - t, cx + halfWidth + t, cy - halfHeight + t);
    Add(cx - halfWidth - t, cy + halfHeight - t, cx + halfWidth + t, cy + halfHeight + t);
    Add(cx - halfWidth - t, cy - halfHeight - t, cx - halfWidth + t, cy + halfHeight + t);
    Add(cx + halfWidth - t, cy - halfHeight - t, cx + halfWidth + t, cy + halfHeight + t);
  }
  void Draw() { m_batch.End(); }

 private:
  ZQGL::DrawGouraudShared m_batch;
};

// A stick byte (1 to 255, centre 128) as -1 to 1.
float StickShare(uint8_t byte) { return (static_cast<float>(byte) - 1.0f) / 127.0f - 1.0f; }

}  // namespace

void enableDeadzoneConfiguration(int port, bool multiplayer) {
  g_deadzones.active = 1;
  g_deadzones.port = static_cast<int16_t>(port);
  g_deadzones.multiplayer = multiplayer;
  getDeadzones(port, g_deadzones.inner, g_deadzones.outer, multiplayer);
}

void updateDeadzoneConfiguration(int port) {
  if (g_deadzones.active == 0 || port != g_deadzones.port) return;
  enableDynamicAim(port, g_deadzones.multiplayer);
  const SInputState* state = g_inputMgr.GetDeviceManager().GetDeviceState(static_cast<uint8_t>(port));
  if (state == nullptr) return;
  // Byte 255 gives 1, 128 gives 0 and 1 gives -1, so a centred stick leaves the zones as they are.
  const float sx = StickShare(state->analog[kAnalogStickX]);
  const float sy = StickShare(state->analog[kAnalogStickY]);
  g_deadzones.inner = std::clamp(g_deadzones.inner + kDeadzoneStep * sx, 0.0f, kMaxInnerDeadZone);
  g_deadzones.outer = std::min(g_deadzones.outer - kDeadzoneStep * sy, 1.0f);
  // The floor comes last and uses the inner zone just moved, so a growing inner zone pushes the
  // outer one ahead of it: inner 0.5 to 0.6 with outer at 0.5 makes outer 0.6. The inner limit of
  // 0.85 keeps this floor below the cap of 1.
  g_deadzones.outer = std::max(g_deadzones.outer, std::max(g_deadzones.inner, kMinOuterDeadZone));
}

void drawDeadzoneConfigurationScreen(int port) {
  if (g_deadzones.active == 0 || port != g_deadzones.port) return;
  const float cx = static_cast<float>(CScreen::m_sWidth) / 2.0f;
  const float cy = static_cast<float>(CScreen::m_sHeight) / 2.0f;
  GreyQuads quads;
  // The zones are shares of half the screen: on a width of 640, inner 0.5 puts the sides at 160
  // and 480.
  quads.Outline(cx, cy, g_deadzones.inner * cx, g_deadzones.inner * cy);
  quads.Outline(cx, cy, g_deadzones.outer * cx, g_deadzones.outer * cy);
  quads.Draw();
}

void disableDeadzoneConfiguration(int port) {
  if (g_deadzones.active == 0 || port != g_deadzones.port) return;
  setDeadzones(port, g_deadzones.inner, g_deadzones.outer, g_deadzones.multiplayer);
  // The reset must follow the store, which reads the record. It also sets the port back to -1, so
  // a second call does nothing.
  g_deadzones = DeadzoneConfiguration{};
}

const uint8_t* configuringDeadzones(int port) {
  // The address is that of the shared record, which may later serve another port, so callers
  // should ask again rather than keep the pointer.
  return port == g_deadzones.port ? &g_deadzones.active : &kNotConfiguring;
}

const DeadzoneConfiguration& deadzoneConfiguration() { return g_deadzones; }

void enableAimingCalibration(int port, bool multiplayer) {
  g_calibration = AimingCalibration{};
  g_calibration.active = 1;
  g_calibration.port = static_cast<int16_t>(port);
  g_calibration.multiplayer = multiplayer;
}

void updateAimingCalibrationScreen(int port, float x, float y) {
  if (g_calibration.active == 0 || port != g_calibration.port) return;
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(port));
  g_calibration.pointerValid = getLatestKpadRead(channel).dpdValid == kBothDots;
  // Losing a dot keeps the last good point, but the cleared flag stops advanceAimingCalibration
  // from confirming it.
  if (!g_calibration.pointerValid) return;
  g_calibration.lastX = x;
  g_calibration.lastY = y;
}

void advanceAimingCalibration(int port) {
  if (g_calibration.active == 0 || port != g_calibration.port || !g_calibration.pointerValid) return;
  if (g_calibration.step == 0) {
    g_calibration.firstX = g_calibration.lastX;
    g_calibration.firstY = g_calibration.lastY;
    g_calibration.step = 1;
    return;
  }
  const float dx = g_calibration.lastX - g_calibration.firstX;
  const float dy = g_calibration.lastY - g_calibration.firstY;
  // Points less than a pixel apart give no scale: the second point is asked again.
  if (!(std::fabs(dx) >= 1.0f) || !(std::fabs(dy) >= 1.0f)) return;
  // Both divisors are at least 1 in size here, and the negated test above also turns NaN away.
  // Points (100, 100) and (500, 400) give 595 / 400 = 1.4875 across and 370 / 300 = 1.233 down.
  // The differences keep their sign.
  const float scaleX = (kCalibrationTargets[1][0] - kCalibrationTargets[0][0]) / dx;
  const float scaleY = (kCalibrationTargets[1][1] - kCalibrationTargets[0][1]) / dy;
  setCalibrationData(port, g_calibration.firstX, g_calibration.firstY, scaleX, scaleY, g_calibration.multiplayer);
  // Step 2 outlives the screen until the next enable, because disabling leaves the step alone; a
  // cancelled run stays at 0 or 1.
  g_calibration.step = 2;
  g_calibration.active = 0;
}

void drawAimingCalibrationScreen(int port) {
  if (g_calibration.active == 0 || port != g_calibration.port) return;
  const float* target = kCalibrationTargets[g_calibration.step == 0 ? 0 : 1];
  GreyQuads quads;
  quads.Add(target[0] - kCrossHalfLength, target[1] - kBarHalfThickness, target[0] + kCrossHalfLength,
            target[1] + kBarHalfThickness);
  quads.Add(target[0] - kBarHalfThickness, target[1] - kCrossHalfLength, target[0] + kBarHalfThickness,
            target[1] + kCrossHalfLength);
  quads.Draw();
}

void disableAimingCalibration(int) {
  g_calibration.active = 0;
  g_calibration.port = -1;
}

const uint8_t* configuringAimingCalibration(int port) {
  return port == g_calibration.port ? &g_calibration.active : &kNotConfiguring;
}

const AimingCalibration& aimingCalibration() { return g_calibration; }
int getCalibrationStep() { return g_calibration.step; }
bool isPointerDataValid() { return g_calibration.pointerValid; }
