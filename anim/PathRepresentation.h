#pragma once
// A soldier's planned ground path: a chain of straight legs between his way points
// whose corners are rounded with cubic Béziers wherever no turn clip is placed. Node i
// is the start of leg i, node n the end of the last of n legs; the distance of node i
// is the sum of the lengths of the legs before it. Distances are world units along the
// path; headings follow anim/LocomotionHeadings.h. Main thread only.

#include "anim/BezierPathPrimitive.h"
#include "anim/MotionPlanning.h"
#include "core/CVector2.h"
#include "core/FixedList.h"

// One leg between two way points.
class LinearPathPrimitive : public PathPrimitive {
 public:
  // The radius of the capsule around a leg that its Bézier's control points keep to.
  static constexpr float kCapsuleRadius = 0.4f;

  LinearPathPrimitive(const CVector2& start, const CVector2& end) : m_start(start), m_end(end) {}
  ~LinearPathPrimitive() override;

  // The sub-pieces' lengths once smoothed, else |end - start|.
  float GetLength() const override;
  float GetLengthOriginal() const override;
  void GetPositionFromDistance(float distance, CVector2& out) const override;
  float GetOrientationFromDistance(float distance) const override;
  // The heading of end - start.
  float GetOwnOrientation() const;

  // Builds the leg's Bézier from its tangents; a leg locked at both ends stays
  // straight. False when the Bézier cannot be allocated, or the leg has its Bézier
  // already (the leg then keeps what it has).
  bool Smooth();

  const CVector2& GetStart() const { return m_start; }
  const CVector2& GetEnd() const { return m_end; }
  bool IsSmoothed() const { return m_smoothed; }
  bool IsStartLocked() const { return m_startLocked; }
  bool IsEndLocked() const { return m_endLocked; }
  float GetStartTangent() const { return m_startTangent; }
  float GetEndTangent() const { return m_endTangent; }
  void LockStart() {
    m_startLocked = true;
    m_smoothed = true;
  }
  void LockEnd() {
    m_endLocked = true;
    m_smoothed = true;
  }
  void SetStartTangent(float heading) {
    m_startTangent = heading;
    m_startLocked = false;
    m_smoothed = true;
  }
  void SetEndTangent(float heading) {
    m_endTangent = heading;
    m_endLocked = false;
    m_smoothed = true;
  }
  const BezierPathPrimitive* GetSubPrimitive(int i) const {
    return i >= 0 && i < static_cast<int>(m_subPrimitives.size()) ? m_subPrimitives[i] : nullptr;
  }
  int GetSubPrimitiveCount() const { return static_cast<int>(m_subPrimitives.size()); }

 private:
  bool HasSubPrimitives() const { return m_smoothed && !m_subPrimitives.empty(); }

  CVector2 m_start;
  CVector2 m_end;
  bool m_smoothed = false;
  bool m_startLocked = false;
  bool m_endLocked = false;
  float m_startTangent = 0.0f;
  float m_endTangent = 0.0f;
  FixedList<BezierPathPrimitive*, 1> m_subPrimitives;  // owned
};

// Where a ray from a along the heading leaves the capsule of the radius around the
// segment from a to b.
void FindCapsuleIntersectionFromCenter(const CVector2& a, const CVector2& b, float heading, float radius,
                                       CVector2& out);

class PathRepresentation {
 public:
  PathRepresentation() = default;
  PathRepresentation(const PathRepresentation&) = delete;
  PathRepresentation& operator=(const PathRepresentation&) = delete;
  ~PathRepresentation();

  // One leg from each way point to the next (start, middles, end); legs of length 0
  // are left out. False when a leg cannot be allocated.
  bool Build(const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end);

  int GetPrimitiveCount() const { return static_cast<int>(m_primitives.size()); }
  LinearPathPrimitive* GetPrimitive(int i) const {
    return i >= 0 && i < GetPrimitiveCount() ? m_primitives[i] : nullptr;
  }
  // The sum of the legs' current lengths.
  float GetTotalLength() const;
  // The distance of node i (0 to the number of legs).
  float GetNodeDistance(int node) const;
  // The leg that holds a distance along the path, and the distance left inside it.
  LinearPathPrimitive* FindPrimitive(float distance, float& remaining) const;
  void GetPositionFromDistance(float distance, CVector2& out) const;
  float GetOrientationFromDistance(float distance) const;
  // The position of node i.
  CVector2 GetNodePosition(int node) const;

  // The next node: its index, whether it is the start or the end, and the turn the
  // soldier makes there (at the start from the start heading, at the end into the end
  // heading, when given). False once every node was given.
  bool QueryNextNode(int& node, bool& isStart, bool& isEnd, float& turn, const StartWayPoint& start,
                     const EndWayPoint& end);
  void ResetNodeCursor() { m_cursor = 0; }

  // Nodes where a turn clip is placed: the legs leave and arrive there along their
  // own direction.
  void AddLockedNode(int node);
  void FillInLockedNodeInfo();
  // Locks the legs at the locked nodes and gives every free leg end its tangent:
  // the corner's bisector, or the start or end way point's heading when given.
  void DetermineStartAndEndOrientations(const StartWayPoint& start, const EndWayPoint& end);
  // Builds every leg's Bézier; false when one cannot be allocated.
  bool Smooth();
  // A distance measured on the straight legs onto the smoothed path.
  void RemapPathDistance(float& distance) const;

 private:
  FixedList<LinearPathPrimitive*, kMaxWayPoints - 1> m_primitives;  // owned
  int m_cursor = 0;
  FixedList<int, kMaxWayPoints> m_lockedNodes;
};
