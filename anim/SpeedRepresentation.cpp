/*
 * Turns the sparse speeds asked for along a path into a list of speed knots, then answers speed
 * and gait queries from it. Given speeds are collected first; DoInitialProcessing reads the gait
 * speeds, pads the list to the whole path, builds the profile from both ends and empties the list
 * again. ProcessSpeedInterval does the arithmetic for either direction. The queries read only the
 * profile and the stored gait speeds, so they need DoInitialProcessing to have run.
 */
#include "anim/SpeedRepresentation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "anim/LocomotionBank.h"
#include "anim/PathRepresentation.h"

GaitSpeeds GaitSpeeds::FromBank() {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  GaitSpeeds speeds;
  speeds.walk = bank.GetMotionSpeed(LOCOMOTION::MS_WALK);
  speeds.run = bank.GetMotionSpeed(LOCOMOTION::MS_RUN);
  speeds.mid = 0.5f * (speeds.walk + speeds.run);
  speeds.lowest = bank.GetMotionSpeed(LOCOMOTION::MS_SLOW_WALK);
  speeds.highest = bank.GetMotionSpeed(LOCOMOTION::MS_SPRINT);
  return speeds;
}

void SpeedRepresentation::AddGivenSpeeds(const StartWayPoint& start, const MiddleWayPointList& middles,
                                         const EndWayPoint& end) {
  float accumulated = 0.0f;
  CVector3 previous = start.Position();
  bool taken = false;
  float lastTaken = 0.0f;
  auto visit = [&](const CVector3& position, bool given, float speed) {
    const float step = (position - previous).Length();
    // Way points without a speed still lengthen the distance, so later speeds land at the right
    // place.
    accumulated += std::isfinite(step) ? step : INFINITY;
    previous = position;
    if (!given) return;
    // Of several speeds at one spot the first wins. The flag lets the very first speed in at
    // distance 0, where lastTaken alone would reject it.
    if (taken && accumulated - lastTaken == 0.0f) return;
    m_given.push_back({speed, accumulated});
    taken = true;
    lastTaken = accumulated;
  };
  visit(start.Position(), start.IsSpeedSpecified(), start.GetSpeed());
  for (const MiddleWayPoint* middle : middles) {
    if (middle != nullptr) visit(middle->Position(), middle->IsSpeedSpecified(), middle->GetSpeed());
  }
  visit(end.Position(), end.IsSpeedSpecified(), end.GetSpeed());
}

void SpeedRepresentation::DoInitialProcessing(const StartWayPoint&, const EndWayPoint&,
                                              const PathRepresentation& path) {
  m_speeds = GaitSpeeds::FromBank();
  // With no speed asked for, the soldier runs the whole path.
  if (m_given.empty()) m_given.push_back({m_speeds.run, 0.0f});
  for (SpeedPoint& point : m_given) point.speed = std::clamp(point.speed, m_speeds.lowest, m_speeds.highest);
  const float total = path.GetTotalLength();
  // The outermost given speeds are held out to the path's ends.
  if (m_given.front().distance != 0.0f) m_given.insert(0, {m_given.front().speed, 0.0f});
  if (m_given.back().distance != total) m_given.push_back({m_given.back().speed, total});
  SetGaitEnds(total, m_speeds);
  BuildProfile();
  // The next plan collects its speeds from an empty list; the profile no longer needs them.
  m_given.clear();
}

void SpeedRepresentation::SetGaitEnds(float total, const GaitSpeeds& speeds) {
  // With walk 2 and run 4 the threshold is 3, so a given 3.5 starts at 4 and a given 2.5 at 2. The
  // end shares its neighbour's distance, and that zero-length interval keeps the gait speed as the
  // ramp's starting point.
  const float first = m_given.front().speed >= speeds.mid ? speeds.run : speeds.walk;
  const float last = m_given.back().speed >= speeds.mid ? speeds.run : speeds.walk;
  m_given.insert(0, {first, 0.0f});
  m_given.push_back({last, total});
}

// The forward pass from the start and the backward pass from the end meet where the
// backward pass first reaches its target, or at the forward cursor; the interval into
// the meeting point is forced to the backward pass's speed there.
void SpeedRepresentation::BuildProfile() {
  const FixedList<SpeedPoint, kMaxGivenSpeeds>& given = m_given;
  const int last = static_cast<int>(given.size()) - 1;
  m_profile.clear();
  float current = given[0].speed;
  m_profile.push_back(given[0]);
  ProcessSpeedInterval(given[0], given[1], current, m_profile, false);
  const int forwardCursor = 2;

  // The list holds at least three points (the two gait ends and one given), so the
  // forward cursor lies at or before the last point.
  float currentBack = given[last].speed;
  SpeedPointList backward{given[last]};
  int meeting = -1;
  for (int j = last - 1; j >= forwardCursor; --j) {
    const bool reached = ProcessSpeedInterval(given[j + 1], given[j], currentBack, backward, false);
    // Tested before the result: at the cursor the passes join whether or not the target was
    // reached, and currentBack holds the speed to join at.
    if (j == forwardCursor) break;
    if (reached) {
      meeting = j;
      break;
    }
  }
  if (meeting < 0) {
    ProcessSpeedInterval(given[forwardCursor - 1], {currentBack, given[forwardCursor].distance}, current, m_profile,
                         true);
  } else {
    for (int i = forwardCursor; i < meeting; ++i) ProcessSpeedInterval(given[i - 1], given[i], current, m_profile, false);
    ProcessSpeedInterval(given[meeting - 1], {currentBack, given[meeting].distance}, current, m_profile, true);
  }
  // The backward knots were gathered from the end, so they are added in reverse to keep distances
  // rising. The meeting point appears twice with the same speed.
  for (size_t k = backward.size(); k > 0; --k) m_profile.push_back(backward[k - 1]);
}

