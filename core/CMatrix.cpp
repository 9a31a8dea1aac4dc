/*
 * Builds, combines, inverts and decomposes 4x4 transforms for row vectors, with the translation in
 * row 3. The Build functions and the two projections overwrite the whole matrix, while the Rotate
 * and Translate families change the one already there. Multiply(a, b) applies a first and b
 * second. Rotate, PreMultiply and RotateAroundAxis share the scratch matrix s_TempMat, so its
 * contents do not outlast a call.
 */
#include "core/CMatrix.h"

#include <cmath>

#include "core/MathFun.h"

using kestrel::core::AngleToUnits;
using kestrel::core::Atan2F;
using kestrel::core::AsinF;
using kestrel::core::kHalfPi;
using kestrel::core::SqrtF;

constinit const CMatrix _Mat_Data(true);
constinit CMatrix _Mat_Unit{};

bool CMatrix::s_ClassInit = false;
// One scratch matrix per thread, so threads working on different matrices do not overwrite each
// other's intermediate result.
thread_local CMatrix CMatrix::s_TempMat;

void CMatrix::InitClass() {
  _Mat_Unit = _Mat_Data;
  s_ClassInit = true;
}

void CMatrix::BuildScale(const CVector3& s) {
  *this = CMatrix(true);
  m[0][0] = s.x;
  m[1][1] = s.y;
  m[2][2] = s.z;
}

void CMatrix::BuildTrans(const CVector3& p) {
  *this = CMatrix(true);
  SetPos(p);
}

namespace {

// Sine and cosine of an angle quantised to 2^24 units per turn.
void QuantisedSinCos(float angle, float* s, float* c) { MathSinCos(AngleToUnits(angle), s, c); }

}  // namespace

void CMatrix::BuildRotX(float angle) {
  float s, c;
  QuantisedSinCos(angle, &s, &c);
  *this = CMatrix(true);
  m[1][1] = c;
  m[1][2] = s;
  m[2][1] = -s;
  m[2][2] = c;
}

void CMatrix::BuildRotY(float angle) {
  float s, c;
  QuantisedSinCos(angle, &s, &c);
  *this = CMatrix(true);
  m[0][0] = c;
  m[0][2] = -s;
  m[2][0] = s;
  m[2][2] = c;
}

void CMatrix::BuildRotZ(float angle) {
  float s, c;
  QuantisedSinCos(angle, &s, &c);
  *this = CMatrix(true);
  m[0][0] = c;
  m[0][1] = s;
  m[1][0] = -s;
  m[1][1] = c;
}

// Rodrigues' formula for row vectors. The axis must have length 1, as it is not normalised here;
// (0, 0, 1) gives the matrix of BuildRotZ.
void CMatrix::BuildRot(const CVector3& axis, float angle) {
  float s, c;
  QuantisedSinCos(angle, &s, &c);
  const float t = 1.0f - c;
  const float x = axis.x;
  const float y = axis.y;
  const float z = axis.z;
  *this = CMatrix(true);
  m[0][0] = t * x * x + c;
  m[0][1] = t * x * y + s * z;
  m[0][2] = t * x * z - s * y;
  m[1][0] = t * x * y - s * z;
  m[1][1] = t * y * y + c;
  m[1][2] = t * y * z + s * x;
  m[2][0] = t * x * z + s * y;
  m[2][1] = t * y * z - s * x;
  m[2][2] = t * z * z + c;
}

void CMatrix::Multiply(const CMatrix& a, const CMatrix& b) {
  // The local product lets a or b be this matrix, as Rotate needs. With a scaling by 2 and b
  // moving by (5, 0, 0), (1, 0, 0) goes to (7, 0, 0); swapped, it goes to (12, 0, 0).
  CMatrix product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      product.m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                               a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
    }
  }
  *this = product;
}

CVector3 CMatrix::TransformPoint(const CVector3& p) const {
  CVector3 out = TransformVector(p);
  out += GetPos();
  return out;
}

