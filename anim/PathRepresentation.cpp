/*
 * Turns way points into a chain of straight legs, bends those not locked at both ends into cubic
 * Béziers, and answers position, heading and node queries by distance. Build comes first; locked
 * nodes are then added, DetermineStartAndEndOrientations sets locks and tangents, and Smooth makes
 * the curves from them. Path and legs share one search, which walks a chain and passes on the
 * distance left. Lengths are read at each call, so distances taken before Smooth need
 * RemapPathDistance afterwards.
 */
#include "anim/PathRepresentation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "anim/LocomotionHeadings.h"
#include "core/Print.h"

namespace {

float Length(const CVector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The piece of a chain that holds a distance: the first whose length the distance does
// not pass; the last piece takes whatever is left.
template <typename Pieces, typename LengthOf>
auto FindPiece(const Pieces& pieces, float distance, float& remaining, LengthOf lengthOf)
    -> std::remove_cvref_t<decltype(pieces[0])> {
  // With lengths 2 and 3, distance 4 leaves 2 after the first piece and stops in the second with
  // remaining 2. Distance 2 still belongs to the first piece, as does a negative one.
  remaining = distance;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const float length = lengthOf(*pieces[i]);
    if (remaining - length <= 0.0f || i + 1 == pieces.size()) return pieces[i];
    remaining -= length;
  }
  return nullptr;
}

float CurrentLength(const PathPrimitive& piece) { return piece.GetLength(); }
float OriginalLength(const PathPrimitive& piece) { return piece.GetLengthOriginal(); }

}  // namespace

// Leg -------------------------------------------------------------------------------

LinearPathPrimitive::~LinearPathPrimitive() {
  for (BezierPathPrimitive* piece : m_subPrimitives) delete piece;
}

float LinearPathPrimitive::GetLengthOriginal() const { return Length(m_end - m_start); }

float LinearPathPrimitive::GetLength() const {
  // A leg locked at both ends counts as smoothed but has no curve, so it still measures as a
  // straight line.
  if (!HasSubPrimitives()) return GetLengthOriginal();
  float total = 0.0f;
  for (const BezierPathPrimitive* piece : m_subPrimitives) total += piece->GetLength();
  return total;
}

float LinearPathPrimitive::GetOwnOrientation() const { return UTIL::HeadingOf(m_end - m_start); }

void LinearPathPrimitive::GetPositionFromDistance(float distance, CVector2& out) const {
  if (HasSubPrimitives()) {
    float remaining = 0.0f;
    FindPiece(m_subPrimitives, distance, remaining, CurrentLength)->GetPositionFromDistance(remaining, out);
    return;
  }
  const CVector2 v = m_end - m_start;
  const float length = Length(v);
  const CVector2 direction = length != 0.0f ? v * (1.0f / length) : CVector2(0.0f, 0.0f);
  // Anything beyond the leg ends at m_end, which GetNodePosition relies on when it passes FLT_MAX.
  out = m_start + direction * std::min(distance, length);
}

float LinearPathPrimitive::GetOrientationFromDistance(float distance) const {
  if (HasSubPrimitives()) {
    float remaining = 0.0f;
    return FindPiece(m_subPrimitives, distance, remaining, CurrentLength)->GetOrientationFromDistance(remaining);
  }
  return GetOwnOrientation();
}

bool LinearPathPrimitive::Smooth() {
  if (m_startLocked && m_endLocked) return true;
  // A locked end follows the leg's own heading. Free tangents must be set before this runs: the
  // setters also raise m_smoothed, without which the queries ignore the curve.
  const float startTangent = m_startLocked ? GetOwnOrientation() : m_startTangent;
  const float endTangent = m_endLocked ? GetOwnOrientation() : m_endTangent;
  // A third of the leg keeps the curve straight and evenly paced when both tangents point along
  // it: a leg of 3 gets control points at 0, 1, 2 and 3.
  const float reach = Length(m_end - m_start) / 3.0f;
  const CVector2 p0 = m_start;
  const CVector2 p3 = m_end;
  CVector2 p1 = p0 + UTIL::DirectionOf(startTangent) * reach;
  CVector2 p2 = p3 + UTIL::DirectionOf(endTangent + UTIL::kPi) * reach;
  // The inner control points stay inside the capsule around the leg.
  CVector2 exit(0.0f, 0.0f);
  FindCapsuleIntersectionFromCenter(p0, p3, startTangent, kCapsuleRadius, exit);
  // On a leg of 3 with a start tangent at right angles, the ray leaves the capsule after 0.4, less
  // than the reach of 1, so p1 moves in to 0.4.
  if (Length(exit - p0) < reach) p1 = exit;
  FindCapsuleIntersectionFromCenter(p3, p0, endTangent + UTIL::kPi, kCapsuleRadius, exit);
  if (Length(p3 - exit) < reach) p2 = exit;
  if (m_subPrimitives.full()) return false;
  BezierPathPrimitive* piece = new BezierPathPrimitive(BezierCurve(p0, p1, p2, p3));
  if (piece == nullptr) return false;
  m_subPrimitives.push_back(piece);
  return true;
}

