#pragma once
// The particle scene the procedural particles' benchmark (GxParticles_bench) draws
// and hands, as a vertex file, to its llvmpipe peer (peers/LlvmpipeParticles.cpp), so
// that the two draw the same quads: 100 systems on a 10 x 10 grid in front of the
// camera, each regenerating 150 particles a frame in three trail copies, every quad a
// soft 32 x 32 RGBA8 puff times its vertex colour (doubled, as the particles' stages
// do), blended over what is below by source alpha, no depth test, at 640 x 448.
//
// Plain C++ only: the peer program includes it too.

#include <cmath>
#include <cstdint>

namespace kestrel::bench::particle_scene {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 448;
inline constexpr int kSystems = 100;
inline constexpr int kGridSide = 10;
inline constexpr int kParticlesPerSystem = 150;
inline constexpr int kTrailLength = 6;  // three copies: k = 5, 2.5 and 0
inline constexpr int kTextureSide = 32;
// The projection's near and far distances and vertical half angle (degrees).
inline constexpr float kNear = 0.1f, kFar = 100.0f, kHalfAngleDegrees = 30.0f;

// A system's place in eye space (x right, y up, looking down -z).
inline void SystemPlace(int system, float out[3]) {
  const int column = system % kGridSide, row = system / kGridSide;
  out[0] = (static_cast<float>(column) - 4.5f) * 1.6f;
  out[1] = (static_cast<float>(row) - 4.5f) * 1.1f - 0.5f;
  out[2] = -14.0f;
}

// The puff: white, its alpha falling from the middle to the rim (RGBA, 0 to 255).
inline void Texel(int x, int y, uint8_t out[4]) {
  const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
  const float fall = 1.0f - std::sqrt(dx * dx + dy * dy) / 16.0f;
  out[0] = out[1] = out[2] = 255;
  out[3] = static_cast<uint8_t>(fall > 0.0f ? fall * 255.0f : 0.0f);
}

// The vertex file: a 32-bit vertex count, then per vertex its clip-space position
// (x, y, z, w as 32-bit floats), its colour (RGBA8, red in the top byte) and its
// texture coordinates (two bytes, 0x80 is 1.0) and two bytes of padding; four
// vertices a quad, little-endian.
struct FileVertex {
  float clip[4];
  uint32_t colour;
  uint8_t s, t, padding[2];
};
static_assert(sizeof(FileVertex) == 24);

}  // namespace kestrel::bench::particle_scene