CVector3 CMatrix::TransformVector(const CVector3& v) const {
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
          v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

void CMatrix::Translate(const CVector3& v) {
  m[3][0] += v.x;
  m[3][1] += v.y;
  m[3][2] += v.z;
}

// Moves along the matrix's own axes: after BuildRotZ by 90 degrees, v = (1, 0, 0) shifts the
// position by (0, 1, 0), where Translate would shift it by (1, 0, 0).
void CMatrix::PreTranslate(const CVector3& v) {
  SetPos(GetPos() + TransformVector(v));
}

void CMatrix::Rotate(const CVector3& axis, float angle) {
  s_TempMat.BuildRot(axis, angle);
  Multiply(*this, s_TempMat);
}

void CMatrix::PreMultiply(const CMatrix& other) {
  s_TempMat.Multiply(other, *this);
  *this = s_TempMat;
}

// The turn comes before the existing transform, so the position stays put, while Rotate applies it
// afterwards and swings the position around the origin.
void CMatrix::RotateAroundAxis(const CVector3& axis, float angle) {
  float position[4];
  for (int column = 0; column < 4; ++column) position[column] = m[3][column];
  s_TempMat.BuildRot(axis, angle);
  Multiply(s_TempMat, *this);
  for (int column = 0; column < 4; ++column) m[3][column] = position[column];
}

// The sign makes these three turn the opposite way to BuildRotX, BuildRotY and BuildRotZ for the
// same angle.
void CMatrix::RotateX(float angle) { RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -angle); }
void CMatrix::RotateY(float angle) { RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -angle); }
void CMatrix::RotateZ(float angle) { RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -angle); }

// Transposing equals inverting only while the 3x3 rows have length 1 and are at right angles; a
// scale of 2 would stay 2 instead of becoming 0.5.
void CMatrix::FastInverse(const CMatrix& source) {
  const CMatrix s = source;  // source may be this matrix
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) m[row][column] = s.m[column][row];
    m[row][3] = 0.0f;
  }
  const CVector3 p = s.GetPos();
  m[3][0] = -p.Dot(s.GetRight());
  m[3][1] = -p.Dot(s.GetFront());
  m[3][2] = -p.Dot(s.GetUp());
  m[3][3] = 1.0f;
}

namespace {

// The determinant of a 3x3 block, with the sums of its positive and its negative
// terms kept apart: their spread tells how much of the result is rounding.
struct Determinant {
  float value;
  float positive;
  float negative;
};

Determinant Determinant3x3(const float (&a)[4][4]) {
  const float terms[6] = {
      a[0][0] * a[1][1] * a[2][2],  a[0][1] * a[1][2] * a[2][0],  a[0][2] * a[1][0] * a[2][1],
      -a[0][2] * a[1][1] * a[2][0], -a[0][1] * a[1][0] * a[2][2], -a[0][0] * a[1][2] * a[2][1],
  };
  Determinant d{0.0f, 0.0f, 0.0f};
  for (float term : terms) {
    if (term >= 0.0f) {
      d.positive += term;
    } else {
      d.negative += term;
    }
  }
  d.value = d.positive + d.negative;
  return d;
}

}  // namespace

