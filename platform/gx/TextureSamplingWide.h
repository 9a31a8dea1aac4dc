#pragma once
// Bilinear sampling eight points at a time with the host's AVX2 instructions, for the
// texture unit's two commonest cases: one filtered level repeating over power-of-two
// sides (model textures), and one clamped on both axes over any sides (screens copied
// into textures, which every full-screen pass samples). The steps are
// TextureMap::SampleRow's four-point SSE2 forms, lane for lane, so every point gets
// the same bits as it does there (and as Sample gives it alone).

#include <cstdint>

#include "platform/gx/Color8.h"
#include "platform/gx/TextureFormats.h"

namespace kestrel::gx {

// A decoded level whose sides are powers of two, both axes repeating.
struct RepeatingLevel {
  const Texel* texels;  // width x height, rows top to bottom
  uint32_t width;
  uint32_t height;
};

// Samples points (s[i], t[i]) of `level` eight at a time, from the first on, into
// out[i], and returns how many it sampled: a multiple of eight, stopping before the
// first eight whose coordinates are not all inside the fixed-point limits (and before
// the last `count` mod 8 points). Call only where HostHasAvx2() (HostSimd.h).
uint32_t SampleRepeatingEights(const RepeatingLevel& level, const float* s, const float* t, uint32_t count,
                               Color8* out);

// A decoded level of any sides (1 to kMaxTextureSide), clamped on both axes.
struct ClampedLevel {
  const Texel* texels;  // width x height, rows top to bottom
  uint32_t width;
  uint32_t height;
};

// SampleRepeatingEights for a clamped level: the same contract, the positions worked
// out in double as the four-point form works them out for a side of any length.
uint32_t SampleClampedEights(const ClampedLevel& level, const float* s, const float* t, uint32_t count,
                             Color8* out);

}  // namespace kestrel::gx
