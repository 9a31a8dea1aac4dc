#pragma once
// The platform layer's plain matrix structures and routines. Matrices are row-major
// 4x4 floats used with row vectors on the left (p' = p x M), so A x B applies A
// first and the translation is the last row.

struct COORD2 {
  float x, y;
};

struct COORD3 {
  float x, y, z;
};

struct MATRIX4 {
  float m[4][4];  // m[row][column]
};

static_assert(sizeof(COORD2) == 8);
static_assert(sizeof(COORD3) == 12);
static_assert(sizeof(MATRIX4) == 64);

// out = a x b. out may be a or b (the product is formed in a temporary).
void MATRIX4_mult(const MATRIX4* a, const MATRIX4* b, MATRIX4* out);

// out = (v.x, v.y, v.z, 1) x m, the x, y, z of the result (no division by w).
// v and out may be the same.
void MATRIX4_vect3mult3(const COORD3* v, const MATRIX4* m, COORD3* out);
