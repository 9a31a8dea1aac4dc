#pragma once
// The tracked vehicle's sums that need no physics: the throttle's limits, the engine
// rpm from the track speed, and the main gun barrel's recoil. StartRecoil sets the
// recoil timer to 78 ticks; it counts down by the frame's ticks, and while it is not 0
// the barrel joint is moved along its own Y axis by BarrelRecoilOffset: back by 0.5
// within the first 3 ticks, then forward again over the last 75. Header only.

#include <cmath>

namespace TreadedVehicleMotion {

constexpr float MAX_THROTTLE_FORWARDS = -10.0f;
constexpr float MAX_THROTTLE_BACKWARDS = 10.0f;
constexpr float kRecoilTicks = 78.0f;
constexpr float kIdleRpm = 1000.0f;
// Engine rpm per unit of track speed, above the idle rpm.
constexpr float kRpmPerTrackSpeed = 1000.0f;

inline float ClampThrottle(float throttle) {
  return throttle < MAX_THROTTLE_FORWARDS ? MAX_THROTTLE_FORWARDS
                                          : (throttle > MAX_THROTTLE_BACKWARDS ? MAX_THROTTLE_BACKWARDS : throttle);
}

inline float EngineRpm(float trackSpeed) { return kIdleRpm + kRpmPerTrackSpeed * std::fabs(trackSpeed); }

// The barrel joint's move along Y at recoil timer r (ticks left).
inline float BarrelRecoilOffset(float r) {
  if (r == 0.0f) return 0.0f;
  return r > 75.0f ? r / 6.0f - 13.0f : -r / 150.0f;
}

}  // namespace TreadedVehicleMotion