bool SpeedRepresentation::ProcessSpeedInterval(const SpeedPoint& a, const SpeedPoint& b, float& current,
                                               SpeedPointList& out, bool forceEnd) {
  const float dd = std::fabs(b.distance - a.distance);
  const float sign = b.distance >= a.distance ? 1.0f : -1.0f;
  const float ds = b.speed - current;
  const float slope = dd != 0.0f ? std::fabs(ds) / dd : FLT_MAX;
  if (slope > 1.0f || dd == 0.0f) {
    // Too steep: from 1 towards 5 over a distance of 3, the speed gets to 4.
    float reached = ds >= 0.0f ? current + dd : current - dd;
    if (forceEnd) reached = b.speed;
    out.push_back({reached, b.distance});
    current = reached;
    return false;
  }
  // The current speed can differ from a's when an earlier interval fell short, so a's speed is
  // regained first and b's approached as late as possible.
  const float e1 = a.speed - current;
  const float e2 = b.speed - a.speed;
  if (std::fabs(e1) + std::fabs(e2) > dd) {
    // No room to hold a's speed: straight up (or down) and over to b's.
    const bool sameSide = (e1 >= 0.0f) == (ds >= 0.0f);
    // Both legs have slope one and together fill dd. From 2, with a at 5, b at 3 and dd 4, x is
    // 2.5: up to 4.5, then down 1.5 to 3.
    const float x = sameSide ? 0.5f * (dd + std::fabs(ds)) : 0.5f * (dd - std::fabs(ds));
    out.push_back({e1 >= 0.0f ? current + x : current - x, a.distance + sign * x});
  } else {
    out.push_back({a.speed, a.distance + sign * std::fabs(e1)});
    out.push_back({a.speed, a.distance + sign * (dd - std::fabs(e2))});
  }
  out.push_back({b.speed, b.distance});
  current = b.speed;
  return true;
}

void SpeedRepresentation::RemapSpeedPointPathDistances(const PathRepresentation& path) {
  for (SpeedPoint& point : m_given) path.RemapPathDistance(point.distance);
  for (SpeedPoint& point : m_profile) path.RemapPathDistance(point.distance);
}

float SpeedRepresentation::GetSpeedFromDistance(float distance) const {
  if (m_profile.empty()) return 0.0f;
  if (m_profile.size() == 1 || distance < m_profile.front().distance) return m_profile.front().speed;
  size_t k = 0;
  for (size_t i = 0; i < m_profile.size(); ++i) {
    // Taking the last knot at or before the distance skips past knots that share a distance.
    if (m_profile[i].distance <= distance) k = i;
  }
  if (k + 1 >= m_profile.size()) return m_profile[k].speed;
  const SpeedPoint& low = m_profile[k];
  const SpeedPoint& high = m_profile[k + 1];
  const float span = high.distance - low.distance;
  if (span <= 0.0f) return low.speed;
  return low.speed + (distance - low.distance) / span * (high.speed - low.speed);
}

LOCOMOTION::MOTION_SPEED SpeedRepresentation::GetEnumeratedSpeedFromDistance(float distance) const {
  // Before a profile is built, speed and threshold are both 0, which gives MS_RUN.
  return GetSpeedFromDistance(distance) >= m_speeds.mid ? LOCOMOTION::MS_RUN : LOCOMOTION::MS_WALK;
}

void SpeedRepresentation::GetWalkRunBuckets(int fromNode, int toNode, SpeedBucketList& buckets,
                                            const PathRepresentation& path) const {
  buckets.clear();
  const float d0 = path.GetNodeDistance(fromNode);
  const float d1 = path.GetNodeDistance(toNode);
  const float mid = m_speeds.mid;
  LOCOMOTION::MOTION_SPEED gait = GetEnumeratedSpeedFromDistance(d0);
  float bucketStart = d0;
  for (size_t i = 0; i + 1 < m_profile.size(); ++i) {
    const SpeedPoint& s = m_profile[i];
    const SpeedPoint& n = m_profile[i + 1];
    const bool down = s.speed >= mid && mid > n.speed;
    const bool up = s.speed < mid && mid <= n.speed;
    if (!down && !up) continue;
    float t = 0.0f;
    if (s.speed == mid) {
      t = s.distance;
    } else if (n.speed == mid) {
      t = n.distance;
    } else {
      // The speeds lie on either side of mid, so the divisor is not zero. With mid 3, from 4 at 10
      // to 2 at 14, the crossing is at 12.
      t = s.distance + (s.speed - mid) * (n.distance - s.distance) / (s.speed - n.speed);
    }
    // Crossings on or outside the stretch's ends would make empty or foreign buckets.
    if (!(d0 < t && t < d1)) continue;
    if (down && gait == LOCOMOTION::MS_RUN) {
      buckets.push_back({t - bucketStart, LOCOMOTION::MS_RUN, 0});
      gait = LOCOMOTION::MS_WALK;
      bucketStart = t;
    } else if (up && gait == LOCOMOTION::MS_WALK) {
      buckets.push_back({t - bucketStart, LOCOMOTION::MS_WALK, 0});
      gait = LOCOMOTION::MS_RUN;
      bucketStart = t;
    }
  }
  // The rest of the stretch keeps the last gait, so the lengths add up to d1 - d0; an empty
  // stretch yields no bucket.
  if (d1 > bucketStart) buckets.push_back({d1 - bucketStart, gait, 0});
}
