#pragma once
// The fill scene both the software GPU's benchmark (GxFill_bench) and its llvmpipe peer
// (peers/LlvmpipeFill.cpp) draw, so that the two draw the same pictures: four quads
// covering the whole 640 x 448 screen, one over the other, each modulating its vertex
// colour by three 256 x 256 RGBA8 textures (bilinear, repeating, no mip levels) and
// blended over what is below by its alpha (source alpha, one minus source alpha), with
// no depth test. Every pixel of every quad is shaded: 4 x 640 x 448 a frame.
//
// Plain C++ only: the peer program includes it too.

#include <cstdint>

namespace kestrel::bench::fill_scene {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 448;
inline constexpr int kQuads = 4;
inline constexpr int kTextures = 3;
inline constexpr int kTextureSide = 256;
inline constexpr int64_t kShadedPixelsPerFrame = int64_t{kQuads} * kWidth * kHeight;

// A quad's corner: position on the screen (0 to 1 across, 0 to 1 down), colour (RGBA,
// 0 to 255) and one coordinate per texture (0 to 1 covers it once).
struct Corner {
  float x;
  float y;
  uint8_t rgba[4];
  float st[kTextures][2];
};

// Corner k (0 top left, then clockwise) of quad q.
inline Corner QuadCorner(int q, int k) {
  Corner c{};
  c.x = (k == 1 || k == 2) ? 1.0f : 0.0f;
  c.y = (k == 2 || k == 3) ? 1.0f : 0.0f;
  c.rgba[0] = static_cast<uint8_t>(255 - 40 * q - 30 * k);
  c.rgba[1] = static_cast<uint8_t>(120 + 25 * q + 20 * k);
  c.rgba[2] = static_cast<uint8_t>(90 + 50 * k);
  c.rgba[3] = static_cast<uint8_t>(150 + 20 * q + 10 * k);
  for (int t = 0; t < kTextures; ++t) {
    // Each texture repeats a different number of times, a little over one texel a pixel
    // for the first, shifted per quad.
    const float repeats = 2.0f + 0.75f * static_cast<float>(t) + 0.25f * static_cast<float>(q);
    c.st[t][0] = c.x * repeats * kWidth / kHeight + 0.13f * static_cast<float>(q);
    c.st[t][1] = c.y * repeats + 0.07f * static_cast<float>(t);
  }
  return c;
}

// Texel (x, y) of texture t as RGBA bytes: a checker of colours with gradients, so that
// the filter mixes unlike texels, and an alpha that varies.
inline void Texel(int t, int x, int y, uint8_t rgba[4]) {
  const bool dark = (((x >> (3 + t)) + (y >> (3 + t))) & 1) != 0;
  rgba[0] = static_cast<uint8_t>(dark ? 40 + x / 2 : 220 - y / 4);
  rgba[1] = static_cast<uint8_t>(dark ? 70 + 30 * t : 160 + (x ^ y) % 64);
  rgba[2] = static_cast<uint8_t>((x * 3 + y * 5 + 50 * t) & 0xFF);
  rgba[3] = static_cast<uint8_t>(dark ? 200 : 255 - (y & 31));
}

}  // namespace kestrel::bench::fill_scene
