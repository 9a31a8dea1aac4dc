// The pointer steps of filling a history record: two dot-pair trackers over the
// camera's infrared points, the plain pointer with its smoothing, sticky filter and
// distance, and the pointer corrected for the remote's roll.

#include <algorithm>
#include <cmath>

#include "core/MathFun.h"
#include "input/KaltoHistory.h"

namespace ZQ::Kalto {
namespace {

// Camera pixels to the pointer's range: x from 0.5 at the left edge to -0.5 at the
// right, y from -0.5 at the top to 0.5 at the bottom.
constexpr float kPointerScaleX = -0.0009765625f;
constexpr float kPointerScaleY = 0.0013020834f;
constexpr float kCameraCentreX = 512.0f;
constexpr float kCameraCentreY = 384.0f;
constexpr float kFirstDistance = 10.0f;
// The order counts: ComputeMouseRoll tests for one dot or better with >=. A roll accuracy of 2 or
// 3 is one of these statuses, while 1 there means the accelerometer.
constexpr int32_t kStatusNone = 0, kStatusExtrapolated = 1, kStatusOneDot = 2, kStatusTwoDots = 3;
constexpr int32_t kAccuracyAccelerometer = 1;

// The negative x scale mirrors the axis: pixel (256, 576) gives (0.25, 0.25).
Math::Coordinate2 ToPointer(const Math::Coordinate2& c) {
  return Math::Coordinate2{(c.x - kCameraCentreX) * kPointerScaleX, (c.y - kCameraCentreY) * kPointerScaleY};
}

// Corrects by a single turn, enough for a sum or difference of two angles already within -Pi to
// Pi: 1.5 Pi becomes -0.5 Pi.
float WrapAngle(float angle) {
  if (angle > Math::Pi) return angle - Math::TwoPi;
  if (angle < -Math::Pi) return angle + Math::TwoPi;
  return angle;
}

bool SamePair(const Math::Line2& a, const Math::Line2& b) { return a.a == b.a && a.b == b.b; }

// No dot in view: the pair leaves the view where the last motion carries it.
Math::Line2 ExtrapolateLostPair(const KaltoHistory::DotPairTracker& tracker, const Math::Line2& previous) {
  const float length = (previous.b - previous.a).Magnitude();
  Math::Line2 older{{-0.5f * length, 0.0f}, {0.5f * length, 0.0f}};
  // Age 0 is the previous pair itself. An equal older pair is passed over because it would give no
  // motion to extend.
  for (int age = 1; age <= 2 && age < tracker.pairs.Count(); ++age) {
    if (!SamePair(tracker.pairs[age], previous)) {
      older = tracker.pairs[age];
      break;
    }
  }
  const Math::Coordinate2 centre = previous.Centre();
  Math::Coordinate2 exit = centre;
  if (!Math::SensorExtent().Collision(centre, centre - older.Centre(), exit)) exit = centre;
  // The pair is laid level whatever its tilt was and keeps its length: 200 pixels leaving at x =
  // 1000 spans 900 to 1100, so one end can lie outside the view.
  return Math::Line2{{exit.x - 0.5f * length, exit.y}, {exit.x + 0.5f * length, exit.y}};
}

// One dot in view: the other is placed a pair's width away, on the side that keeps it
// in view or that the previous pair suggests.
Math::Line2 CompleteOneDot(const Math::Coordinate2& d, const Math::Line2& previous) {
  const Math::Coordinate2 s = previous.b - previous.a;
  // a is the partner's place if d is the right dot, b if d is the left one. With the previous dots
  // at x 400 and 600 and d at x 100, a falls at -100, out of view, and b at 300, so d becomes the
  // left dot.
  const Math::Coordinate2 a = d - s;
  const Math::Coordinate2 b = d + s;
  const Math::Rect extent = Math::SensorExtent();
  const bool aInside = extent.Includes(a, 0.0f);
  const bool bInside = extent.Includes(b, 0.0f);
  if (aInside && !bInside) return Math::Line2{d, b};
  if (!aInside && bInside) return Math::Line2{a, d};
  // Here both places fit or neither does. A pair wholly in the right half is taken to have lost
  // its right dot, so d is the left one, and the reverse in the left half. A pair across the
  // centre goes by the nearer old dot.
  if (previous.a.x > kCameraCentreX) return Math::Line2{d, b};
  if (previous.b.x < kCameraCentreX) return Math::Line2{a, d};
  if ((d - previous.a).MagnitudeSquared() < (d - previous.b).MagnitudeSquared()) return Math::Line2{d, b};
  return Math::Line2{a, d};
}

}  // namespace

// Reduces the sample to at most two dots, then measures, completes or extrapolates the pair by
// their number. A call changes the tracker, so each tracker takes a sample just once.
KaltoHistory::TrackedPair KaltoHistory::TrackDotPair(DotPairTracker& tracker, const Input& input) {
  const bool hasPrevious = tracker.pairs.Count() >= 2;
  const Math::Line2 previous = hasPrevious ? tracker.pairs[0] : Math::Line2{{-5.0f, 0.0f}, {5.0f, 0.0f}};
  int32_t n = std::min(input.pointCount, kMaxPoints);
  if (n < 0) n = 0;
  Math::Coordinate2 points[kMaxPoints];
  for (int i = 0; i < n; ++i) {
    points[i] = Math::Coordinate2{static_cast<float>(input.points[i].x), static_cast<float>(input.points[i].y)};
  }
  if (n > 2) {
    // Keep the two points nearest the previous pair's centre, in input order of ties.
    const Math::Coordinate2 c = previous.Centre();
    float d0 = (points[0] - c).MagnitudeSquared();
    float d1 = (points[1] - c).MagnitudeSquared();
    for (int i = 2; i < n; ++i) {
      const float d = (points[i] - c).MagnitudeSquared();
      if (d0 > d) {
        points[1] = points[0];
        d1 = d0;
        points[0] = points[i];
        d0 = d;
      } else if (d1 > d) {
        points[1] = points[i];
        d1 = d;
      }
    }
    n = 2;
  }
  // Left dot first: CompleteOneDot reads the pair's offset as left to right, and the roll taken
  // from a pair then stays within a quarter turn either way.
  if (n == 2 && points[0].x > points[1].x) std::swap(points[0], points[1]);

  TrackedPair result;
  result.dots = n;
  if (n == 0) {
    if (!hasPrevious) {
      result.status = kStatusNone;
    } else if (tracker.dotsLost) {
      // The pair was already carried to the edge on the first sample without dots. It is held
      // there, as extrapolating again would move it on with every sample.
      result.pair = previous;
      result.status = kStatusExtrapolated;
    } else {
      result.pair = ExtrapolateLostPair(tracker, previous);
      tracker.dotsLost = true;
      result.status = kStatusExtrapolated;
    }
  } else if (n == 1) {
    if (hasPrevious) {
      result.pair = CompleteOneDot(points[0], previous);
      tracker.dotsLost = false;
      result.status = kStatusOneDot;
    }
  } else {
    result.pair = Math::Line2{points[0], points[1]};
    tracker.dotsLost = false;
    result.status = kStatusTwoDots;
  }
  // Completed and extrapolated pairs are kept too, so the next sample builds on them; the
  // placeholder pair used before there is a previous one is not.
  if (result.status != kStatusNone) {
    tracker.pairs.Push(result.pair);
  } else {
    result.pair = previous;
  }
  result.centre = result.pair.Centre();
  return result;
}

void KaltoHistory::ProcessSensorPoints(int32_t channel, const Input& input, KaltoOutput& record) {
  ChannelFilters& f = m_filters[channel];
  const TrackedPair tracked = TrackDotPair(f.plainTracker, input);
  // Without a status the centre is the placeholder's (0, 0). It stays unconverted, since ToPointer
  // would turn it into the corner (0.5, -0.5).
  const Math::Coordinate2 p = tracked.status != kStatusNone ? ToPointer(tracked.centre) : tracked.centre;
  // The record being filled already counts as age 0, so the one before it is age 1 and exists from
  // a count of 2. Its values are carried over and stand when this sample measures nothing; the
  // zeroed statuses tell the two cases apart.
  if (const KaltoOutput* previous = Count(channel) >= 2 ? GetHistoryOutput(channel, 1) : nullptr) {
    record.pointerRaw = previous->pointerRaw;
    record.pointerSmoothed = previous->pointerSmoothed;
    record.pointerSticky = previous->pointerSticky;
    record.distance = previous->distance;
  } else {
    record.pointerRaw = record.pointerSmoothed = record.pointerSticky = p;
    record.distance = kFirstDistance;
  }
  record.distanceStatus = 0;
  record.pointerStatus = 0;
  if (tracked.status == kStatusNone) {
    f.stickyX.Clear();
    f.stickyY.Clear();
    return;
  }
  f.pointerX.Push(p.x);
  f.pointerY.Push(p.y);
  // The sticky filter takes the smoothed value, so the smoothing filter must be pushed first.
  f.stickyX.Push(f.pointerX.Newest());
  f.stickyY.Push(f.pointerY.Newest());
  record.pointerRaw = p;
  record.pointerSmoothed = Math::Coordinate2{f.pointerX.Newest(), f.pointerY.Newest()};
  record.pointerSticky = Math::Coordinate2{f.stickyX.Newest(), f.stickyY.Newest()};
  record.pointerStatus = tracked.status;
  // Two dots on the same pixel give no separation to measure.
  if (tracked.status == kStatusTwoDots && !(tracked.pair.a == tracked.pair.b)) {
    // Only two seen dots are measured. A completed or extrapolated pair has its width from an
    // earlier pair, so the carried distance stays.
    record.distance = ComputeDistanceFromSeparatedPointPair(tracked.pair.a, tracked.pair.b);
    record.distanceStatus = kStatusTwoDots;
  }
}

void KaltoHistory::ProcessRotationallyCorrectedSensorPoints(int32_t channel, const Input& input, KaltoOutput& record) {
  ChannelFilters& f = m_filters[channel];
  const TrackedPair tracked = TrackDotPair(f.rotatedTracker, input);
  int32_t accuracy = kAccuracyAccelerometer;
  // Computed even without a pair, because the accelerometer can supply it and the next sample
  // reads this record's roll and accuracy.
  const float roll = ComputeMouseRoll(channel, tracked.dots, tracked.pair, tracked.status, accuracy);
  Math::Coordinate2 p = tracked.centre;
  if (tracked.status != kStatusNone) {
    // The centre is turned in pixels and scaled afterwards, as the two axes have different scales.
    // With a roll of a quarter turn, (612, 384) is (100, 0) from the centre, turns to (0, -100)
    // and gives about (0, -0.13).
    const float qx = tracked.centre.x - kCameraCentreX;
    const float qy = tracked.centre.y - kCameraCentreY;
    const float c = std::cos(-roll), s = std::sin(-roll);
    p = Math::Coordinate2{(qx * c - qy * s) * kPointerScaleX, (qx * s + qy * c) * kPointerScaleY};
  }
  if (const KaltoOutput* previous = Count(channel) >= 2 ? GetHistoryOutput(channel, 1) : nullptr) {
    record.rotatedPointerRaw = previous->rotatedPointerRaw;
    record.rotatedPointerSmoothed = previous->rotatedPointerSmoothed;
  } else {
    record.rotatedPointerRaw = record.rotatedPointerSmoothed = p;
  }
  record.rotatedPointerStatus = 0;
  if (tracked.status != kStatusNone) {
    f.rotatedX.Push(p.x);
    f.rotatedY.Push(p.y);
    record.rotatedPointerRaw = p;
    record.rotatedPointerSmoothed = Math::Coordinate2{f.rotatedX.Newest(), f.rotatedY.Newest()};
    record.rotatedPointerStatus = tracked.status;
  }
  record.pointerRoll = roll;
  record.pointerRollAccuracy = accuracy;
}

// Picks a target roll from the dots or the accelerometer, then eases towards it whenever the
// source changes. The newest record must already hold remoteRoll and remoteAtRest.
float KaltoHistory::ComputeMouseRoll(int32_t channel, int32_t dots, const Math::Line2& pair, int32_t status,
                                     int32_t& accuracy) {
  ChannelFilters& f = m_filters[channel];
  const KaltoOutput* current = Newest(channel);
  const KaltoOutput* previous = Count(channel) >= 2 ? GetHistoryOutput(channel, 1) : nullptr;
  float target = current->remoteRoll;
  accuracy = kAccuracyAccelerometer;
  if (status >= kStatusOneDot && dots == 2) {
    const Math::Coordinate2 v = pair.b - pair.a;
    target = std::atan2(v.y, v.x);
    accuracy = status;
    if (previous != nullptr) {
      // The dots cannot tell up from down: the accelerometer or the previous roll does.
      const float previousRoll = previous->pointerRoll;
      const bool previousUpright = std::fabs(previousRoll) < Math::HalfPi;
      bool upright = true;
      // At rest the accelerometer settles it, but only up to a tilt of 76.5 degrees; nearer the
      // vertical the previous roll is used if it came with a dot in view.
      if (current->remoteAtRest && std::fabs(target) <= 0.425f * Math::Pi) {
        upright = std::fabs(current->remoteRoll) < Math::HalfPi;
      } else if (previous->pointerRollAccuracy >= 2) {
        upright = previousUpright;
        // True when the target's sign differs from that of the previous roll folded into the
        // upright half. From 80 degrees to a measured -80, the dots have swapped sides: upright
        // flips and the target becomes 100, close to the last roll.
        const bool jumped = (target < 0.0f) != ((previousRoll > 0.0f) != previousUpright);
        if (jumped && std::fabs(target) > Math::QuarterPi) upright = !upright;
      }
      if (!upright) target = target < 0.0f ? target + Math::Pi : target - Math::Pi;
    }
  } else if (status >= kStatusOneDot) {
    // One dot has no angle of its own, so the target remains the accelerometer's although the
    // accuracy rises.
    accuracy = status;
  }
  const int32_t previousAccuracy = previous != nullptr ? previous->pointerRollAccuracy : 0;
  if (accuracy != previousAccuracy) {
    // A first record has nothing to ease from and takes the target at once. Otherwise the blend
    // restarts from the last roll given.
    if (previousAccuracy == 0) {
      f.rollBlend = 1.0f;
      f.rollBase = 0.0f;
    } else {
      f.rollBlend = 0.0f;
      f.rollBase = previous->pointerRoll;
    }
  }
  // Ten samples complete a blend: from 0.2 towards a steady 1.2 the roll goes 0.3, 0.4 and so on.
  // The 0.999 limit absorbs the rounding of the repeated sum.
  f.rollBlend += 0.1f;
  if (f.rollBlend > 0.999f) {
    f.rollBlend = 1.0f;
    f.rollBase = 0.0f;
  }
  // Wrapping the difference takes the short way round: from 3.0 to -3.0 is a step of about 0.28,
  // not -6.
  const float d = WrapAngle(target - f.rollBase);
  return WrapAngle(f.rollBase + d * f.rollBlend);
}

// Inversely proportional to the separation: 100 pixels give about 4.0, 400 about 1.0. The points
// must differ, or the division is by zero.
float KaltoHistory::ComputeDistanceFromSeparatedPointPair(const Math::Coordinate2& a, const Math::Coordinate2& b) {
  // The camera's half view angle, 21 degrees.
  static const float kHalfViewTan = std::tan(kestrel::core::DegreesToRadians(21.0f));
  return 1024.0f * 0.15f / (kHalfViewTan * (b - a).Magnitude());
}

}  // namespace ZQ::Kalto