bool CMatrix::Inverse(const CMatrix& source) {
  const float(&a)[4][4] = source.m;
  // positive - negative is the summed size of the six terms, so the test is relative: a uniform
  // scale of 0.001 has determinant 1e-9 but a ratio of 1, and is inverted. Checking for 0 first
  // avoids 0 / 0.
  const Determinant det = Determinant3x3(a);
  // A determinant that is tiny next to the terms it came from is rounding noise.
  if (det.value == 0.0f || std::fabs(det.value / (det.positive - det.negative)) < 1e-15f) {
    return false;
  }
  // Gathered in a local because a still refers to source, which may be this matrix. Column 3 of
  // source is not read but taken as (0, 0, 0, 1).
  CMatrix inverse;
  inverse.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det.value;
  inverse.m[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det.value;
  inverse.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det.value;
  inverse.m[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) / det.value;
  inverse.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det.value;
  inverse.m[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) / det.value;
  inverse.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det.value;
  inverse.m[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) / det.value;
  inverse.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det.value;
  inverse.m[0][3] = inverse.m[1][3] = inverse.m[2][3] = 0.0f;
  // position' = -(p x inverse 3x3)
  const CVector3 p = source.GetPos();
  inverse.m[3][0] = -(p.x * inverse.m[0][0] + p.y * inverse.m[1][0] + p.z * inverse.m[2][0]);
  inverse.m[3][1] = -(p.x * inverse.m[0][1] + p.y * inverse.m[1][1] + p.z * inverse.m[2][1]);
  inverse.m[3][2] = -(p.x * inverse.m[0][2] + p.y * inverse.m[1][2] + p.z * inverse.m[2][2]);
  inverse.m[3][3] = 1.0f;
  *this = inverse;
  return true;
}

namespace {

// v / |v|, or v unchanged when its length is 0.
CVector3 Normalized(const CVector3& v) {
  const float length = SqrtF(v.LengthSquared());
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

// Gram-Schmidt: right keeps its direction, front loses its part along right, and up its parts
// along both. No cross product is used, so a mirrored matrix stays mirrored.
void CMatrix::Orthonormalize() {
  const CVector3 right = Normalized(GetRight());
  CVector3 front = GetFront();
  front -= right * front.Dot(right);
  front = Normalized(front);
  CVector3 up = GetUp();
  up -= right * up.Dot(right);
  up -= front * up.Dot(front);
  up = Normalized(up);
  SetRight(right);
  SetFront(front);
  SetUp(up);
}

void CMatrix::YUpToZUp() {
  // Copied because front is overwritten before it is used for up. The negation and the swap each
  // flip the handedness, so together they keep it.
  const CVector3 right = GetRight();
  const CVector3 front = GetFront();
  SetRight(-right);
  SetFront(GetUp());
  SetUp(front);
}

namespace {

void SetAllZero(float (&a)[4][4]) {
  for (auto& row : a) {
    for (float& value : row) value = 0.0f;
  }
}

}  // namespace

// After the divide by w = z / n, z = n maps to -1 and z = f to 1: with n = 1 and f = 3, z = 3
// gives (2 * 3 - 3) / 3 = 1. n must be neither 0 nor equal to f.
void CMatrix::Perspective(float tx, float ty, float n, float f) {
  SetAllZero(m);
  m[0][0] = 1.0f / (tx * n);
  m[1][1] = 1.0f / (ty * n);
  m[2][2] = (f + n) / (n * (f - n));
  m[2][3] = 1.0f / n;
  m[3][2] = -2.0f * n * f / (n * (f - n));
}

void CMatrix::Orthographic(float w, float h, float n, float f) {
  SetAllZero(m);
  m[0][0] = 1.0f / w;
  m[1][1] = 1.0f / h;
  m[2][2] = 2.0f / (f - n);
  m[3][2] = (f + n) / (f - n);
}

// The clamped cases of ToEulerXYZ test m[0][2] while the general case takes a from
// m[1][2]. That is the game's established decomposition and is kept as it is; the
// clamped cases only arise when m[0][2] reaches +-1 exactly.
void CMatrix::ToEulerXYZ(float& a, float& b, float& c) const {
  if (m[0][2] >= 1.0f) {
    a = kHalfPi;
    b = Atan2F(m[1][0], m[1][1]);
    c = 0.0f;
  } else if (m[0][2] <= -1.0f) {
    a = -kHalfPi;
    b = -Atan2F(m[1][0], m[1][1]);
    c = 0.0f;
  } else {
    a = AsinF(-m[1][2]);
    b = Atan2F(-m[0][2], m[2][2]);
    c = Atan2F(m[0][1], m[0][0]);
  }
}

void CMatrix::ToEulerZXY(float& a, float& b, float& c) const {
  // With a at a quarter turn, the turns about Z and Y act on the same axis, so b is fixed at 0.
  // The test also keeps values rounded past 1 away from AsinF.
  if (m[2][1] >= 1.0f) {
    a = -kHalfPi;
    b = 0.0f;
    c = Atan2F(-m[1][0], m[0][0]);
  } else if (m[2][1] <= -1.0f) {
    a = kHalfPi;
    b = 0.0f;
    c = -Atan2F(-m[1][0], m[0][0]);
  } else {
    // Undoes BuildRotZ(c), then BuildRotX(a), then BuildRotY(b): row 2 of that product is (cos a
    // sin b, -sin a, cos a cos b), and the common factor cos a drops out of each Atan2F.
    a = AsinF(-m[2][1]);
    b = Atan2F(m[2][0], m[2][2]);
    c = Atan2F(m[0][1], m[1][1]);
  }
}