void FindCapsuleIntersectionFromCenter(const CVector2& a, const CVector2& b, float heading, float radius,
                                       CVector2& out) {
  const float length = Length(b - a);
  const float along = UTIL::HeadingOf(b - a);
  const float off = UTIL::ChangeBetween(along, heading);
  const float offSize = std::fabs(off);
  // The angle seen from a at which the flat side meets the cap around b. Between it and a right
  // angle the ray leaves through the side after radius / sin: 0.4 / 0.5 = 0.8 at 30 degrees.
  const float capAngle = std::atan(radius / length);
  if (offSize < capAngle) {
    // Out through the round cap around b.
    const float beyond = std::asin(std::clamp(length * std::sin(offSize) / radius, -1.0f, 1.0f));
    // By the law of sines beyond is the angle at the exit point; adding offSize gives the outer
    // angle at b. Straight ahead both are 0 and the exit lies one radius past b.
    const float turn = beyond + offSize;
    out = b + UTIL::DirectionOf(along + (off < 0.0f ? -turn : turn)) * radius;
  } else if (offSize < UTIL::kPi / 2.0f) {
    // Out through the flat side.
    out = a + UTIL::DirectionOf(heading) * (radius / std::sin(offSize));
  } else {
    // Sideways or backwards the ray leaves through the cap around a, its own centre, so after
    // exactly one radius.
    out = a + UTIL::DirectionOf(heading) * radius;
  }
}

// Path ------------------------------------------------------------------------------

PathRepresentation::~PathRepresentation() {
  for (LinearPathPrimitive* leg : m_primitives) delete leg;
}

bool PathRepresentation::Build(const StartWayPoint& start, const MiddleWayPointList& middles,
                               const EndWayPoint& end) {
  CVector2 previous(start.Position().x, start.Position().y);
  auto addLeg = [&](const CVector3& position) {
    const CVector2 next(position.x, position.y);
    const CVector2 from = previous;
    previous = next;
    // A leg without length has no heading to take tangents from. Skipping it means that nodes
    // count legs, not way points: for points A, A, B, C node 1 is B.
    if (Length(next - from) == 0.0f) return true;
    if (m_primitives.full()) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PathRepresentation: a path of more than %d legs is cut\n",
                   static_cast<int>(m_primitives.capacity()));
      return false;
    }
    LinearPathPrimitive* leg = new LinearPathPrimitive(from, next);
    if (leg == nullptr) return false;
    m_primitives.push_back(leg);
    return true;
  };
  for (const MiddleWayPoint* middle : middles) {
    if (middle != nullptr && !addLeg(middle->Position())) return false;
  }
  return addLeg(end.Position());
}

float PathRepresentation::GetTotalLength() const { return GetNodeDistance(GetPrimitiveCount()); }

float PathRepresentation::GetNodeDistance(int node) const {
  float distance = 0.0f;
  for (int i = 0; i < node && i < GetPrimitiveCount(); ++i) distance += m_primitives[i]->GetLength();
  return distance;
}

LinearPathPrimitive* PathRepresentation::FindPrimitive(float distance, float& remaining) const {
  return FindPiece(m_primitives, distance, remaining, CurrentLength);
}

void PathRepresentation::GetPositionFromDistance(float distance, CVector2& out) const {
  float remaining = 0.0f;
  // Without legs, out is left as the caller set it.
  if (const LinearPathPrimitive* leg = FindPrimitive(distance, remaining)) {
    leg->GetPositionFromDistance(remaining, out);
  }
}

float PathRepresentation::GetOrientationFromDistance(float distance) const {
  float remaining = 0.0f;
  const LinearPathPrimitive* leg = FindPrimitive(distance, remaining);
  return leg != nullptr ? leg->GetOrientationFromDistance(remaining) : 0.0f;
}

CVector2 PathRepresentation::GetNodePosition(int node) const {
  CVector2 position(0.0f, 0.0f);
  const int n = GetPrimitiveCount();
  if (n == 0) return position;
  if (node >= n) {
    m_primitives[n - 1]->GetPositionFromDistance(FLT_MAX, position);
  } else {
    m_primitives[std::max(node, 0)]->GetPositionFromDistance(0.0f, position);
  }
  return position;
}

