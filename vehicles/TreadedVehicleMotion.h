#pragma once
// The tracked vehicle's sums that need no physics: the throttle's limits, the track
// speed and turn that follow the throttle and steering, the two treads' speeds and
// their textures' scroll, the track marks' choices, the engine rpm from the track
// speed, and the main gun barrel's recoil. StartRecoil sets the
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

// `current` moved toward `target` by at most `maxStep` (reaching it when nearer).
inline float StepToward(float current, float target, float maxStep) {
  if (std::fabs(target - current) <= maxStep) return target;
  return target > current ? current + maxStep : current - maxStep;
}

// The track speed a (clamped) throttle asks for: per unit of positive throttle
// `forwardPerUnit`, otherwise `otherPerUnit`; nothing for a wreck.
inline float TrackSpeedTarget(float throttle, bool destroyed, float forwardPerUnit, float otherPerUnit) {
  if (destroyed) return 0.0f;
  return throttle > 0.0f ? throttle * forwardPerUnit : throttle * otherPerUnit;
}

// One step of `step` seconds of the track speed toward its target: decelerating
// while the target runs against the current speed, else accelerating.
inline float StepTrackSpeed(float speed, float target, float acceleration, float deceleration, float step) {
  const float rate = speed * target < 0.0f ? deceleration : acceleration;
  return StepToward(speed, target, rate * step);
}

struct TreadSpeeds {
  float left = 0.0f;
  float right = 0.0f;
};

// The treads at track speed s and turn t: both run at -s without a turn; turning to
// one side slows the tread on that side by t x turnFactor.
inline TreadSpeeds TreadsFor(float s, float t, float turnFactor) {
  return {-s * (t > 0.0f ? 1.0f : 1.0f + t * turnFactor), -s * (t < 0.0f ? 1.0f : 1.0f - t * turnFactor)};
}

// The speed a tread's texture scrolls at: never against the direction of travel (a
// tread slowed past 0 by a turn shows still).
inline float TextureSpeed(float trackSpeed, float tread) {
  return trackSpeed > 0.0f ? std::fmin(tread, 0.0f) : std::fmax(tread, 0.0f);
}

// A tread texture's offset after `step` seconds at its texture speed, scrolled by
// `scrollFactor` per unit of travel and kept within [0, 1]; a value that is no finite
// number starts again at 0.
inline float ScrollTread(float offset, float scrollFactor, float textureSpeed, float step) {
  const float next = offset - scrollFactor * textureSpeed * step;
  if (!std::isfinite(next)) return 0.0f;
  return next - std::floor(next);
}

// Track marks are laid only above this speed; slower, both strips are cut.
constexpr float kTrackMarkMinSpeed = 0.01f;
// A new segment once the trailing corner is this far (squared) from the last mark.
constexpr float kTrackMarkSegmentSquared = 1.0f;
// The two corner pairs of a track.
enum TrackPair : int { kFrontPair = 0, kRearPair = 1 };

// Whether the marks start anew: the travel along the tracks reversed since the last
// frame, or one of the two is 0.
inline bool TrackMarksRestart(float travel, float lastTravel) { return !(travel * lastTravel > 0.0f); }

// The pair that trails: the rear going forward (travel >= 0), the front backing up.
inline TrackPair TrailingPair(float travel) { return travel >= 0.0f ? kRearPair : kFrontPair; }

// Whether a wreck's explosion shows again `sinceShown` seconds after it last showed:
// once its interval has passed. An interval that is not a positive finite number
// shows it only the once.
inline bool ExplosionShowsAgain(float sinceShown, float interval) {
  return std::isfinite(interval) && interval > 0.0f && sinceShown > interval;
}

inline float EngineRpm(float trackSpeed) { return kIdleRpm + kRpmPerTrackSpeed * std::fabs(trackSpeed); }

// The barrel joint's move along Y at recoil timer r (ticks left).
inline float BarrelRecoilOffset(float r) {
  if (r == 0.0f) return 0.0f;
  return r > 75.0f ? r / 6.0f - 13.0f : -r / 150.0f;
}

}  // namespace TreadedVehicleMotion
