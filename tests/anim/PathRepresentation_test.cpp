// The planned ground path: legs between way points, node turns, tangents at corners,
// Bézier rounding inside the capsule around each leg, the arc-length table and the
// distance remap.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/LocomotionHeadings.h"
#include "anim/PathRepresentation.h"

namespace path_representation_test {

constexpr float kPi = 3.14159265f;

float Length(const CVector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The distance from p to the segment a-b.
float DistanceToSegment(const CVector2& p, const CVector2& a, const CVector2& b) {
  const CVector2 ab = b - a;
  float t = ab.Dot(p - a) / ab.Dot(ab);
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  return Length(p - (a + ab * t));
}

// An L: three units up, a doubled way point, then three units left.
struct LRoute {
  StartWayPoint start{CVector3(0, 0, 0)};
  MiddleWayPoint corner{CVector3(0, 3, 1)};
  MiddleWayPoint again{CVector3(0, 3, 0)};
  EndWayPoint end{CVector3(-3, 3, 0)};
  MiddleWayPointList middles{&corner, &again};
};

TEST(PathRepresentation, ZeroLengthLegsAreDroppedAndNodesCountTheKeptLegs) {
  LRoute route;
  PathRepresentation path;
  ASSERT_TRUE(path.Build(route.start, route.middles, route.end));
  ASSERT_EQ(path.GetPrimitiveCount(), 2);
  EXPECT_FLOAT_EQ(path.GetNodeDistance(1), 3.0f);
  EXPECT_FLOAT_EQ(path.GetTotalLength(), 6.0f);
  CVector2 p(0, 0);
  path.GetPositionFromDistance(4.0f, p);
  EXPECT_NEAR(p.x, -1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 3.0f, 1e-6f);
  path.GetPositionFromDistance(100.0f, p);  // the last leg takes what is left
  EXPECT_NEAR(p.x, -3.0f, 1e-6f);
  EXPECT_NEAR(path.GetOrientationFromDistance(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(path.GetOrientationFromDistance(5.0f), kPi / 2.0f, 1e-6f);
}

TEST(PathRepresentation, NodeQueriesGiveTheTurnAtEachNodeWithTheWayPointsHeadings) {
  LRoute route;
  route.start.SetOrientationAndCorePose(kPi / 2.0f, 51);  // facing -X: a quarter right to go up
  route.end.SetOrientationAndCorePose(1.5f * kPi, 51);    // arriving facing +X: a half turn
  PathRepresentation path;
  path.Build(route.start, route.middles, route.end);
  const struct {
    int node;
    bool isStart;
    bool isEnd;
    float turn;
  } expected[] = {{0, true, false, -kPi / 2.0f}, {1, false, false, kPi / 2.0f}, {2, false, true, kPi}};
  for (const auto& e : expected) {
    int node = -1;
    bool isStart = false, isEnd = false;
    float turn = 0.0f;
    ASSERT_TRUE(path.QueryNextNode(node, isStart, isEnd, turn, route.start, route.end));
    EXPECT_EQ(node, e.node);
    EXPECT_EQ(isStart, e.isStart);
    EXPECT_EQ(isEnd, e.isEnd);
    EXPECT_NEAR(turn, e.turn, 1e-5f) << e.node;
  }
  int node = 0;
  bool isStart = false, isEnd = false;
  float turn = 0.0f;
  EXPECT_FALSE(path.QueryNextNode(node, isStart, isEnd, turn, route.start, route.end));
}

TEST(PathRepresentation, ACornerWithoutTurnClipIsRoundedAlongItsBisectorInsideTheCapsule) {
  LRoute route;
  PathRepresentation path;
  path.Build(route.start, route.middles, route.end);
  path.DetermineStartAndEndOrientations(route.start, route.end);
  const LinearPathPrimitive& up = *path.GetPrimitive(0);
  const LinearPathPrimitive& left = *path.GetPrimitive(1);
  EXPECT_NEAR(up.GetStartTangent(), 0.0f, 1e-6f);
  EXPECT_NEAR(UTIL::ChangeBetween(up.GetEndTangent(), kPi / 4.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(UTIL::ChangeBetween(left.GetStartTangent(), kPi / 4.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(left.GetEndTangent(), kPi / 2.0f, 1e-6f);

  ASSERT_TRUE(path.Smooth());
  for (const LinearPathPrimitive* leg : {&up, &left}) {
    ASSERT_EQ(leg->GetSubPrimitiveCount(), 1);
    const BezierCurve& curve = leg->GetSubPrimitive(0)->GetCurve();
    EXPECT_EQ(curve.GetControlPoint(0), leg->GetStart());
    EXPECT_EQ(curve.GetControlPoint(3), leg->GetEnd());
    const float reach = leg->GetLengthOriginal() / 3.0f;
    EXPECT_LE(Length(curve.GetControlPoint(1) - leg->GetStart()), reach + 1e-5f);
    EXPECT_LE(Length(curve.GetControlPoint(2) - leg->GetEnd()), reach + 1e-5f);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_LE(DistanceToSegment(curve.GetControlPoint(i), leg->GetStart(), leg->GetEnd()),
                LinearPathPrimitive::kCapsuleRadius + 1e-5f);
    }
    EXPECT_GT(leg->GetLength(), leg->GetLengthOriginal());
  }
  // The two halves meet at the corner along the bisector (headings are sampled a
  // hundredth of the arc apart, so only roughly).
  EXPECT_NEAR(UTIL::ChangeBetween(up.GetOrientationFromDistance(up.GetLength()), kPi / 4.0f), 0.0f, 0.1f);
  EXPECT_NEAR(UTIL::ChangeBetween(left.GetOrientationFromDistance(0.0f), kPi / 4.0f), 0.0f, 0.1f);

  // The straight distance of the corner lands on the smoothed node.
  float corner = 3.0f;
  path.RemapPathDistance(corner);
  EXPECT_NEAR(corner, up.GetLength(), 1e-5f);
  float end = 6.0f;
  path.RemapPathDistance(end);
  EXPECT_NEAR(end, path.GetTotalLength(), 1e-4f);
}

TEST(PathRepresentation, ALegLockedAtBothEndsStaysStraight) {
  LRoute route;
  PathRepresentation path;
  path.Build(route.start, route.middles, route.end);
  path.AddLockedNode(0);
  path.AddLockedNode(1);
  path.DetermineStartAndEndOrientations(route.start, route.end);
  path.Smooth();
  const LinearPathPrimitive& up = *path.GetPrimitive(0);
  EXPECT_TRUE(up.IsStartLocked());
  EXPECT_TRUE(up.IsEndLocked());
  EXPECT_EQ(up.GetSubPrimitiveCount(), 0);
  EXPECT_EQ(up.GetLength(), up.GetLengthOriginal());
  // The next leg leaves the locked corner along its own heading.
  EXPECT_TRUE(path.GetPrimitive(1)->IsStartLocked());
  EXPECT_EQ(path.GetPrimitive(1)->GetSubPrimitiveCount(), 1);
  EXPECT_NEAR(path.GetPrimitive(1)->GetOrientationFromDistance(0.0f), kPi / 2.0f, 0.05f);
}

TEST(CapsuleIntersection, TheRayLeavesThroughTheCapTheSideOrBehind) {
  const CVector2 a(0, 0), b(0, 10);
  const float r = 0.4f;
  CVector2 out(0, 0);
  FindCapsuleIntersectionFromCenter(a, b, 0.0f, r, out);  // straight at b
  EXPECT_NEAR(out.x, 0.0f, 1e-5f);
  EXPECT_NEAR(out.y, 10.4f, 1e-5f);
  FindCapsuleIntersectionFromCenter(a, b, kPi / 4.0f, r, out);  // out through the left side
  EXPECT_NEAR(out.x, -0.4f, 1e-5f);
  EXPECT_NEAR(out.y, 0.4f, 1e-5f);
  FindCapsuleIntersectionFromCenter(a, b, kPi, r, out);  // backwards: the round end at a
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, -0.4f, 1e-6f);
  // Nearly straight ahead, either side: the point lies on the ray and on the cap.
  for (float off : {0.01f, -0.01f, 0.035f}) {
    FindCapsuleIntersectionFromCenter(a, b, off, r, out);
    EXPECT_NEAR(Length(out - b), r, 1e-4f) << off;
    const CVector2 ray = UTIL::DirectionOf(off);
    EXPECT_NEAR(ray.x * out.y - ray.y * out.x, 0.0f, 1e-4f) << off;
    EXPECT_GT(out.y, 10.0f) << off;
  }
}

// The cubic in Bernstein form, in double precision.
CVector2 Bernstein(const BezierCurve& curve, double t) {
  const double u = 1.0 - t;
  const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
  double x = 0, y = 0;
  for (int i = 0; i < 4; ++i) {
    x += w[i] * curve.GetControlPoint(i).x;
    y += w[i] * curve.GetControlPoint(i).y;
  }
  return CVector2(static_cast<float>(x), static_cast<float>(y));
}

TEST(BezierPath, TheCurveAndItsArcTableAgreeWithTheBernsteinForm) {
  const BezierCurve curve({0, 0}, {0, 2}, {1, 3}, {4, 3});
  const BezierPathPrimitive piece(curve);
  double running = 0;
  double lengths[BezierPathPrimitive::kSamples];
  CVector2 previous = Bernstein(curve, 0.0);
  for (int i = 0; i < BezierPathPrimitive::kSamples; ++i) {
    const double t = i / 10.0;
    const CVector2 p = Bernstein(curve, t);
    const CVector2 q = curve.GetPoint(static_cast<float>(t));
    EXPECT_NEAR(q.x, p.x, 1e-5f);
    EXPECT_NEAR(q.y, p.y, 1e-5f);
    running += std::hypot(p.x - previous.x, p.y - previous.y);
    lengths[i] = running;
    previous = p;
  }
  EXPECT_NEAR(piece.GetLength(), running, 1e-4);
  for (int i = 0; i < BezierPathPrimitive::kSamples; ++i) {
    EXPECT_NEAR(piece.GetSample(i).length, lengths[i] / running, 1e-5) << i;
    EXPECT_NEAR(piece.GetSample(i).param, i / 10.0, 1e-6) << i;
  }
  EXPECT_EQ(piece.GetSample(10).length, 1.0f);
  // Outside the curve the parameter is clamped.
  EXPECT_EQ(curve.GetPoint(-1.0f), curve.GetControlPoint(0));
  EXPECT_EQ(curve.GetPoint(2.0f), curve.GetControlPoint(3));
  // On a sample the arc position is the curve at that sample's parameter; half way
  // between two samples it is the curve half way between their parameters.
  const float s = piece.GetSample(4).length;
  const CVector2 at = piece.GetPoint(s);
  EXPECT_NEAR(at.x, Bernstein(curve, 0.4).x, 1e-5f);
  const float between = 0.5f * (piece.GetSample(6).length + piece.GetSample(7).length);
  const CVector2 half = piece.GetPoint(between);
  EXPECT_NEAR(half.x, Bernstein(curve, 0.65).x, 1e-5f);
  EXPECT_NEAR(half.y, Bernstein(curve, 0.65).y, 1e-5f);
}

TEST(BezierPath, NearTheEndTheHeadingLooksBackAndStaysContinuous) {
  const BezierPathPrimitive piece(BezierCurve({0, 0}, {0, 2}, {1, 3}, {4, 3}));
  const float length = piece.GetLength();
  const CVector2 p1 = piece.GetPoint(0.995f);
  const CVector2 p2 = piece.GetPoint(0.985f);
  EXPECT_NEAR(UTIL::ChangeBetween(piece.GetOrientationFromDistance(0.995f * length), UTIL::HeadingOf(p1 - p2)), 0.0f,
              1e-4f);
  EXPECT_NEAR(UTIL::ChangeBetween(piece.GetOrientationFromDistance(0.995f * length),
                                  piece.GetOrientationFromDistance(0.985f * length)),
              0.0f, 0.05f);
  // It ends facing along +X.
  EXPECT_NEAR(UTIL::ChangeBetween(piece.GetOrientationFromDistance(length), 1.5f * kPi), 0.0f, 0.01f);
}

}  // namespace path_representation_test