bool PathRepresentation::QueryNextNode(int& node, bool& isStart, bool& isEnd, float& turn,
                                       const StartWayPoint& start, const EndWayPoint& end) {
  const int n = GetPrimitiveCount();
  if (m_cursor > n) return false;
  node = m_cursor;
  isStart = m_cursor == 0;
  // The cursor runs from 0 to n, giving n + 1 nodes; a path without legs gives one, marked as the
  // start and not as the end.
  isEnd = m_cursor == n && !isStart;
  const CVector2 here = GetNodePosition(m_cursor);
  turn = 0.0f;
  if (isStart) {
    if (start.IsOrientationAndCorePoseSpecified() && n > 0) {
      turn = UTIL::ChangeBetween(start.GetOrientation(), UTIL::HeadingOf(GetNodePosition(1) - here));
    }
  } else if (isEnd) {
    if (end.IsOrientationAndCorePoseSpecified()) {
      turn = UTIL::ChangeBetween(UTIL::HeadingOf(here - GetNodePosition(n - 1)), end.GetOrientation());
    }
  } else {
    turn = UTIL::ChangeBetween(UTIL::HeadingOf(here - GetNodePosition(m_cursor - 1)),
                               UTIL::HeadingOf(GetNodePosition(m_cursor + 1) - here));
  }
  ++m_cursor;
  return true;
}

void PathRepresentation::AddLockedNode(int node) {
  // Keeping each node once makes kMaxWayPoints slots enough for the n + 1 nodes of the longest
  // path.
  if (std::find(m_lockedNodes.begin(), m_lockedNodes.end(), node) == m_lockedNodes.end()) m_lockedNodes.push_back(node);
}

void PathRepresentation::FillInLockedNodeInfo() {
  for (int i = 0; i < GetPrimitiveCount(); ++i) {
    if (std::find(m_lockedNodes.begin(), m_lockedNodes.end(), i) != m_lockedNodes.end()) m_primitives[i]->LockStart();
    if (std::find(m_lockedNodes.begin(), m_lockedNodes.end(), i + 1) != m_lockedNodes.end()) {
      m_primitives[i]->LockEnd();
    }
  }
}

void PathRepresentation::DetermineStartAndEndOrientations(const StartWayPoint& start, const EndWayPoint& end) {
  // Locks go in first, because setting a tangent clears the lock at that end; the loops below pass
  // over locked ends.
  FillInLockedNodeInfo();
  const int n = GetPrimitiveCount();
  for (int i = 0; i < n; ++i) {
    LinearPathPrimitive& leg = *m_primitives[i];
    if (leg.IsStartLocked()) continue;
    const float own = leg.GetOwnOrientation();
    if (i == 0) {
      leg.SetStartTangent(start.IsOrientationAndCorePoseSpecified() ? start.GetOrientation() : own);
    } else {
      const float previous = m_primitives[i - 1]->GetOwnOrientation();
      // Half the change is added to the earlier heading: between legs at 0 and 90 degrees, the end
      // of the first and the start of the second both get 45, so the curves join without a kink.
      leg.SetStartTangent(previous + 0.5f * UTIL::ChangeBetween(previous, own));
    }
  }
  for (int i = 0; i < n; ++i) {
    LinearPathPrimitive& leg = *m_primitives[i];
    if (leg.IsEndLocked()) continue;
    const float own = leg.GetOwnOrientation();
    if (i == n - 1) {
      leg.SetEndTangent(end.IsOrientationAndCorePoseSpecified() ? end.GetOrientation() : own);
    } else {
      leg.SetEndTangent(own + 0.5f * UTIL::ChangeBetween(own, m_primitives[i + 1]->GetOwnOrientation()));
    }
  }
}

bool PathRepresentation::Smooth() {
  bool whole = true;
  // The call stands before whole, so a leg that fails does not keep the later ones from being
  // smoothed.
  for (LinearPathPrimitive* leg : m_primitives) whole = leg->Smooth() && whole;
  return whole;
}

void PathRepresentation::RemapPathDistance(float& distance) const {
  float inside = 0.0f;
  // The leg is found by straight lengths, then the place inside it is scaled. If legs of 4 and 6
  // became 5 and 8, distance 7 is 3 into the second and gives 5 + 3 / 6 * 8 = 9.
  const LinearPathPrimitive* leg = FindPiece(m_primitives, distance, inside, OriginalLength);
  if (leg == nullptr) return;
  float before = 0.0f;
  for (const LinearPathPrimitive* earlier : m_primitives) {
    if (earlier == leg) break;
    before += earlier->GetLength();
  }
  const float original = leg->GetLengthOriginal();
  distance = before + (original != 0.0f ? inside / original * leg->GetLength() : 0.0f);
}
