// Spherical-harmonic irradiance: the harmonics layout and the light accumulation,
// checked against the closed form of the order-2 clamped-cosine convolution.

#include "gfxlib/Irradiance.h"

#include <gtest/gtest.h>

namespace {

using ZQGL::COORD4;
using ZQGL::Irradiance;

TEST(Irradiance, FreshIrradianceIsZeroForEveryNormal) {
  const Irradiance irradiance;
  const float normals[][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}};
  for (const auto& n : normals) {
    const COORD4 e = irradiance.Evaluate(n[0], n[1], n[2]);
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_EQ(e.w, 0.0f);
  }
}

TEST(Irradiance, InitByHarmonicsPlacesEachTripleInItsRow) {
  float h[27];
  for (int i = 0; i < 27; ++i) h[i] = static_cast<float>(i + 1);
  Irradiance irradiance;
  irradiance.mRows[4].w = 9.0f;  // the fourth channel is cleared
  irradiance.InitByHarmonics(h);
  // Row -> harmonic triple; row 2 is the negated x^2 - y^2 triple.
  const struct { int row; int triple; float sign; } cases[] = {
      {0, 0, 1}, {1, 1, 1}, {2, 1, -1}, {3, 2, 1}, {4, 3, 1},
      {5, 4, 1}, {6, 5, 1}, {7, 6, 1}, {8, 7, 1}, {9, 8, 1},
  };
  for (const auto& c : cases) {
    const COORD4& row = irradiance.mRows[c.row];
    EXPECT_EQ(row.x, c.sign * h[3 * c.triple + 0]) << "row " << c.row;
    EXPECT_EQ(row.y, c.sign * h[3 * c.triple + 1]) << "row " << c.row;
    EXPECT_EQ(row.z, c.sign * h[3 * c.triple + 2]) << "row " << c.row;
    EXPECT_EQ(row.w, 0.0f) << "row " << c.row;
  }
}

TEST(Irradiance, XXMinusYYHarmonicIsPlusOneOnXAndMinusOneOnY) {
  float h[27] = {};
  h[3] = h[4] = h[5] = 1.0f;
  Irradiance irradiance;
  irradiance.InitByHarmonics(h);
  EXPECT_FLOAT_EQ(irradiance.Evaluate(1, 0, 0).x, 1.0f);
  EXPECT_FLOAT_EQ(irradiance.Evaluate(0, 1, 0).z, -1.0f);
  EXPECT_FLOAT_EQ(irradiance.Evaluate(0, 0, 1).y, 0.0f);
}

// A unit light from +z seen by normal n: pi Y00^2 + (2 pi / 3) sum Y1m(z) Y1m(n)
// + (pi / 4) sum Y2m(z) Y2m(n) = 1/4 + n.z / 2 + (5/16)(3 n.z^2 - 1) / 2.
struct LightCase {
  float n[3];
  float single;       // one UpdateCoeffs from +z
  float directional;  // UpdateByDirectionalLight from +z: single(n) - single(-n) / 20
};
constexpr LightCase kLightCases[] = {
    {{0, 0, 1}, 1.0625f, 1.0625f - 0.0625f / 20},
    {{0, 0, -1}, 0.0625f, 0.0625f - 1.0625f / 20},
    {{1, 0, 0}, 0.09375f, 0.09375f - 0.09375f / 20},
};

TEST(Irradiance, UpdateCoeffsMatchesTheClampedCosineConvolution) {
  Irradiance irradiance;
  irradiance.UpdateCoeffs(COORD4{1, 0.5f, 2, 1}, 1.0f, 0, 0, 1);
  for (const LightCase& c : kLightCases) {
    const COORD4 e = irradiance.Evaluate(c.n[0], c.n[1], c.n[2]);
    EXPECT_NEAR(e.x, c.single, 1e-4f);
    EXPECT_NEAR(e.y, 0.5f * c.single, 1e-4f);
    EXPECT_NEAR(e.z, 2.0f * c.single, 2e-4f);
    EXPECT_NEAR(e.w, c.single, 1e-4f);
  }
  // The weight scales the light.
  Irradiance weighted;
  weighted.UpdateCoeffs(COORD4{1, 1, 1, 1}, 3.0f, 0, 0, 1);
  EXPECT_NEAR(weighted.Evaluate(0, 0, 1).x, 3.0f * 1.0625f, 3e-4f);
}

TEST(Irradiance, DirectionalLightAlsoDarkensTheOppositeSide) {
  Irradiance irradiance;
  irradiance.UpdateByDirectionalLight(COORD4{0, 0, 1, 0}, COORD4{1, 1, 1, 1});
  for (const LightCase& c : kLightCases) {
    const COORD4 e = irradiance.Evaluate(c.n[0], c.n[1], c.n[2]);
    EXPECT_NEAR(e.x, c.directional, 1e-4f);
    EXPECT_NEAR(e.w, c.directional, 1e-4f);
  }
  EXPECT_GT(irradiance.Evaluate(0, 0, 1).x, irradiance.Evaluate(0, 0, -1).x);
}

}  // namespace
