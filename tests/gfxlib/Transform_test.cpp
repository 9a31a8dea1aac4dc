// The graphics library's 4x4 transform: row vectors on the left, A x B applies A first.

#include "gfxlib/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

// This file's names stay its own when test files are compiled together.
namespace transform_test {

namespace {

using ZQGL::COORD4;
using ZQGL::Transform;

void ExpectPoint(const COORD3& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
  EXPECT_NEAR(p.z, z, 1e-5f);
}

void ExpectNearIdentity(const Transform& t, float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(t(r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
  }
}

Transform Filled(float value) {
  Transform t;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) t(r, c) = value;
  }
  return t;
}

// Rotation about z by 90 degrees (x axis onto y) with translation (1, 0, 0).
Transform TurnAndShift() {
  Transform t;
  t.BuildQT(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f), 1.0f, 0.0f, 0.0f);
  return t;
}

TEST(Transform, TranslationIsTheLastRow) {
  Transform t;
  t.BuildTranslate(1, 2, 3);
  COORD3 p{0, 0, 0};
  t.TransformPoint(p, p);  // in and out may be the same
  ExpectPoint(p, 1, 2, 3);
  // A direction (w = 0) is not moved.
  COORD4 v{1, 0, 0, 0};
  t.TransformPoint(v, v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.w, 0.0f);
}

TEST(Transform, PostMultAppliesThisFirst) {
  Transform scale;
  scale.BuildScale(2, 2, 2, 1);

  Transform post;
  post.BuildTranslate(1, 2, 3);
  post.PostMult(scale);  // translate, then scale: the translation is scaled
  EXPECT_EQ(post(3, 0), 2.0f);
  EXPECT_EQ(post(3, 1), 4.0f);
  EXPECT_EQ(post(3, 2), 6.0f);

  Transform pre;
  pre.BuildTranslate(1, 2, 3);
  pre.PreMult(scale);  // scale, then translate: the translation stays
  EXPECT_EQ(pre(3, 0), 1.0f);
  EXPECT_EQ(pre(3, 2), 3.0f);

  // The Append and Prepend forms agree with them.
  Transform appended;
  appended.BuildTranslate(1, 2, 3);
  appended.AppendScale(2, 2, 2, 1);
  Transform prepended;
  prepended.BuildTranslate(1, 2, 3);
  prepended.PrependMatrix(scale.GetMatrix());
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(appended(i, j), post(i, j));
      EXPECT_EQ(prepended(i, j), pre(i, j));
    }
  }

  // The product out of place: a point goes through the rotation, then the shift.
  Transform shift;
  shift.BuildTranslate(0, 0, 5);
  Transform combined;
  TurnAndShift().PostMult(shift, combined);
  COORD3 p{1, 0, 0};
  combined.TransformPoint(p, p);
  ExpectPoint(p, 1, 1, 5);
}

TEST(Transform, InPlaceProductMayUseItselfAsOperand) {
  Transform t;
  t.BuildTranslate(1, 2, 3);
  t.PostMult(t);
  EXPECT_EQ(t(3, 0), 2.0f);
  EXPECT_EQ(t(3, 2), 6.0f);
  t.AppendMatrix(t.GetMatrix());
  EXPECT_EQ(t(3, 1), 8.0f);
  t.AppendTranslate(-4, -8, -12);
  ExpectNearIdentity(t, 0.0f);
}

// Determinants inside (-0.00001, 0.00001) are singular: the destination keeps what
// it held. Just outside, the matrix inverts.
TEST(Transform, InvertRefusesDeterminantsBelowTheThreshold) {
  struct Case {
    float determinant;
    bool inverts;
  };
  const Case cases[] = {{0.000009f, false}, {-0.000009f, false}, {0.0f, false}, {0.00002f, true}, {-0.00002f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.determinant);
    Transform source;
    source.BuildScale(c.determinant, 1, 1, 1);
    Transform destination = Filled(7.0f);
    EXPECT_EQ(Transform::Invert(source, destination), c.inverts);
    if (c.inverts) {
      EXPECT_NEAR(destination(0, 0), 1.0f / c.determinant, 1.0f);
      EXPECT_EQ(destination(1, 1), 1.0f);
    } else {
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) EXPECT_EQ(destination(r, col), 7.0f);
      }
      Transform self = source;
      self.Inverse();  // a singular transform stays as it was
      EXPECT_EQ(self(0, 0), c.determinant);
    }
  }
}

TEST(Transform, InverseUndoesAGeneralTransform) {
  Transform t;
  t.BuildQT(0.1f, 0.2f, 0.3f, std::sqrt(1.0f - 0.14f), 4, -5, 6);
  t.AppendScale(2, 3, 0.5f, 1);
  Transform inverse = t;
  inverse.Inverse();
  Transform product;
  t.PostMult(inverse, product);
  ExpectNearIdentity(product, 1e-5f);
  // A projective bottom-right part inverts as well.
  Transform projective = t;
  projective(2, 3) = 1.0f;
  projective(3, 3) = 0.0f;
  Transform back;
  ASSERT_TRUE(Transform::Invert(projective, back));
  back.PreMult(projective);
  ExpectNearIdentity(back, 1e-5f);
}

TEST(Transform, OrthoInverseOfATurnAndShiftTakesTheShiftBackToTheOrigin) {
  Transform t = TurnAndShift();
  COORD3 p{0, 0, 0};
  t.TransformPoint(p, p);
  ExpectPoint(p, 1, 0, 0);
  t.OrthoInverse();
  t.TransformPoint(p, p);
  ExpectPoint(p, 0, 0, 0);
  COORD3 q{1, 1, 0};  // where (1, 0, 0) went
  t.TransformPoint(q, q);
  ExpectPoint(q, 1, 0, 0);
  EXPECT_EQ(t(0, 3), 0.0f);
  EXPECT_EQ(t(3, 3), 1.0f);
}

TEST(Transform, QuaternionBuildersSetTheLastRow) {
  const COORD4 q{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
  Transform fromParts;
  fromParts.BuildQuatTrans(q, COORD4{1, 2, 3, 0});
  EXPECT_EQ(fromParts(3, 3), 0.0f);  // all four components of t
  EXPECT_EQ(fromParts(3, 2), 3.0f);
  Transform qt;
  qt.BuildQT(q.x, q.y, q.z, q.w, 1, 2, 3);
  EXPECT_EQ(qt(3, 3), 1.0f);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(qt(r, 3), 0.0f);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(qt(r, c), fromParts(r, c));
  }
  // Row vectors: the x axis turns onto y about z.
  COORD4 x{1, 0, 0, 0};
  qt.TransformPoint(x, x);
  EXPECT_NEAR(x.x, 0.0f, 1e-6f);
  EXPECT_NEAR(x.y, 1.0f, 1e-6f);
}

TEST(Transform, TransposeInPlaceSwapsRowsAndColumns) {
  Transform t;
  for (int i = 0; i < 16; ++i) t(i / 4, i % 4) = float(i);
  Transform::Transpose(t, t);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t(i % 4, i / 4), float(i));
}

}  // namespace

}  // namespace transform_test
