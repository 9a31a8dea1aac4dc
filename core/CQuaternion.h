#pragma once
// A rotation as a quaternion, stored w, x, y, z (w first in memory). Set takes the
// components in x, y, z, w order.
//
// GetMatrix gives the matrix whose rows are (1 - 2(y^2 + z^2), 2(xy - wz),
// 2(xz + wy)) and so on; rotating a row vector v by the quaternion is v x that
// matrix.

#include "core/CMatrix.h"
#include "core/CVector3.h"

class CQuaternion {
 public:
  // The zero quaternion (not a rotation until set).
  constexpr CQuaternion() = default;
  constexpr CQuaternion(float x, float y, float z, float w) : m_w(w), m_x(x), m_y(y), m_z(z) {}

  void Set(float x, float y, float z, float w) {
    m_w = w;
    m_x = x;
    m_y = y;
    m_z = z;
  }
  float w() const { return m_w; }
  float x() const { return m_x; }
  float y() const { return m_y; }
  float z() const { return m_z; }

  // Scales by 1 / sqrt(w^2 + x^2 + y^2 + z^2).
  void Normalize();

  // Writes the rotation matrix: w column 0, position 0, [3][3] = 1.
  void GetMatrix(CMatrix& out) const;
  // The inverse of GetMatrix, from the 3x3 part of m, then normalised.
  void SetFromMatrix(const CMatrix& m);
  // From three angles in radians (a turn about Z when b and c are 0).
  void SetFromEuler(float a, float b, float c);

  // this = this (x) q, the Hamilton product with this on the left.
  void Multiply(const CQuaternion& q);
  // this = p (x) q; p or q may be this quaternion.
  void Multiply(const CQuaternion& p, const CQuaternion& q);

  // out = v x GetMatrix(this); the second form rotates v in place.
  void Rotate(CVector3& out, const CVector3& v) const;
  void Rotate(CVector3& v) const;

  // Spherical interpolation: q at t = 0 and p at t = 1 (p's sign is first made to
  // agree with q). Nearly equal rotations are blended linearly. The result is not
  // normalised.
  void Slerp(const CQuaternion& p, const CQuaternion& q, float t);

  bool operator==(const CQuaternion& q) const = default;

 private:
  float m_w = 0.0f;
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_z = 0.0f;
};
