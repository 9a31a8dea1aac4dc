/*
 * Converts rotations between quaternion, matrix and angle form, and composes and blends them.
 * GetMatrix sets the convention for the rest: SetFromMatrix takes its differences in the matching
 * order, and Rotate goes through it. The formulas assume unit quaternions, but only SetFromMatrix
 * normalises its own result.
 */
#include "core/CQuaternion.h"

#include "core/MathFun.h"

using kestrel::core::AcosF;
using kestrel::core::CosF;
using kestrel::core::SinF;
using kestrel::core::SqrtF;

void CQuaternion::Normalize() {
  const float scale = 1.0f / SqrtF(m_w * m_w + m_x * m_x + m_y * m_y + m_z * m_z);
  m_w *= scale;
  m_x *= scale;
  m_y *= scale;
  m_z *= scale;
}

void CQuaternion::GetMatrix(CMatrix& out) const {
  const float w = m_w, x = m_x, y = m_y, z = m_z;
  out = CMatrix(true);
  out.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  out.m[0][1] = 2.0f * (x * y - w * z);
  out.m[0][2] = 2.0f * (x * z + w * y);
  out.m[1][0] = 2.0f * (x * y + w * z);
  out.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  out.m[1][2] = 2.0f * (y * z - w * x);
  out.m[2][0] = 2.0f * (x * z - w * y);
  out.m[2][1] = 2.0f * (y * z + w * x);
  out.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

void CQuaternion::SetFromMatrix(const CMatrix& matrix) {
  const auto& m = matrix.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0f) {
    const float s = SqrtF(1.0f + trace);
    // s is 2w, so f is 1 / (4w). By GetMatrix, m[2][1] - m[1][2] is 4wx, which f reduces to x. The
    // positive trace keeps s above 1.
    const float f = 0.5f / s;
    m_w = s / 2.0f;
    m_x = f * (m[2][1] - m[1][2]);
    m_y = f * (m[0][2] - m[2][0]);
    m_z = f * (m[1][0] - m[0][1]);
  } else {
    // Build from the largest diagonal entry, where the square root is best
    // conditioned; j and k follow i in the cycle 0 -> 1 -> 2 -> 0.
    int i = m[0][0] < m[1][1] ? 1 : 0;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    // s is twice component i. A half turn about Z has the diagonal -1, -1, 1: i = 2, s = 2, f =
    // 0.25, giving z = 1 and w = 0.
    const float s = SqrtF(1.0f + m[i][i] - m[j][j] - m[k][k]);
    const float f = 0.5f / s;
    float v[3];
    v[i] = s / 2.0f;
    v[j] = f * (m[j][i] + m[i][j]);
    v[k] = f * (m[k][i] + m[i][k]);
    m_x = v[0];
    m_y = v[1];
    m_z = v[2];
    m_w = f * (m[k][j] - m[j][k]);
  }
  Normalize();
}

void CQuaternion::SetFromEuler(float a, float b, float c) {
  const float s1 = SinF(a / 2.0f), c1 = CosF(a / 2.0f);
  const float s2 = SinF(b / 2.0f), c2 = CosF(b / 2.0f);
  const float s3 = SinF(c / 2.0f), c3 = CosF(c / 2.0f);
  // The product (turn a about Z) (x) (turn c about Y) (x) (turn b about X), written out. With a =
  // pi/2 alone, z = w = 0.7071 and GetMatrix takes +X to -Y, the opposite sense to
  // CVector3::RotateAboutZ.
  m_x = s2 * c1 * c3 - s3 * s1 * c2;
  m_y = s2 * s1 * c3 + s3 * c2 * c1;
  m_z = s1 * c2 * c3 - s3 * s2 * c1;
  m_w = c2 * c1 * c3 + s3 * s2 * s1;
}

void CQuaternion::Multiply(const CQuaternion& q) { Multiply(*this, q); }

void CQuaternion::Multiply(const CQuaternion& p, const CQuaternion& q) {
  // Locals hold the whole product before any member is written, because p or q may be this
  // quaternion. With row vectors the result turns by p first, then by q.
  const float w = p.m_w * q.m_w - p.m_x * q.m_x - p.m_y * q.m_y - p.m_z * q.m_z;
  const float x = p.m_w * q.m_x + p.m_x * q.m_w + p.m_y * q.m_z - p.m_z * q.m_y;
  const float y = p.m_w * q.m_y - p.m_x * q.m_z + p.m_y * q.m_w + p.m_z * q.m_x;
  const float z = p.m_w * q.m_z + p.m_x * q.m_y - p.m_y * q.m_x + p.m_z * q.m_w;
  m_w = w;
  m_x = x;
  m_y = y;
  m_z = z;
}

void CQuaternion::Rotate(CVector3& out, const CVector3& v) const {
  CMatrix rotation;
  GetMatrix(rotation);
  out = rotation.TransformVector(v);
}

// Passing v twice works because TransformVector returns a new vector before out is assigned.
void CQuaternion::Rotate(CVector3& v) const { Rotate(v, v); }

void CQuaternion::Slerp(const CQuaternion& p, const CQuaternion& q, float t) {
  float d = p.m_w * q.m_w + p.m_x * q.m_x + p.m_y * q.m_y + p.m_z * q.m_z;
  // Take the shorter way round: p and -p are the same rotation.
  CQuaternion from = p;
  if (d < 0.0f) {
    from = CQuaternion(-p.m_x, -p.m_y, -p.m_z, -p.m_w);
    d = -d;
  }
  float weightQ;
  float weightP;
  // The limit is an angle of about 0.032 radians between the quaternions. It also keeps a d
  // rounded to just above 1 away from AcosF.
  if (1.0f - d > 0.0005f) {
    const float theta = AcosF(d);
    const float sinTheta = SinF(theta);
    weightQ = SinF((1.0f - t) * theta) / sinTheta;
    weightP = SinF(t * theta) / sinTheta;
  } else {
    // Too close for the sine ratio to be accurate: blend linearly.
    weightQ = 1.0f - t;
    weightP = t;
  }
  m_w = weightQ * q.m_w + weightP * from.m_w;
  m_x = weightQ * q.m_x + weightP * from.m_x;
  m_y = weightQ * q.m_y + weightP * from.m_y;
  m_z = weightQ * q.m_z + weightP * from.m_z;
}
