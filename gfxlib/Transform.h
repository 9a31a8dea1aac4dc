#pragma once
// The graphics library's 4x4 matrix: model, view and projection matrices and the
// matrices model drawing combines. Row-major floats with the core MATRIX4 layout,
// used with row vectors on the left (p' = p x M): the translation is the last row
// (elements 12, 13, 14), and A x B applies A first, then B. Only matrices handed to
// the GPU are turned into its column-vector form, by their senders.

#include "core/Matrix4.h"

namespace ZQGL {

// A 3x3 rotation, row-major.
struct MATRIX3 {
  float m[3][3];
};
// (x, y, z, w); also a quaternion in the order x, y, z, w.
struct COORD4 {
  float x, y, z, w;
};
static_assert(sizeof(MATRIX3) == 36 && sizeof(COORD4) == 16);

// out = a x b; out may be a or b. Every product of Transform goes through it.
void MultMatrix(const MATRIX4& a, const MATRIX4& b, MATRIX4& out);

class Transform {
 public:
  // Uninitialised, like the matrix it stands for; build before use.
  Transform() = default;

  float& operator()(int row, int column) { return mMatrix.m[row][column]; }
  float operator()(int row, int column) const { return mMatrix.m[row][column]; }
  const MATRIX4& GetMatrix() const { return mMatrix; }
  MATRIX4& GetMatrix() { return mMatrix; }

  void BuildIdentity();
  void BuildScale(float x, float y, float z, float w);  // diagonal x, y, z, w
  void BuildTranslate(float x, float y, float z);       // identity, last row (x, y, z, 1)
  void BuildMatrix(const MATRIX4& matrix);              // a copy
  // Upper 3x3 = r, elements 3, 7, 11 = 0, last row = all four components of t.
  void BuildRotTrans(const MATRIX3& r, const COORD4& t);
  // The rotation of the unit quaternion q, last row = all four components of t.
  void BuildQuatTrans(const COORD4& q, const COORD4& t);
  // The rotation of (qx, qy, qz, qw), last row (tx, ty, tz, 1).
  void BuildQT(float qx, float qy, float qz, float qw, float tx, float ty, float tz);

  // The in-place products form the result in a temporary, so the operand may be this
  // transform itself.
  void PostMult(const Transform& b);                  // this = this x b
  void PostMult(const Transform& b, Transform& out) const;  // out = this x b
  void PreMult(const Transform& b);                   // this = b x this
  void AppendScale(float x, float y, float z, float w);  // this = this x scale
  void AppendTranslate(float x, float y, float z);     // this = this x translation
  void AppendMatrix(const MATRIX4& matrix);            // this = this x matrix
  void PrependMatrix(const MATRIX4& matrix);           // this = matrix x this

  // destination = the general inverse of source (adjugate / determinant). A
  // determinant within (-0.00001, 0.00001) leaves destination untouched and gives
  // false. source and destination may be the same.
  static bool Invert(const Transform& source, Transform& destination);
  // this = its inverse; a singular transform stays as it was.
  void Inverse();
  // destination = transpose of source; they may be the same.
  static void Transpose(const Transform& source, Transform& destination);
  // Inverse of a rotation-and-translation transform: exact only when the upper 3x3
  // is orthonormal. The last column and element 15 are kept.
  void OrthoInverse();

  // out = (in, 1) x this, first three components, no division by w.
  void TransformPoint(const COORD3& in, COORD3& out) const;
  // out = in x this.
  void TransformPoint(const COORD4& in, COORD4& out) const;

 private:
  MATRIX4 mMatrix;
};

static_assert(sizeof(Transform) == sizeof(MATRIX4));

}  // namespace ZQGL
