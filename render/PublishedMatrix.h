#pragma once
// A 4x4 matrix published by name for render methods: row-major, element [row][column]
// at byte 16 row + 4 column, in the byte order of every published variable.

#include "core/BigEndian.h"
#include "core/CMatrix.h"

struct PublishedMatrix {
  kestrel::be_f32 m[4][4];
};
static_assert(sizeof(PublishedMatrix) == 64);

inline void Publish(const CMatrix& source, PublishedMatrix& target) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) target.m[row][column] = source.m[row][column];
}
