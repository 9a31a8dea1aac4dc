/*
 * Holds diffuse lighting as ten polynomial coefficients per channel, so that evaluating a normal
 * is a ten-term dot product. UpdateCoeffs projects a light onto the nine basis functions and adds
 * the convolved result to mRows, so lights accumulate. InitByHarmonics overwrites the rows and
 * must therefore come before any light is added.
 */
#include "gfxlib/Irradiance.h"

namespace ZQGL {

namespace {

// Irradiance-convolution constants of the real spherical-harmonic basis to order 2.
constexpr float kC1 = 0.429043f;
constexpr float kC2 = 0.511664f;
constexpr float kC3 = 0.743125f;
constexpr float kC4 = 0.886227f;
constexpr float kC5 = 0.247708f;

// Basis factors: Y00, Y1m, Y2-2/Y2-1/Y21, Y20 (times 3z^2 - 1), Y22 (times x^2 - y^2).
constexpr float kBasisConstant = 0.282095f;
constexpr float kBasisLinear = 0.488603f;
constexpr float kBasisCross = 1.09255f;
constexpr float kBasisZonal = 0.315392f;
constexpr float kBasisXXMinusYY = 0.546274f;

// c selects x, y, z or w and must be 0 to 3; nothing checks it.
float& Channel(COORD4& row, int c) {
  float* values[4] = {&row.x, &row.y, &row.z, &row.w};
  return *values[c];
}

float Channel(const COORD4& row, int c) {
  const float values[4] = {row.x, row.y, row.z, row.w};
  return values[c];
}

}  // namespace

Irradiance::Irradiance() {
  for (COORD4& row : mRows) row = COORD4{0.0f, 0.0f, 0.0f, 0.0f};
}

void Irradiance::InitByHarmonics(const float* h) {
  for (int c = 0; c < 3; ++c) {
    Channel(mRows[0], c) = h[c];
    Channel(mRows[1], c) = h[3 + c];
    Channel(mRows[2], c) = -h[3 + c];
    // Nine triples fill ten rows because the x^2 - y^2 triple serves rows 1 and 2 with opposite
    // signs. From row 3 on the triple index is row - 1: row 3 reads h[6] to h[8], row 9 h[24] to
    // h[26]. No kC factor is applied, so h must already be convolved.
    for (int row = 3; row < kRowCount; ++row) Channel(mRows[row], c) = h[3 * (row - 1) + c];
  }
  for (COORD4& row : mRows) row.w = 0.0f;
}

void Irradiance::UpdateCoeffs(const COORD4& colour, float weight, float x, float y, float z) {
  for (int c = 0; c < 4; ++c) {
    const float wv = weight * Channel(colour, c);
    const float l00 = wv * kBasisConstant;
    const float l1x = wv * kBasisLinear * x;
    const float l1y = wv * kBasisLinear * y;
    const float l1z = wv * kBasisLinear * z;
    const float lxy = wv * kBasisCross * x * y;
    const float lyz = wv * kBasisCross * y * z;
    const float lxz = wv * kBasisCross * x * z;
    const float l20 = wv * kBasisZonal * (3.0f * z * z - 1.0f);
    const float l22 = wv * kBasisXXMinusYY * (x * x - y * y);

    // The zonal term 3z^2 - 1 is split between this constant and row 3. For a light of value 1
    // from (0, 0, 1), row 0 gets 0.094, row 3 0.469 and row 9 0.5, so Evaluate gives about 1.06
    // facing the light and 0.06 facing away.
    Channel(mRows[0], c) += kC4 * l00 - kC5 * l20;
    Channel(mRows[1], c) += kC1 * l22;
    Channel(mRows[2], c) -= kC1 * l22;
    Channel(mRows[3], c) += kC3 * l20;
    Channel(mRows[4], c) += 2.0f * kC1 * lxy;
    Channel(mRows[5], c) += 2.0f * kC1 * lxz;
    Channel(mRows[6], c) += 2.0f * kC1 * lyz;
    Channel(mRows[7], c) += 2.0f * kC2 * l1x;
    Channel(mRows[8], c) += 2.0f * kC2 * l1y;
    Channel(mRows[9], c) += 2.0f * kC2 * l1z;
  }
}

void Irradiance::UpdateByDirectionalLight(const COORD4& direction, const COORD4& colour) {
  UpdateCoeffs(colour, 1.0f, direction.x, direction.y, direction.z);
  // For a light of value 1 this lowers the result facing directly away from about 0.0625 to
  // 0.0094.
  const COORD4 back{-colour.x / 20.0f, -colour.y / 20.0f, -colour.z / 20.0f, -colour.w / 20.0f};
  UpdateCoeffs(back, 1.0f, -direction.x, -direction.y, -direction.z);
}

COORD4 Irradiance::Evaluate(float x, float y, float z) const {
  // The order of these terms must match the rows UpdateCoeffs and InitByHarmonics fill.
  const float terms[kRowCount] = {1.0f, x * x, y * y, z * z, x * y, x * z, y * z, x, y, z};
  COORD4 result{0.0f, 0.0f, 0.0f, 0.0f};
  for (int c = 0; c < 4; ++c) {
    float sum = 0.0f;
    for (int row = 0; row < kRowCount; ++row) sum += Channel(mRows[row], c) * terms[row];
    Channel(result, c) = sum;
  }
  return result;
}

}  // namespace ZQGL
