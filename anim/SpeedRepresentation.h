#pragma once
// A soldier's speed along his planned path (anim/PathRepresentation.h): a piecewise-
// linear function of the distance along the path that starts and ends at an exact
// gait speed (walk or run) and changes by at most one speed unit per unit of distance,
// built from the speeds his way points ask for. From it the stretch between two path
// nodes is cut into walk and run buckets. Speeds are world units a second; the gait
// speeds come from the locomotion bank. Main thread only.

#include "anim/LocomotionTypes.h"
#include "anim/MotionPlanning.h"
#include "core/FixedList.h"

class PathRepresentation;

struct SpeedPoint {
  float speed = 0.0f;
  float distance = 0.0f;  // along the path
};

struct SpeedBucket {
  float length = 0.0f;
  LOCOMOTION::MOTION_SPEED gait = LOCOMOTION::MS_WALK;  // MS_WALK or MS_RUN
  int stepCount = 0;
};

// The speeds the profile is built from, read from the bank when used: walk and run,
// the gait threshold between them, and the lowest and highest speed.
struct GaitSpeeds {
  float walk = 0.0f;
  float run = 0.0f;
  float mid = 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
  static GaitSpeeds FromBank();
};

// The speeds a path's way points give, with the profile's two gait ends and the
// path's two ends added.
inline constexpr std::size_t kMaxGivenSpeeds = kMaxWayPoints + 4;
// Each interval between given speeds adds at most three knots to the profile.
inline constexpr std::size_t kMaxSpeedKnots = 3 * kMaxGivenSpeeds;
using SpeedPointList = FixedList<SpeedPoint, kMaxSpeedKnots>;
// A stretch is cut into a bucket more than the profile's knots at most.
using SpeedBucketList = FixedList<SpeedBucket, kMaxSpeedKnots + 1>;

class SpeedRepresentation {
 public:
  // The speeds the way points give, at their distances along the way points (3D
  // distances; a non-finite one counts as infinite). Once one is taken, a way point at
  // distance 0 from the last one taken adds nothing.
  void AddGivenSpeeds(const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end);
  void AddGivenSpeed(const SpeedPoint& point) { m_given.push_back(point); }
  // Turns the given speeds into the profile over the path's length.
  void DoInitialProcessing(const StartWayPoint& start, const EndWayPoint& end, const PathRepresentation& path);
  // Both lists' distances onto the smoothed path.
  void RemapSpeedPointPathDistances(const PathRepresentation& path);

  float GetSpeedFromDistance(float distance) const;
  // MS_RUN at or above the gait threshold, else MS_WALK.
  LOCOMOTION::MOTION_SPEED GetEnumeratedSpeedFromDistance(float distance) const;
  // The stretch between two nodes cut where the profile crosses the gait threshold.
  void GetWalkRunBuckets(int fromNode, int toNode, SpeedBucketList& buckets,
                         const PathRepresentation& path) const;

  const FixedList<SpeedPoint, kMaxGivenSpeeds>& GetGiven() const { return m_given; }
  const SpeedPointList& GetProfile() const { return m_profile; }

  // One interval of the profile's construction from a to b (forward when b lies after
  // a): appends the knots that take the current speed to b's within the slope limit
  // and updates it. False when b's speed cannot be reached (the speed then moves as far
  // as the limit allows, or to b's with forceEnd).
  static bool ProcessSpeedInterval(const SpeedPoint& a, const SpeedPoint& b, float& current,
                                   SpeedPointList& out, bool forceEnd);

 private:
  void SetGaitEnds(float total, const GaitSpeeds& speeds);
  void BuildProfile();

  GaitSpeeds m_speeds;
  FixedList<SpeedPoint, kMaxGivenSpeeds> m_given;
  SpeedPointList m_profile;
};
