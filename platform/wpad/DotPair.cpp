#include "platform/wpad/DotPair.h"

#include <cmath>

namespace kestrel::wpad {
namespace {

// The game's joystick pointer mapping, undone: its inner frame and scale factors.
constexpr double kInnerLeft = 102.0, kInnerWidth = 820.0;
constexpr double kInnerTop = 160.0, kInnerHeight = 448.0;
constexpr double kScaleAcross = 1.15, kScaleDown = 1.1;

// The camera point of the dots' centre for an aim at screen fractions (u, v).
void AimCentre(double u, double v, int32_t* x, int32_t* y) {
  const double across = ((kInnerLeft + kInnerWidth * u) / kWpadCameraWidth - 0.5) / kScaleAcross;
  const double down = (0.5 - (kInnerTop + kInnerHeight * v) / kWpadCameraHeight) / kScaleDown;
  *x = static_cast<int32_t>(std::lround(kWpadCameraWidth / 2.0 - kWpadCameraWidth * across));
  *y = static_cast<int32_t>(std::lround(kWpadCameraHeight / 2.0 + kWpadCameraHeight * down));
}

}  // namespace

void AimToDots(const PointerAim& aim, DPDObject objects[WPAD_DPD_MAX_OBJECTS]) {
  for (int i = 0; i < WPAD_DPD_MAX_OBJECTS; ++i) objects[i] = DPDObject{};
  if (!aim.onScreen) return;
  // The aimed pixel's centre, as a fraction of the screen.
  const double u = (aim.x + 0.5) / kAimWidth;
  const double v = (aim.y + 0.5) / kAimHeight;
  int32_t x = 0, y = 0;
  AimCentre(u, v, &x, &y);
  const int32_t half = kDotSeparation / 2;
  objects[0] = DPDObject{static_cast<int16_t>(x - half), static_cast<int16_t>(y), kDotSize, 0};
  objects[1] = DPDObject{static_cast<int16_t>(x + half), static_cast<int16_t>(y), kDotSize, 1};
}

}  // namespace kestrel::wpad
