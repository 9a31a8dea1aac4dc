// Core math: vectors, matrices, quaternions, planes, 2D segments and the angle and
// smoothing functions. Conventions under test: row vectors (v' = v x M), Z-up,
// right-handed rotations, angles quantised to 2^24 units per turn by the matrix
// builders but not by the vector rotations.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "core/CLine2.h"
#include "core/CMatrix.h"
#include "core/CPlane.h"
#include "core/CQuaternion.h"
#include "core/CVector2.h"
#include "core/CVector3.h"
#include "core/MathFun.h"
#include "core/Matrix4.h"

namespace {

using kestrel::core::AngleToUnits;
using kestrel::core::kHalfPi;
using kestrel::core::kPi;

constexpr float kTolerance = 1e-5f;

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const CVector2& actual, const CVector2& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// With a tolerance of 0 this demands equal values in all sixteen entries, though +0 and -0 still
// count as equal.
void ExpectNear(const CMatrix& actual, const CMatrix& expected, float tolerance = kTolerance) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_NEAR(actual.m[row][column], expected.m[row][column], tolerance)
          << "at [" << row << "][" << column << "]";
    }
  }
}

// Stricter than ExpectNear: +0 and -0 differ here, and a NaN matches itself. ASSERT_EQ returns
// from this helper at the first mismatch, but the calling test carries on.
void ExpectSameBits(const CMatrix& actual, const CMatrix& expected) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      ASSERT_EQ(std::bit_cast<uint32_t>(actual.m[row][column]),
                std::bit_cast<uint32_t>(expected.m[row][column]))
          << "at [" << row << "][" << column << "]";
    }
  }
}

CMatrix Rows(const CVector3& right, const CVector3& front, const CVector3& up,
             const CVector3& pos) {
  // Starting from the unit matrix gives the fourth column defined values, since the arguments only
  // supply three components per row.
  CMatrix m(true);
  m.SetRight(right);
  m.SetFront(front);
  m.SetUp(up);
  m.SetPos(pos);
  return m;
}

// A rigid transform away from every axis: a turn about a tilted axis plus a move.
CMatrix SomeRigidTransform() {
  CMatrix m;
  // 1 + 4 + 9 = 14, so dividing (1, -2, 3) by sqrt(14) gives a unit axis.
  const float n = 1.0f / std::sqrt(14.0f);
  m.BuildRot(CVector3(1.0f * n, -2.0f * n, 3.0f * n), 0.7f);
  // The position goes in last because the rotation builder leaves it at zero.
  m.SetPos(CVector3(4.0f, -5.0f, 6.0f));
  return m;
}

// ---------------------------------------------------------------------------------
// Vectors

