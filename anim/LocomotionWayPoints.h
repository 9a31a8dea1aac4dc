#pragma once
// The way points of a soldier's movement, as the AI hands them to a locomotion
// planner: a start, any number of middle points and an end, each with a wanted speed;
// the start and the end may also give a heading (radians, anim/LocomotionHeadings.h)
// and a core pose (the pose value to start from or arrive in). Getters return what is
// stored whether or not its flag is set. The AI owns the middle points; planners read
// them while they initialise and keep nothing of them.

#include <cstdint>
#include <vector>

#include "core/CVector3.h"

// The start or end of a path.
class OrientedWayPoint {
 public:
  explicit OrientedWayPoint(const CVector3& position) : m_position(position) {}

  void GetPosition(CVector3& out) const { out = m_position; }
  const CVector3& Position() const { return m_position; }
  void SetPosition(const CVector3& position) { m_position = position; }
  // Stores the heading wrapped into [0, 2 pi) and the core pose; both count as given.
  void SetOrientationAndCorePose(float heading, uint32_t corePose);
  float GetOrientation() const { return m_heading; }
  uint32_t GetCorePose() const { return m_corePose; }
  void SetSpeed(float speed) {
    m_speed = speed;
    m_speedGiven = true;
  }
  float GetSpeed() const { return m_speed; }
  bool IsOrientationAndCorePoseSpecified() const { return m_orientationGiven; }
  bool IsSpeedSpecified() const { return m_speedGiven; }

 private:
  CVector3 m_position;
  float m_heading = 0.0f;
  uint32_t m_corePose = 0;
  float m_speed = 0.0f;
  bool m_orientationGiven = false;
  bool m_speedGiven = false;
};

class StartWayPoint : public OrientedWayPoint {
 public:
  using OrientedWayPoint::OrientedWayPoint;
};

class EndWayPoint : public OrientedWayPoint {
 public:
  using OrientedWayPoint::OrientedWayPoint;
};

class MiddleWayPoint {
 public:
  explicit MiddleWayPoint(const CVector3& position) : m_position(position) {}

  void GetPosition(CVector3& out) const { out = m_position; }
  const CVector3& Position() const { return m_position; }
  void SetSpeed(float speed) {
    m_speed = speed;
    m_speedGiven = true;
  }
  float GetSpeed() const { return m_speed; }
  bool IsSpeedSpecified() const { return m_speedGiven; }

 private:
  CVector3 m_position;
  float m_speed = 0.0f;
  bool m_speedGiven = false;
};

// The middle points of a path in order (not owned).
using MiddleWayPointList = std::vector<MiddleWayPoint*>;
