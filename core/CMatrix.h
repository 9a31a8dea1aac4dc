#pragma once
// 4x4 transform matrix of the game. Row-major floats used with row vectors on the
// left: a point p becomes p x M, so A x B applies A first. The rows of a transform
// are its right (x) axis, front (y) axis, up (z) axis and position, each with a w
// entry of 0, 0, 0, 1. The world is Z-up, so a heading is a turn about Z.
//
// The rotation builders quantise an angle to 2^24 units per turn before taking its
// sine and cosine (see kestrel::core::AngleToUnits).

#include "core/CVector3.h"

class CMatrix {
 public:
  float m[4][4];  // m[row][column]

  // Leaves the matrix uninitialised.
  CMatrix() = default;
  // The identity when identity is true, else uninitialised.
  explicit constexpr CMatrix(bool identity) {
    if (identity) {
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) m[row][column] = row == column ? 1.0f : 0.0f;
      }
    }
  }

  // Row access; the setters write x, y, z and leave w alone.
  void SetRight(const CVector3& v) { SetRow(0, v); }
  void SetFront(const CVector3& v) { SetRow(1, v); }
  void SetUp(const CVector3& v) { SetRow(2, v); }
  void SetPos(const CVector3& v) { SetRow(3, v); }
  CVector3 GetRight() const { return GetRow(0); }
  CVector3 GetFront() const { return GetRow(1); }
  CVector3 GetUp() const { return GetRow(2); }
  CVector3 GetPos() const { return GetRow(3); }

  void BuildScale(const CVector3& s);  // identity with diagonal s.x, s.y, s.z, 1
  void BuildTrans(const CVector3& p);  // identity with position p
  // Right-handed rotations about one world axis by an angle in radians, position 0.
  void BuildRotX(float angle);
  void BuildRotY(float angle);
  void BuildRotZ(float angle);
  // Rotation about a unit axis (not normalised here), position 0.
  void BuildRot(const CVector3& axis, float angle);

  // this = a x b; either may be this matrix.
  void Multiply(const CMatrix& a, const CMatrix& b);
  // p x this as a point (with the position) and as a direction (3x3 part only).
  CVector3 TransformPoint(const CVector3& p) const;
  CVector3 TransformVector(const CVector3& v) const;

  // position += v, v in world space.
  void Translate(const CVector3& v);
  // position += v.x right + v.y front + v.z up: v in the matrix's own frame.
  void PreTranslate(const CVector3& v);
  // this = this x BuildRot(axis, angle): turns axes and position about the world
  // origin.
  void Rotate(const CVector3& axis, float angle);
  // this = m x this
  void PreMultiply(const CMatrix& other);
  // this = BuildRot(axis, angle) x this with the position kept: a turn about an axis
  // given in the matrix's own frame.
  void RotateAroundAxis(const CVector3& axis, float angle);
  // RotateAroundAxis about the local X, Y or Z axis by the negated angle: pitch,
  // roll and yaw of cameras and particle systems.
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);

  // Inverse of a rigid transform (rotation and translation only).
  void FastInverse(const CMatrix& source);
  // General inverse of an affine matrix. A singular 3x3 part leaves this matrix
  // unchanged and gives false.
  bool Inverse(const CMatrix& source);
  // Makes right unit length, then front and up orthogonal to the rows before them
  // and unit length. Position and w column are untouched.
  void Orthonormalize();
  // Turns a Y-up joint matrix into the game's Z-up frame: negates the right row and
  // swaps front and up (x, y, z parts only).
  void YUpToZUp();

  // Projection matrices of the row-vector convention. tx and ty are the horizontal
  // and vertical extents at unit distance, n and f the near and far distances.
  void Perspective(float tx, float ty, float n, float f);
  // w and h are the half extents of the view; [3][3] stays 0.
  void Orthographic(float w, float h, float n, float f);

  // Decomposes the rotation into three angles in radians; for ToEulerXYZ the third
  // is the heading about Z.
  void ToEulerXYZ(float& a, float& b, float& c) const;
  void ToEulerZXY(float& a, float& b, float& c) const;

  // Start-up (the memory library calls it first): fills _Mat_Unit.
  static void InitClass();

  static bool s_ClassInit;
  // Scratch for Rotate, PreMultiply and RotateAroundAxis. One per thread, so the
  // level fix-ups on the worker thread and the main thread never share it.
  static thread_local CMatrix s_TempMat;

 private:
  void SetRow(int row, const CVector3& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
  }
  CVector3 GetRow(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
};

// The identity matrix, valid once CMatrix::InitClass has run.
extern CMatrix _Mat_Unit;
// The identity in the program image, copied into _Mat_Unit at start-up.
extern const CMatrix _Mat_Data;
