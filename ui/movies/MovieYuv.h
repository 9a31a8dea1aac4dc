#pragma once
// The colour arithmetic of the movie display: three 256-entry palettes turn Y, U and V
// bytes into contributions (alpha and intensity bytes, the chroma coefficients carried
// at half scale) that add up to a full-range YUV to RGB conversion with coefficients
// 1.402, 0.3441, 0.7141 and 1.772, each channel clamped to 0..255.

#include <cstdint>

namespace Movra {

struct MovieYuvPalettes {
  // [n][0] alpha, [n][1] intensity.
  uint8_t y[256][2];
  uint8_t u[256][2];
  uint8_t v[256][2];
};

// Built once: with o = n - 128, Y is (255, n); V is (0.701 o + 128, -0.35705 o +
// 85.333336); U is (-0.17205 o + 42.666668, 0.886 o + 128), each rounded to a byte so
// that the constant parts of green add up to 128 (grey stays grey).
const MovieYuvPalettes& MovieYuvPaletteTables();

struct MovieRgb {
  uint8_t r, g, b;
};

// red = Y + 2 (V alpha - 128), green = Y + 2 (U alpha + V intensity - 128),
// blue = Y + 2 (U intensity - 128), clamped.
MovieRgb MovieYuvToRgb(uint8_t y, uint8_t u, uint8_t v);

struct FRAME;

// Writes the frame's picture as opaque 32-bit texels in the GPU's tiled layout (4x4
// texel tiles of 64 bytes: the 16 alpha-red pairs, then the 16 green-blue pairs) into
// `texels`, an image of the frame's size.
void MovieFrameToTiledTexels(const FRAME& frame, uint8_t* texels);

}  // namespace Movra
