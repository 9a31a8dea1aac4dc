/*
 * Multiplies matrices and transforms points with plain scalar sums.
 */
#include "core/Matrix4.h"

void MATRIX4_mult(const MATRIX4* a, const MATRIX4* b, MATRIX4* out) {
  MATRIX4 product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      product.m[row][column] = a->m[row][0] * b->m[0][column] + a->m[row][1] * b->m[1][column] +
                               a->m[row][2] * b->m[2][column] + a->m[row][3] * b->m[3][column];
    }
  }
  *out = product;
}

// Only the point is copied first. out must not overlap the matrix, because out->x is stored before
// the y and z sums read m.
void MATRIX4_vect3mult3(const COORD3* v, const MATRIX4* m, COORD3* out) {
  const COORD3 p = *v;
  out->x = p.x * m->m[0][0] + p.y * m->m[1][0] + p.z * m->m[2][0] + m->m[3][0];
  out->y = p.x * m->m[0][1] + p.y * m->m[1][1] + p.z * m->m[2][1] + m->m[3][1];
  out->z = p.x * m->m[0][2] + p.y * m->m[1][2] + p.z * m->m[2][2] + m->m[3][2];
}
