/*
 * Builds, combines and inverts 4x4 matrices and runs points through them. The Build methods
 * overwrite the matrix, and the Append, Prepend and Mult methods combine it with another through
 * MultMatrix, differing only in which operand stands on the left. Because points are row vectors,
 * the left operand acts first. Methods that read elements after writing their result work from a
 * local copy, which lets source and destination be the same object.
 */
#include "gfxlib/Transform.h"

namespace ZQGL {

namespace {

// Determinants this close to zero are taken as singular.
constexpr float kSingularDeterminant = 0.00001f;

// Rows of the rotation of a unit quaternion (x, y, z, w), row-vector convention.
void QuaternionToRotation(float x, float y, float z, float w, MATRIX4& m) {
  // The quaternion is not normalised here, and another length gives a matrix that is no rotation.
  // A quarter turn about z (z = w = 0.7071) gives m[0][0] = 0, m[0][1] = 1 and m[1][0] = -1, so
  // (1, 0, 0) goes to (0, 1, 0).
  m.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  m.m[0][1] = 2.0f * x * y + 2.0f * w * z;
  m.m[0][2] = 2.0f * x * z - 2.0f * w * y;
  m.m[1][0] = 2.0f * x * y - 2.0f * w * z;
  m.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  m.m[1][2] = 2.0f * y * z + 2.0f * w * x;
  m.m[2][0] = 2.0f * x * z + 2.0f * w * y;
  m.m[2][1] = 2.0f * y * z - 2.0f * w * x;
  m.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
  // The fourth row is left unwritten; the caller must fill it or not read it.
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
}

MATRIX4 ScaleMatrix(float x, float y, float z, float w) {
  return MATRIX4{{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, w}}};
}

MATRIX4 TranslateMatrix(float x, float y, float z) {
  return MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

}  // namespace

// The in-place products below pass mMatrix as both input and output, so whatever does the
// multiplication has to allow that.
void MultMatrix(const MATRIX4& a, const MATRIX4& b, MATRIX4& out) { MATRIX4_mult(&a, &b, &out); }

void Transform::BuildIdentity() { mMatrix = ScaleMatrix(1, 1, 1, 1); }

void Transform::BuildScale(float x, float y, float z, float w) { mMatrix = ScaleMatrix(x, y, z, w); }

void Transform::BuildTranslate(float x, float y, float z) { mMatrix = TranslateMatrix(x, y, z); }

void Transform::BuildMatrix(const MATRIX4& matrix) { mMatrix = matrix; }

void Transform::BuildRotTrans(const MATRIX3& r, const COORD4& t) {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) mMatrix.m[row][column] = r.m[row][column];
    mMatrix.m[row][3] = 0.0f;
  }
  mMatrix.m[3][0] = t.x;
  mMatrix.m[3][1] = t.y;
  mMatrix.m[3][2] = t.z;
  // Takes t.w as given: an ordinary rigid transform needs t.w = 1 here.
  mMatrix.m[3][3] = t.w;
}

void Transform::BuildQuatTrans(const COORD4& q, const COORD4& t) {
  MATRIX4 rotation;
  QuaternionToRotation(q.x, q.y, q.z, q.w, rotation);
  MATRIX3 r;
  // Copies just the upper 3x3, as the fourth row of the local matrix was never set.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) r.m[row][column] = rotation.m[row][column];
  }
  BuildRotTrans(r, t);
}

void Transform::BuildQT(float qx, float qy, float qz, float qw, float tx, float ty, float tz) {
  // Writes straight into mMatrix; the lines below complete the fourth row.
  QuaternionToRotation(qx, qy, qz, qw, mMatrix);
  mMatrix.m[3][0] = tx;
  mMatrix.m[3][1] = ty;
  mMatrix.m[3][2] = tz;
  mMatrix.m[3][3] = 1.0f;
}

// With this = scale by 2 and b = translate x by 3, x = 1 becomes 1 x 2 + 3 = 5. PreMult with the
// same operands translates first and gives (1 + 3) x 2 = 8.
void Transform::PostMult(const Transform& b) { MultMatrix(mMatrix, b.mMatrix, mMatrix); }