TEST(CVector3, RotationsAreRightHandedAboutEachWorldAxis) {
  struct Case {
    const char* name;
    void (CVector3::*rotate)(float);
    CVector3 from;
    CVector3 to;  // after a quarter turn
  };
  // Z has two rows so that both in-plane axes are checked; a wrong sign on one sine term would
  // pass a single row.
  const Case cases[] = {
      {"X turns +Y to +Z", &CVector3::RotateAboutX, {0, 1, 0}, {0, 0, 1}},
      {"Y turns +Z to +X", &CVector3::RotateAboutY, {0, 0, 1}, {1, 0, 0}},
      {"Z turns +X to +Y", &CVector3::RotateAboutZ, {1, 0, 0}, {0, 1, 0}},
      {"Z turns +Y to -X", &CVector3::RotateAboutZ, {0, 1, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVector3 v = c.from;
    (v.*c.rotate)(kHalfPi);
    ExpectNear(v, c.to);
  }
}

TEST(CVector3, VectorRotationUsesTheExactAngleUnlikeTheMatrixBuilders) {
  // 1e-7 rad is below one 2^24-per-turn unit: the builders round it away.
  const float tiny = 1e-7f;
  CVector3 v(1, 0, 0);
  v.RotateAboutZ(tiny);
  // For so small an angle the sine equals the angle in float precision, so y shows directly which
  // angle was used.
  EXPECT_FLOAT_EQ(v.y, tiny);

  CMatrix m;
  m.BuildRotZ(tiny);
  // 1e-7 x 2^24 / (2 pi) is about 0.27 of a unit, which truncates to 0, so the result must equal
  // the unit matrix with no tolerance at all.
  ExpectNear(m, CMatrix(true), 0.0f);
}

TEST(CVector3, SetLengthKeepsDirectionAndLeavesZeroAlone) {
  struct Case {
    CVector3 from;
    float length;
    CVector3 expected;
  };
  const Case cases[] = {
      {{3, 4, 0}, 10, {6, 8, 0}},
      {{0, 0, -2}, 1, {0, 0, -1}},
      {{3, 4, 0}, -5, {-3, -4, 0}},  // a negative length reverses
      {{0, 0, 0}, 5, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    CVector3 v = c.from;
    // The factor is the wanted length over the current one: (3, 4, 0) has length 5, so 10 doubles
    // it and -5 negates it. For the zero vector that ratio has no value, and a NaN result would
    // fail the comparison.
    v.SetLength(c.length);
    ExpectNear(v, c.expected);
  }
}

TEST(CVector3, HorizontalDistancesIgnoreHeight) {
  const CVector3 a(1, 2, 3);
  const CVector3 b(4, 6, 15);  // 3, 4, 12 away
  // 9 + 16 + 144 = 169 and its root is 13; without the height it is 9 + 16 = 25, root 5.
  EXPECT_FLOAT_EQ(a.Distance(b), 13.0f);
  EXPECT_FLOAT_EQ(a.DistanceSquared(b), 169.0f);
  EXPECT_FLOAT_EQ(a.DistanceXY(b), 5.0f);
  EXPECT_FLOAT_EQ(a.DistanceSquaredXY(b), 25.0f);
}

TEST(CVector3, IndexReadsAndWritesComponentsInOrder) {
  CVector3 v(1, 2, 3);
  v[1] = 7;
  EXPECT_EQ(v, CVector3(1, 7, 3));
  // Reading through a const reference makes sure that indexing also works on a vector that may not
  // be changed.
  const CVector3& cv = v;
  EXPECT_EQ(cv[0], 1.0f);
  EXPECT_EQ(cv[2], 3.0f);
}

TEST(CVector2, LerpGivesTheSecondOperandAtZeroAndTheFirstAtOne) {
  const CVector2 a(10, 20);
  const CVector2 b(2, 4);
  CVector2 v;
  v.Lerp(a, b, 0.0f);
  EXPECT_EQ(v, b);
  v.Lerp(a, b, 1.0f);
  EXPECT_EQ(v, a);
  // The weight belongs to the first operand: x = 2 + 0.25 x (10 - 2) = 4 and y = 4 + 0.25 x (20 -
  // 4) = 8. Callers used to the usual lerp order must swap their operands.
  v.Lerp(a, b, 0.25f);
  EXPECT_EQ(v, CVector2(4, 8));
}

// ---------------------------------------------------------------------------------
// Angle quantisation

TEST(MathFun, AngleToUnitsTruncatesTowardZeroAndSaturates) {
  struct Case {
    float radians;
    int32_t units;
  };
  // Units are radians x 2^24 / (2 pi). 3e-7 gives 0.8, which rounding would turn into 1 but
  // truncation makes 0. Values beyond the int32 range stop at its ends, and NaN gives the minimum.
  const Case cases[] = {
      {0.0f, 0},
      {kHalfPi, 4194304},  // a quarter of 2^24
      {-kHalfPi, -4194304},
      {kPi, 8388608},
      {3e-7f, 0},  // 0.8 of a unit
      {-3e-7f, 0},
      {1e10f, std::numeric_limits<int32_t>::max()},
      {-1e10f, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radians);
    EXPECT_EQ(AngleToUnits(c.radians), c.units);
  }
}

TEST(MathFun, MathSinCosTakesUnitsOfATurnOver2To24) {
  struct Case {
    int32_t units;
    float sine;
    float cosine;
  };
  const Case cases[] = {
      {0, 0, 1},
      {4194304, 1, 0},
      {8388608, 0, -1},
      {-4194304, -1, 0},
      {16777216 + 4194304, 1, 0},  // more than a turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    // 2 is outside the range of sine and cosine, so an output that was never written fails the
    // checks below.
    float s = 2, co = 2;
    MathSinCos(c.units, &s, &co);
    EXPECT_NEAR(s, c.sine, 1e-6f);
    EXPECT_NEAR(co, c.cosine, 1e-6f);
  }
}

// ---------------------------------------------------------------------------------
// Matrices

TEST(CMatrix, BuildersTurnAxesTheRightHandedWay) {
  struct Case {
    const char* name;
    // A std::function rather than a member pointer, because BuildRot also takes an axis and the
    // lambdas hide that difference.
    std::function<void(CMatrix&, float)> build;
    CVector3 from;
    CVector3 to;  // after a quarter turn
  };
  const Case cases[] = {
      {"RotZ", [](CMatrix& m, float a) { m.BuildRotZ(a); }, {1, 0, 0}, {0, 1, 0}},
      {"RotX", [](CMatrix& m, float a) { m.BuildRotX(a); }, {0, 1, 0}, {0, 0, 1}},
      {"RotY", [](CMatrix& m, float a) { m.BuildRotY(a); }, {0, 0, 1}, {1, 0, 0}},
      {"Rot about Z", [](CMatrix& m, float a) { m.BuildRot({0, 0, 1}, a); }, {1, 0, 0}, {0, 1, 0}},
      {"Rot about X", [](CMatrix& m, float a) { m.BuildRot({1, 0, 0}, a); }, {0, 1, 0}, {0, 0, 1}},
      {"Rot about -Y", [](CMatrix& m, float a) { m.BuildRot({0, -1, 0}, a); }, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMatrix m;
    c.build(m, kHalfPi);
    ExpectNear(m.TransformVector(c.from), c.to, 1e-6f);
    // A builder sets the whole matrix, not just the rotation part: the position must be exactly
    // zero and the corner exactly 1.
    ExpectNear(m.GetPos(), CVector3(0, 0, 0), 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
}

TEST(CMatrix, BuildersUseTheQuantisedAngle) {
  // Two different angles inside one 2^24-per-turn unit give the same matrix bits.
  const float angle = 0.5f;
  // The next float above 0.5 is about 6e-8 away, or 0.16 of a unit. 0.5 rad is about 1335088.43
  // units, so both angles truncate to 1335088.
  const float nearby = std::nextafter(angle, 1.0f);
  // The bit comparison only means something if both angles share a unit, so the test stops here if
  // they do not.
  ASSERT_EQ(AngleToUnits(angle), AngleToUnits(nearby));
  CMatrix a, b;
  a.BuildRot(CVector3(0, 0, 1), angle);
  b.BuildRot(CVector3(0, 0, 1), nearby);
  ExpectSameBits(a, b);
  a.BuildRotX(angle);
  b.BuildRotX(nearby);
  ExpectSameBits(a, b);
}

TEST(CMatrix, FastInverseUndoesARigidTransform) {
  const CMatrix m = SomeRigidTransform();
  CMatrix inverse;
  inverse.FastInverse(m);
  CMatrix product;
  // Both orders are tried, since a wrongly computed position could cancel on one side and not on
  // the other.
  product.Multiply(m, inverse);
  ExpectNear(product, CMatrix(true));
  product.Multiply(inverse, m);
  ExpectNear(product, CMatrix(true));

  CMatrix inPlace = m;
  // Source and destination are the same object here. Writing entries before they have been read
  // would change the result, so it must match the separate-destination inverse bit for bit.
  inPlace.FastInverse(inPlace);
  ExpectSameBits(inPlace, inverse);
}

TEST(CMatrix, InverseUndoesAnAffineTransform) {
  // The rows are neither unit length nor perpendicular, so this needs the general inverse. The
  // determinant is 2 x 12 - 0.5 = 23.5, well away from singular.
  const CMatrix m = Rows({2, 0, 1}, {0.5f, 3, 0}, {0, -1, 4}, {7, 8, -9});
  CMatrix inverse;
  // Inverse reports failure by returning false and leaves its destination alone, so after a
  // failure the checks below would read a matrix that holds no inverse.
  ASSERT_TRUE(inverse.Inverse(m));
  CMatrix product;
  product.Multiply(m, inverse);
  ExpectNear(product, CMatrix(true));
  // With row vectors (1, 2, 3) goes to (10, 11, 4), for example x = 1 x 2 + 2 x 0.5 + 7, and the
  // inverse must bring it back.
  ExpectNear(inverse.TransformPoint(m.TransformPoint({1, 2, 3})), CVector3(1, 2, 3), 1e-4f);
}

TEST(CMatrix, InverseOfASingularMatrixLeavesTheDestinationUnchanged) {
  const CMatrix singular[] = {
      Rows({1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {1, 1, 1}),  // a zero row
      Rows({1, 2, 3}, {2, 4, 6}, {0, 0, 1}, {0, 0, 0}),  // two parallel rows
  };
  for (const CMatrix& s : singular) {
    // The destination begins as a recognisable transform, so even a partial write before the
    // singular case is noticed would show up in the bit comparison.
    CMatrix destination = SomeRigidTransform();
    const CMatrix before = destination;
    EXPECT_FALSE(destination.Inverse(s));
    ExpectSameBits(destination, before);
  }
}

TEST(CMatrix, RotateTurnsAboutTheWorldOriginAndRotateAroundAxisKeepsThePosition) {
  CMatrix rotated;
  rotated.BuildTrans(CVector3(1, 0, 0));
  // Rotate acts after the existing transform, so the position is turned along with the axes and
  // (1, 0, 0) swings round to (0, 1, 0).
  rotated.Rotate(CVector3(0, 0, 1), kHalfPi);
  ExpectNear(rotated.GetPos(), CVector3(0, 1, 0));
  ExpectNear(rotated.GetRight(), CVector3(0, 1, 0));

  CMatrix turned;
  turned.BuildTrans(CVector3(1, 0, 0));
  turned.RotateAroundAxis(CVector3(0, 0, 1), kHalfPi);
  // An exact comparison: the position has to come through untouched, not turned and put back with
  // rounding.
  EXPECT_EQ(turned.GetPos(), CVector3(1, 0, 0));
  ExpectNear(turned.GetRight(), CVector3(0, 1, 0));
}

TEST(CMatrix, RotateAroundAxisTakesTheAxisInTheMatrixsOwnFrame) {
  // A frame whose up axis is world +X: turning about its own Z spins right and
  // front about world X and leaves up where it is.
  CMatrix m;
  // A quarter turn about Y carries +Z to +X, which makes the up row world +X.
  m.BuildRotY(kHalfPi);
  m.SetPos(CVector3(5, 6, 7));
  const CVector3 up = m.GetUp();
  ExpectNear(up, CVector3(1, 0, 0), 1e-6f);
  m.RotateAroundAxis(CVector3(0, 0, 1), 0.4f);
  ExpectNear(m.GetUp(), up, 1e-6f);
  // Right and front are perpendicular to up, so while up stays on world X neither may gain an x
  // component.
  EXPECT_NEAR(m.GetRight().x, 0.0f, 1e-6f);
  EXPECT_NEAR(m.GetFront().x, 0.0f, 1e-6f);
  EXPECT_EQ(m.GetPos(), CVector3(5, 6, 7));
}

TEST(CMatrix, RotateXYZTurnByTheNegatedAngle) {
  struct Case {
    const char* name;
    void (CMatrix::*rotate)(float);
    void (CMatrix::*build)(float);
  };
  const Case cases[] = {
      {"X", &CMatrix::RotateX, &CMatrix::BuildRotX},
      {"Y", &CMatrix::RotateY, &CMatrix::BuildRotY},
      {"Z", &CMatrix::RotateZ, &CMatrix::BuildRotZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the unit matrix leaves the turn alone in the result, so it can be compared
    // with a builder directly. For RotateZ, 0.6 must match BuildRotZ(-0.6).
    CMatrix m(true);
    (m.*c.rotate)(0.6f);
    CMatrix expected;
    (expected.*c.build)(-0.6f);
    ExpectNear(m, expected, 1e-6f);
  }
}

TEST(CMatrix, PreMultiplyAppliesTheArgumentFirst) {
  CMatrix move;
  move.BuildTrans(CVector3(1, 0, 0));
  CMatrix m;
  m.BuildRotZ(kHalfPi);
  m.PreMultiply(move);  // move, then turn: the origin lands on +Y
  // The origin moves to (1, 0, 0) and the turn takes that to (0, 1, 0). With the order reversed
  // the turn would leave the origin alone and it would end at (1, 0, 0).
  ExpectNear(m.TransformPoint(CVector3(0, 0, 0)), CVector3(0, 1, 0));
}

TEST(CMatrix, TranslateIsInWorldSpaceAndPreTranslateInTheMatrixsOwnAxes) {
  CMatrix world;
  world.BuildRotZ(kHalfPi);
  CMatrix local = world;
  world.Translate(CVector3(1, 0, 0));
  // The offset passes through the matrix's rotation before it is added, so a step along local X
  // becomes a step along world +Y.
  local.PreTranslate(CVector3(1, 0, 0));
  EXPECT_EQ(world.GetPos(), CVector3(1, 0, 0));
  ExpectNear(local.GetPos(), CVector3(0, 1, 0));
}

TEST(CMatrix, ScratchMatrixIsPerThreadSoConcurrentRotationsAgree) {
  // Mixes operations that combine a matrix with a temporary one. If threads shared that temporary,
  // interleaved calls would overwrite each other and the final bits would differ.
  auto work = [] {
    CMatrix m = SomeRigidTransform();
    for (int i = 0; i < 500; ++i) {
      m.Rotate(CVector3(0, 0, 1), 0.01f * static_cast<float>(i));
      m.RotateAroundAxis(CVector3(1, 0, 0), 0.02f);
      CMatrix other;
      other.BuildRotY(0.03f);
      m.PreMultiply(other);
      // Run on each pass so that rounding errors do not build up over 500 turns and pull the axes
      // out of square.
      m.Orthonormalize();
    }
    return m;
  };
  // The reference comes from a run with no other worker active, so the threads are compared with
  // an undisturbed result.
  const CMatrix expected = work();
  std::vector<CMatrix> results(4);
  std::vector<std::thread> threads;
  // The results vector has its full size before any thread starts, so the captured references stay
  // valid, and each thread writes only its own element.
  for (CMatrix& result : results) threads.emplace_back([&result, &work] { result = work(); });
  // All threads must be joined before the results are read; reading earlier would race with their
  // writes.
  for (std::thread& t : threads) t.join();
  for (const CMatrix& result : results) ExpectSameBits(result, expected);
}

TEST(CMatrix, OrthonormalizeKeepsRightsDirectionAndThePosition) {
  // Right only shrinks from length 2 to 1. Front (1, 3, 0) loses its part along right, leaving (0,
  // 3, 0), and becomes (0, 1, 0). Up ends perpendicular to both.
  CMatrix m = Rows({2, 0, 0}, {1, 3, 0}, {1, 1, 0.5f}, {7, 8, 9});
  // An unusual fourth-column value, to show that Orthonormalize leaves that column as it found it.
  m.m[1][3] = 0.25f;
  m.Orthonormalize();
  ExpectNear(m.GetRight(), CVector3(1, 0, 0));
  ExpectNear(m.GetFront(), CVector3(0, 1, 0));
  ExpectNear(m.GetUp(), CVector3(0, 0, 1));
  EXPECT_EQ(m.GetPos(), CVector3(7, 8, 9));
  EXPECT_EQ(m.m[1][3], 0.25f);

  // A zero right row cannot be scaled to unit length. It must stay zero instead of turning into
  // NaN, and front must still be normalised.
  CMatrix zero = Rows({0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, 0});
  zero.Orthonormalize();
  EXPECT_EQ(zero.GetRight(), CVector3(0, 0, 0));
  ExpectNear(zero.GetFront(), CVector3(0, 1, 0));
}

TEST(CMatrix, YUpToZUpNegatesRightAndSwapsFrontAndUp) {
  // Twelve different numbers, so a component that lands in the wrong row or column cannot go
  // unnoticed.
  CMatrix m = Rows({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  m.m[0][3] = 0.5f;
  m.YUpToZUp();
  // Swapping two rows alone would mirror the frame. Negating the third row as well keeps the sign
  // of the determinant, and with it the handedness.
  EXPECT_EQ(m.GetRight(), CVector3(-1, -2, -3));
  EXPECT_EQ(m.GetFront(), CVector3(7, 8, 9));
  EXPECT_EQ(m.GetUp(), CVector3(4, 5, 6));
  EXPECT_EQ(m.GetPos(), CVector3(10, 11, 12));
  EXPECT_EQ(m.m[0][3], 0.5f);
}

TEST(CMatrix, PerspectiveMapsTheFrustumEdgesToTheUnitCube) {
  const float tx = 0.75f, ty = 0.5f, n = 2.0f, f = 100.0f;
  CMatrix p;
  // tx and ty are half-extents per unit of depth: at depth 2 the right edge lies at 0.75 x 2 = 1.5
  // and at depth 100 at 75. Depth runs from -1 at the near plane to 1 at the far plane.
  p.Perspective(tx, ty, n, f);
  struct Case {
    CVector3 point;
    CVector3 projected;  // after division by w
  };
  const Case cases[] = {
      {{tx * n, ty * n, n}, {1, 1, -1}},     // near top-right corner
      {{-tx * f, -ty * f, f}, {-1, -1, 1}},  // far bottom-left corner
  };
  for (const Case& c : cases) {
    const CVector3 q = p.TransformPoint(c.point);
    // TransformPoint returns only x, y and z, so w is worked out here as the product of the point
    // and the fourth column.
    const float w = c.point.x * p.m[0][3] + c.point.y * p.m[1][3] + c.point.z * p.m[2][3] + p.m[3][3];
    ExpectNear(q * (1.0f / w), c.projected, 1e-5f);
  }
}

TEST(CMatrix, OrthographicScalesByTheExtentsAndLeavesW33Zero) {
  CMatrix o;
  o.Orthographic(320, 240, 1, 101);
  // The extents are half sizes: x = 320 maps to 1 and y = -240 to -1. TransformVector leaves out
  // the position row, so only the scaling is measured.
  ExpectNear(o.TransformVector({320, -240, 0}), CVector3(1, -1, 0));
  EXPECT_EQ(o.m[3][3], 0.0f);
}

TEST(CMatrix, ToEulerXYZReadsSingleAxisTurns) {
  struct Case {
    const char* name;
    void (CMatrix::*build)(float);
    CVector3 angles;  // a, b, c for a turn of 0.4
  };
  // Turns about Z and Y read back with their own sign, while a turn about X reads back negated.
  const Case cases[] = {
      {"heading", &CMatrix::BuildRotZ, {0, 0, 0.4f}},
      {"about Y", &CMatrix::BuildRotY, {0, 0.4f, 0}},
      {"about X", &CMatrix::BuildRotX, {-0.4f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMatrix m;
    (m.*c.build)(0.4f);
    CVector3 angles;
    m.ToEulerXYZ(angles.x, angles.y, angles.z);
    ExpectNear(angles, c.angles, 1e-6f);
  }

  // m[0][2] reaching 1 takes the clamped case.
  CMatrix m;
  m.BuildRotY(-kHalfPi);
  // Exactly 1 is required so that the next call really takes the clamped path; a value just below
  // it would test the ordinary one.
  ASSERT_EQ(m.m[0][2], 1.0f);
  CVector3 angles;
  m.ToEulerXYZ(angles.x, angles.y, angles.z);
  EXPECT_EQ(angles, CVector3(kHalfPi, 0, 0));
}

TEST(CMatrix, ToEulerZXYRecoversTheAnglesOfTurnsAboutZThenXThenY) {
  const float x = 0.3f, y = -0.5f, z = 1.1f;
  CMatrix rz, rx, ry, m;
  rz.BuildRotZ(z);
  rx.BuildRotX(x);
  ry.BuildRotY(y);
  m.Multiply(rz, rx);
  // Multiply must accept its own destination as an operand. With row vectors the leftmost factor
  // acts first, so the full product turns about Z, then X, then Y.
  m.Multiply(m, ry);
  CVector3 angles;
  m.ToEulerZXY(angles.x, angles.y, angles.z);
  ExpectNear(angles, CVector3(x, y, z), 1e-5f);
}

TEST(CMatrix, InitClassFillsTheUnitMatrix) {
  // Called here so that the test does not depend on some earlier code having filled the shared
  // matrices.
  CMatrix::InitClass();
  EXPECT_TRUE(CMatrix::s_ClassInit);
  ExpectSameBits(_Mat_Unit, CMatrix(true));
  ExpectSameBits(_Mat_Data, CMatrix(true));
}

TEST(Matrix4, RoutinesAgreeWithCMatrixAndAllowAliasing) {
  const CMatrix a = SomeRigidTransform();
  CMatrix b;
  b.BuildScale(CVector3(2, 3, 4));
  b.SetPos(CVector3(1, 1, 1));
  CMatrix expected;
  expected.Multiply(a, b);

  MATRIX4 ma, mb;
  // The memcpy calls below carry whole matrices between the two types, which is only valid while
  // their sizes agree.
  static_assert(sizeof(MATRIX4) == sizeof(CMatrix));
  std::memcpy(&ma, &a, sizeof ma);
  std::memcpy(&mb, &b, sizeof mb);
  MATRIX4_mult(&ma, &mb, &ma);  // out is a
  CMatrix product;
  std::memcpy(&product, &ma, sizeof product);
  // Matching bits, not just close values, means that both routines must round alike and that
  // writing over the first operand did no harm.
  ExpectSameBits(product, expected);

  COORD3 v{1, 2, 3};
  MATRIX4_vect3mult3(&v, &mb, &v);  // in place; w taken as 1
  // Scale, then move: 1 x 2 + 1 = 3, 2 x 3 + 1 = 7 and 3 x 4 + 1 = 13.
  EXPECT_EQ(v.x, 3.0f);
  EXPECT_EQ(v.y, 7.0f);
  EXPECT_EQ(v.z, 13.0f);
}

// ---------------------------------------------------------------------------------
// Quaternions

void ExpectSameRotation(const CQuaternion& a, const CQuaternion& b, float tolerance) {
  // q and -q describe the same rotation, so when the dot product is negative b is flipped before
  // the components are compared.
  const float sign = (a.w() * b.w() + a.x() * b.x() + a.y() * b.y() + a.z() * b.z()) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(a.w(), sign * b.w(), tolerance);
  EXPECT_NEAR(a.x(), sign * b.x(), tolerance);
  EXPECT_NEAR(a.y(), sign * b.y(), tolerance);
  EXPECT_NEAR(a.z(), sign * b.z(), tolerance);
}

TEST(CQuaternion, SetTakesXYZWButStoresWFirst) {
  CQuaternion q;
  q.Set(1, 2, 3, 4);
  EXPECT_EQ(q.x(), 1.0f);
  EXPECT_EQ(q.w(), 4.0f);
  float stored[4];
  static_assert(sizeof(CQuaternion) == sizeof stored);
  // Copies the raw memory to see the real layout, which the named accessors hide: 4, 1, 2, 3 for
  // Set(1, 2, 3, 4).
  std::memcpy(stored, &q, sizeof stored);
  EXPECT_EQ(stored[0], 4.0f);
  EXPECT_EQ(stored[1], 1.0f);
  EXPECT_EQ(stored[3], 3.0f);
}

TEST(CQuaternion, GetMatrixThenSetFromMatrixGivesTheSameRotation) {
  // One rotation for each way SetFromMatrix can go: positive trace, then each of
  // x, y and z as the largest diagonal entry of a near half turn.
  const CQuaternion cases[] = {
      {0.1f, 0.2f, 0.3f, 0.9f},
      {0.9f, 0.2f, 0.1f, 0.05f},
      {0.2f, -0.9f, 0.1f, 0.05f},
      {0.1f, 0.2f, 0.9f, -0.05f},
      {0, 0, 0, -1},
  };
  // Taken by value because Normalize changes it. The listed components are only roughly unit
  // length; the first row's squares add up to 0.95.
  for (CQuaternion q : cases) {
    q.Normalize();
    CMatrix m;
    q.GetMatrix(m);
    CQuaternion back;
    back.SetFromMatrix(m);
    // The sign may be lost on the way through the matrix, as (0, 0, 0, -1) and (0, 0, 0, 1) both
    // give the unit matrix, so the comparison ignores it.
    ExpectSameRotation(back, q, 1e-6f);
    EXPECT_EQ(m.GetPos(), CVector3(0, 0, 0));
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
}

TEST(CQuaternion, SetFromEulerWithOnlyTheFirstAngleIsATurnAboutZ) {
  // The quaternion's matrix turns the other way from BuildRotZ: it is the transpose.
  CQuaternion q;
  q.SetFromEuler(0.8f, 0, 0);
  CMatrix fromQuaternion;
  q.GetMatrix(fromQuaternion);
  CMatrix expected;
  expected.BuildRotZ(-0.8f);
  ExpectNear(fromQuaternion, expected, 1e-6f);

  CVector3 v(1, 0, 0);
  // Rotating a vector directly must agree with the matrix above, turning +X towards -Y for a
  // positive angle.
  q.Rotate(v);
  ExpectNear(v, CVector3(std::cos(0.8f), -std::sin(0.8f), 0), 1e-6f);
}

TEST(CQuaternion, MultiplyIsTheHamiltonProductWithThisOnTheLeft) {
  const CQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
  struct Case {
    CQuaternion left, right, product;
  };
  // i x j = k but j x i = -k, so these two rows expose swapped operands. The components are just 0
  // and 1 or -1, so exact equality is fair.
  const Case cases[] = {
      {i, j, k},
      {j, i, {0, 0, -1, 0}},
      {j, k, i},
      {i, i, {0, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    CQuaternion q = c.left;
    q.Multiply(c.right);
    EXPECT_EQ(q, c.product);
    CQuaternion r;
    r.Multiply(c.left, c.right);
    EXPECT_EQ(r, c.product);
  }
}

TEST(CQuaternion, SlerpGivesTheSecondOperandAtZeroAndTheFirstAtOne) {
  CQuaternion p, q;
  p.SetFromEuler(1.2f, 0, 0);
  q.SetFromEuler(0.2f, 0, 0);
  CQuaternion r;
  r.Slerp(p, q, 0.0f);
  ExpectSameRotation(r, q, 1e-6f);
  r.Slerp(p, q, 1.0f);
  ExpectSameRotation(r, p, 1e-6f);
  // Halfway between turns of 1.2 and 0.2 about the same axis is a turn of 0.7.
  r.Slerp(p, q, 0.5f);
  CQuaternion middle;
  middle.SetFromEuler(0.7f, 0, 0);
  ExpectSameRotation(r, middle, 1e-6f);

  // p on the far side of the sphere is flipped first: t = 1 gives -p.
  const CQuaternion negated(-p.x(), -p.y(), -p.z(), -p.w());
  r.Slerp(negated, q, 1.0f);
  // Components are compared directly because ExpectSameRotation would accept either sign, and the
  // sign is the point here.
  EXPECT_NEAR(r.w(), p.w(), 1e-6f);
  EXPECT_NEAR(r.z(), p.z(), 1e-6f);
}

TEST(CQuaternion, SlerpOfNearlyEqualRotationsBlendsLinearlyWithoutNormalising) {
  const CQuaternion q(0, 0, 0, 1);
  const CQuaternion p(0, 0, 0.02f, 0.9998f);  // 1 - p . q = 0.0002
  CQuaternion r;
  r.Slerp(p, q, 0.25f);
  // Spherical weights would differ from 0.25 by about 6 parts in 100,000. That is more than
  // EXPECT_FLOAT_EQ allows, so these checks can tell the linear blend from the spherical one.
  EXPECT_FLOAT_EQ(r.z(), 0.25f * 0.02f);
  EXPECT_FLOAT_EQ(r.w(), 0.75f + 0.25f * 0.9998f);
}

// ---------------------------------------------------------------------------------
// Planes

TEST(CPlane, TransformMovesThePlaneWithItsPoints) {
  const CMatrix m = SomeRigidTransform();
  const float n = 1.0f / std::sqrt(3.0f);
  CPlane plane(CVector3(n, n, n), 2.0f);
  // Each point satisfies normal . p = d = 2, for example (2 / n) x n = 2. They are computed before
  // Transform replaces the normal and d.
  const CVector3 onPlane[] = {plane.normal * plane.d, CVector3(2 / n, 0, 0),
                              CVector3(0, 1 / n, 1 / n)};
  plane.Transform(m);
  EXPECT_NEAR(plane.normal.Length(), 1.0f, 1e-6f);
  for (const CVector3& p : onPlane) {
    EXPECT_NEAR(plane.normal.Dot(m.TransformPoint(p)), plane.d, 1e-4f);
  }
}

TEST(CPlane, NormalizeMakesTheNormalUnitAndKeepsThePlanesPoints) {
  struct Case {
    CPlane plane;
    CPlane expected;
  };
  // Normal and d are divided by the same length, so normal . p = d keeps the same solutions: (3,
  // 0, 4) has length 5, which turns -10 into -2.
  const Case cases[] = {
      {{{0, 0, 2}, 4}, {{0, 0, 1}, 2}},
      {{{3, 0, 4}, -10}, {{0.6f, 0, 0.8f}, -2}},
      {{{0, 1, 0}, 7}, {{0, 1, 0}, 7}},  // already unit: d unchanged
      {{{0, 0, 0}, 3}, {{0, 0, 0}, 3}},  // a zero normal stays as it is
  };
  for (const Case& c : cases) {
    CPlane plane = c.plane;
    plane.Normalize();
    ExpectNear(plane.normal, c.expected.normal, 1e-6f);
    EXPECT_FLOAT_EQ(plane.d, c.expected.d);
  }
}

// ---------------------------------------------------------------------------------
// 2D segments

TEST(CLine2, IsDegenerateOnlyWhenStartAndEndCoincide) {
  EXPECT_TRUE(CLine2({1, 2}, {1, 2}).IsDegenerate());
  // A gap of 0.0001 already counts as a real segment, so callers must not expect nearly equal ends
  // to be reported.
  EXPECT_FALSE(CLine2({1, 2}, {1, 2.0001f}).IsDegenerate());
}

TEST(CLine2, GetClosestPointSquaredClampsToTheSegment) {
  const CLine2 line({0, 0}, {4, 0});
  struct Case {
    const char* name;
    CVector2 p;
    CVector2 closest;
    float distanceSquared;
  };
  // Beyond an end the distance is measured to that end: from (-2, 1) to (0, 0) it is 4 + 1 = 5,
  // not the 1 that the endless line would give.
  const Case cases[] = {
      {"beside the middle", {1, 3}, {1, 0}, 9},
      {"before the start", {-2, 1}, {0, 0}, 5},
      {"past the end", {6, -1}, {4, 0}, 5},
      {"level with the end", {4, 2}, {4, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVector2 closest(-99, -99);
    EXPECT_FLOAT_EQ(line.GetClosestPointSquared(c.p, &closest), c.distanceSquared);
    EXPECT_EQ(closest, c.closest);
    // The output pointer is optional, and leaving it out must not change the returned distance.
    EXPECT_FLOAT_EQ(line.GetClosestPointSquared(c.p, nullptr), c.distanceSquared);
  }

  CVector2 closest;
  // A segment without length has no direction to project on, so its single point is the answer: 3
  // x 3 + 4 x 4 = 25.
  EXPECT_FLOAT_EQ(CLine2({1, 1}, {1, 1}).GetClosestPointSquared({4, 5}, &closest), 25.0f);
  EXPECT_EQ(closest, CVector2(1, 1));
}

TEST(CLine2, IntersectFindsCrossingsWithinTheTolerance) {
  const CLine2 diagonal({0, 0}, {2, 2});
  struct Case {
    const char* name;
    CLine2 other;
    float tolerance;
    bool crosses;
    CVector2 point;
  };
  // The tolerance is a fraction of each segment cut from both of its ends. At 0.5 only the exact
  // midpoints remain, so the crossing at (0.5, 0.5), a quarter of the way along the diagonal,
  // fails. In the "short" row the lines meet at (1.5, 1.5), past the end of the other segment.
  const Case cases[] = {
      {"cross at both midpoints", {{0, 2}, {2, 0}}, 0.0f, true, {1, 1}},
      {"midpoints pass tolerance 0.5", {{0, 2}, {2, 0}}, 0.5f, true, {1, 1}},
      {"off-centre crossing", {{0, 1}, {1, 0}}, 0.0f, true, {0.5f, 0.5f}},
      {"off-centre fails tolerance 0.5", {{0, 1}, {1, 0}}, 0.5f, false, {}},
      {"crossing at an end", {{2, 0}, {2, 4}}, 0.0f, true, {2, 2}},
      {"an end fails a small tolerance", {{2, 0}, {2, 4}}, 0.1f, false, {}},
      {"short of the other segment", {{0, 3}, {1, 2}}, 0.0f, false, {}},
      {"parallel", {{0, 1}, {2, 3}}, 0.0f, false, {}},
      {"collinear", {{1, 1}, {3, 3}}, 0.0f, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVector2 point(-99, -99);
    EXPECT_EQ(diagonal.Intersect(c.other, c.tolerance, &point), c.crosses);
    if (c.crosses) {
      ExpectNear(point, c.point, 1e-6f);
      EXPECT_TRUE(diagonal.Intersect(c.other, c.tolerance, nullptr));
    } else {
      // Without a crossing the output must keep its old value, so callers may only read it after a
      // true result.
      EXPECT_EQ(point, CVector2(-99, -99));
    }
  }
}

// ---------------------------------------------------------------------------------
// Angle functions, clamp and smoothing

TEST(MathFun, Atan2FIsAtan2OfMinusAAndBWithItsOwnAxisCases) {
  struct Case {
    float a, b, angle;
  };
  const Case cases[] = {
      {0, -1, -kPi},  // the library atan2 would give +pi
      {0, 0, kHalfPi},
      {-1, 0, kHalfPi},
      {1, 0, -kHalfPi},
      {0, 1, 0},
      {1, 1, -kPi / 4},
      {-1, -1, 3 * kPi / 4},
      {1, -1, -3 * kPi / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b);
    // The tolerance is far smaller than a full turn, so -pi and +pi are told apart although they
    // mean the same direction.
    EXPECT_NEAR(MathFunAtan2F(c.a, c.b), c.angle, 1e-6f);
  }
}

TEST(MathFun, NormalizeAngleWrapsIntoMinusPiToPi) {
  struct Case {
    float in, out;
  };
  // Both ends of the range are kept as they are, so -pi does not become pi. Inputs several turns
  // away are reduced fully: -20 needs three turns added and ends near -1.15.
  const Case cases[] = {
      {0, 0},
      {kPi, kPi},
      {-kPi, -kPi},
      {4, 4 - 2 * kPi},
      {-4, 2 * kPi - 4},
      {7, 7 - 2 * kPi},
      {-20, -20 + 6 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Near 20 neighbouring floats are about 1.9e-6 apart, so the result cannot be held to a
    // tighter tolerance.
    EXPECT_NEAR(MathFunNormalizeAngleNegativePiToPi(c.in), c.out, 2e-6f);
  }
}

TEST(MathFun, RotateAboutYTurnsThePairLikeTheVector) {
  float x = 2, z = 1;
  MathFunRotateAboutY(&x, &z, 0.3f);
  CVector3 v(2, 5, 1);
  v.RotateAboutY(0.3f);
  // Exact equality ties the pair version to the vector version: both must use the unquantised
  // angle and round the same way.
  EXPECT_EQ(x, v.x);
  EXPECT_EQ(z, v.z);
  x = 1, z = 0;
  MathFunRotateAboutY(&x, &z, kHalfPi);
  EXPECT_NEAR(x, 0, 1e-6f);
  EXPECT_NEAR(z, -1, 1e-6f);
}

TEST(MathFun, ArcFunctionsDoNotClamp) {
  // Arguments outside -1 to 1 give NaN, so a caller whose dot product may round past 1 has to
  // clamp it first.
  EXPECT_TRUE(std::isnan(MathArcCosf(1.5f)));
  EXPECT_TRUE(std::isnan(MathArcSinf(-1.01f)));
  EXPECT_NEAR(MathArcSinf(1.0f), kHalfPi, 1e-7f);
  EXPECT_NEAR(MathTanf(kPi / 4), 1.0f, 1e-6f);
}

TEST(MathFun, ClampLimitsFloatsAndIntegers) {
  EXPECT_EQ(MathFunClamp(-0.5f, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(MathFunClamp(1.5f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(MathFunClamp(0.25f, 0.0f, 1.0f), 0.25f);
  EXPECT_EQ(MathFunClamp(-7, -5, 5), -5);
  EXPECT_EQ(MathFunClamp(9, -5, 5), 5);
  EXPECT_EQ(MathFunClamp(3, -5, 5), 3);
}

TEST(MathFun, LagMovesByRateTimesDtAndSnapsOtherwise) {
  struct Case {
    const char* name;
    float target, rate, current, dt, result;
  };
  // The step is rate x dt of the gap: 2 + 0.5 x 0.5 x (10 - 2) = 4. A rate of zero or less does
  // not freeze the value but jumps to the target.
  const Case cases[] = {
      {"a quarter of the gap", 10, 0.5f, 2, 0.5f, 4},
      {"rate 0 gives the target", 10, 0, 2, 0.5f, 10},
      {"negative rate gives the target", 10, -1, 2, 0.5f, 10},
      {"rate x dt of 1 gives the target", 10, 2, 2, 0.5f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MathFunLag(c.target, c.rate, c.current, c.dt), c.result);
  }
}

TEST(MathFun, CriticallyDampedLagApproachesWithoutOvershootAndSnapsNearTheTarget) {
  float value = 0, velocity = 0;
  int steps = 0;
  // The limit of 600 steps, ten seconds at 60 per second, keeps the test finite. Leaving earlier
  // needs exact equality, which the snap near the target provides.
  while (value != 10.0f && steps < 600) {
    // The velocity is passed by reference and carries the motion from call to call, so one
    // variable must serve the whole approach.
    const float next = MathFunCriticallyDampedSmoothLag(value, 10, 0.5f, 1.0f / 60, velocity);
    ASSERT_GE(next, value);
    ASSERT_LE(next, 10.0f);
    value = next;
    ++steps;
  }
  EXPECT_EQ(value, 10.0f);
  EXPECT_LT(steps, 600);

  // Within 0.01 the target comes back at once, but the velocity still moves.
  velocity = 3;
  EXPECT_EQ(MathFunCriticallyDampedSmoothLag(10.005f, 10, 0.5f, 1.0f / 60, velocity), 10.0f);
  EXPECT_NE(velocity, 3.0f);
  EXPECT_LT(velocity, 3.0f);
}

}  // namespace
