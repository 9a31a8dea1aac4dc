#pragma once
// The movie player's 2D types in the host's own byte order: matrices, colour
// transforms and rectangles. The host's matrix and colour-transform slots (30 and 31)
// receive them as their floats in this order. Header only.

// A point (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct VyxMatrix {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float tx = 0.0f;
  float ty = 0.0f;
};
static_assert(sizeof(VyxMatrix) == 6 * sizeof(float));

// Alpha, red, green and blue multipliers, then their additions, on a 0 to 1 scale.
struct VyxCXForm {
  float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(VyxCXForm) == 8 * sizeof(float));

struct VyxRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};