void Transform::PostMult(const Transform& b, Transform& out) const { MultMatrix(mMatrix, b.mMatrix, out.mMatrix); }

void Transform::PreMult(const Transform& b) { MultMatrix(b.mMatrix, mMatrix, mMatrix); }

// Scales what the matrix already produces, translation included: a translation of (3, 0, 0)
// followed by a scale of 2 becomes (6, 0, 0).
void Transform::AppendScale(float x, float y, float z, float w) {
  MultMatrix(mMatrix, ScaleMatrix(x, y, z, w), mMatrix);
}

// With a last column of 0, 0, 0, 1 this simply adds (x, y, z) to the last row, unaffected by the
// rotation already there.
void Transform::AppendTranslate(float x, float y, float z) { MultMatrix(mMatrix, TranslateMatrix(x, y, z), mMatrix); }

void Transform::AppendMatrix(const MATRIX4& matrix) { MultMatrix(mMatrix, matrix, mMatrix); }

void Transform::PrependMatrix(const MATRIX4& matrix) { MultMatrix(matrix, mMatrix, mMatrix); }

bool Transform::Invert(const Transform& source, Transform& destination) {
  const float* a = &source.mMatrix.m[0][0];
  // Cofactors of the transposed layout give the adjugate directly (inv[i] is the
  // cofactor of element (i % 4, i / 4)).
  float inv[16];
  // Element a[i] is row i / 4, column i % 4. For the diagonal 2, 2, 2, 1 this cofactor is 2 x 2 x
  // 1 = 4, the determinant 2 x 4 = 8, and the final element 4 / 8 = 0.5.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

  // Expansion along the first row.
  const float determinant = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The bound is absolute, so small scales count as singular too: a uniform 0.02 has determinant
  // 0.000008 and is refused, 0.03 has 0.000027 and passes.
  if (determinant > -kSingularDeterminant && determinant < kSingularDeterminant) return false;
  const float scale = 1.0f / determinant;
  float* out = &destination.mMatrix.m[0][0];
  // Destination is first written here, after all reads of source, which is why the two may be one
  // object and why a refusal leaves it unchanged.
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * scale;
  return true;
}

void Transform::Inverse() {
  const Transform copy = *this;
  // The result is dropped; a caller that must know whether the inversion worked should use Invert.
  Invert(copy, *this);
}

void Transform::Transpose(const Transform& source, Transform& destination) {
  // Without the copy, transposing in place would read elements already overwritten.
  const MATRIX4 copy = source.mMatrix;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) destination.mMatrix.m[row][column] = copy.m[column][row];
  }
}

// Much cheaper than Invert, since the inverse of an orthonormal 3x3 is its transpose. Scale or
// shear in the matrix gives a wrong result with no sign of failure.
void Transform::OrthoInverse() {
  const MATRIX4 old = mMatrix;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) mMatrix.m[row][column] = old.m[column][row];
  }
  // The old translation taken back through the transposed rotation.
  for (int i = 0; i < 3; ++i) {
    // Each component is minus the dot product of the old translation with old row i. With rows (0,
    // 1, 0), (-1, 0, 0), (0, 0, 1) and translation (5, 0, 0) the result is (0, 5, 0).
    mMatrix.m[3][i] = -(old.m[3][0] * old.m[i][0] + old.m[3][1] * old.m[i][1] + old.m[3][2] * old.m[i][2]);
  }
}

// Ignores the resulting w, so a projection needs the COORD4 form and a division by the caller.
void Transform::TransformPoint(const COORD3& in, COORD3& out) const { MATRIX4_vect3mult3(&in, &mMatrix, &out); }

void Transform::TransformPoint(const COORD4& in, COORD4& out) const {
  // The copy lets in and out be the same object. Input w weights the last row: 1 moves a point by
  // the translation, 0 leaves a direction untranslated.
  const COORD4 p = in;
  const MATRIX4& m = mMatrix;
  out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
  out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
  out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
  out.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
}

}  // namespace ZQGL
