#pragma once
// The texture unit: a texture object (where a texture lies in console memory and how
// to sample it) is loaded into a texture map, which decodes the levels it can reach
// to RGBA8; the map then gives a filtered texel for a texture coordinate and a level
// of detail. TEV and the rasteriser call it; it reads console memory and nothing
// else. GX.md in this folder records the precision model and every behaviour decided
// here.
//
// Threads: a texture map belongs to whoever draws with it (the command processor's
// thread); its calls are not locked. Refusal reports may come from any thread.

#include <cstdint>
#include <vector>

#include "platform/gx/Color8.h"
#include "platform/gx/TextureFormats.h"

namespace kestrel::gx {

// Per-axis coordinate wrapping, numbered as the GPU numbers it.
enum class WrapMode : uint8_t { Clamp = 0, Repeat = 1, Mirror = 2 };

// Filters, numbered as the GPU numbers them. The magnification filter is Near or
// Linear; the minification filter may add a choice between mip levels.
enum class TextureFilter : uint8_t {
  Near = 0,
  Linear = 1,
  NearMipNear = 2,
  LinearMipNear = 3,
  NearMipLinear = 4,
  LinearMipLinear = 5,
};

// What the GPU needs to know about a texture: its memory, its shape and how it is
// sampled. Addresses are console addresses (arena or program image).
struct TextureObject {
  uint32_t imageAddress = 0;  // level 0; further levels follow it (TextureLevelOffset)
  uint16_t width = 0;         // texels, 1 to kMaxTextureSide
  uint16_t height = 0;
  TextureFormat format = TextureFormat::I8;
  bool mipmap = false;  // whether levels past 0 exist in memory
  WrapMode wrapS = WrapMode::Repeat;
  WrapMode wrapT = WrapMode::Repeat;
  TextureFilter minFilter = TextureFilter::Linear;
  TextureFilter magFilter = TextureFilter::Linear;
  float minLod = 0.0f;   // levels
  float maxLod = 0.0f;   // levels
  float lodBias = 0.0f;  // levels, added to the level of detail the rasteriser gives
  // Kept for the GX state but without effect here (see GX.md).
  bool biasClamp = false;
  bool edgeLod = false;
  uint8_t maxAnisotropy = 0;
  // Palette formats only: the palette's entries, 16-bit big-endian each.
  uint32_t paletteAddress = 0;
  TlutFormat paletteFormat = TlutFormat::IA8;
  uint16_t paletteEntries = 0;  // 1 to kMaxPaletteEntries
};

// Level-of-detail and sub-texel positions are fixed point with this many fraction
// bits: a filter weight is an 8-bit fraction.
inline constexpr int kFractionBits = 8;
inline constexpr int32_t kFractionOne = 1 << kFractionBits;
// Fixed-point texel positions saturate at +-2^30: 2^22 texels either side of 0.
inline constexpr int32_t kCoordinateLimit = 1 << 30;

// A level of detail in 1/256 level units, from a float, rounded to nearest and
// saturated (NaN gives 0).
int32_t LodToFixed(float lod);
// A normalised coordinate times a level's side, in 1/256 texel units, rounded down
// and saturated to +-2^30 (NaN gives 0).
int32_t CoordinateToFixed(float coordinate, uint32_t side);
// CoordinateToFixed of (s, width) and (t, height), the same values, worked out together
// (sides of at most kMaxTextureSide).
void CoordinatesToFixed(float s, float t, uint32_t width, uint32_t height, int32_t out[2]);
// Applies a wrap mode to a texel index of an axis `side` texels long.
int32_t WrapTexelIndex(WrapMode mode, int32_t index, int32_t side);

class TextureMap {
 public:
  // Decodes the levels that the object's filters and LOD range can reach. False, after
  // a report (once per texture and reason), when the object is refused: a bad format,
  // size, mode or palette, or memory outside the arena and the program image or
  // running past the end of the bank or image it starts in. A refused or never
  // loaded map samples kRefusedTexel.
  bool Load(const TextureObject& object);
  void Clear();

  bool IsLoaded() const { return m_levelCount != 0; }
  uint32_t LevelCount() const { return m_levelCount; }
  uint32_t LevelWidth(uint32_t level) const { return m_levels[level].width; }
  uint32_t LevelHeight(uint32_t level) const { return m_levels[level].height; }
  // The decoded texel at (x, y) of a loaded level, inside its bounds.
  Texel Fetch(uint32_t level, uint32_t x, uint32_t y) const;

  // The filtered texel at normalised coordinates (s, t) (0 to 1 covers the texture
  // once) for a level of detail `lod` (log2 of texels per pixel at level 0, before
  // the bias).
  Texel Sample(float s, float t, float lod) const {
    if (!m_needsLod && m_levelCount != 0) return SampleLevel(0, s, t, m_linearAlways);
    return SampleAnyLevel(s, t, lod);
  }
  // Sample for `count` points (s[i], t[i], lod[i]), as TEV inputs.
  void SampleRow(const float* s, const float* t, const float* lod, uint32_t count, Color8* out) const;
  // Whether Sample's result depends on `lod` at all: not for a map of one level whose
  // two filters are alike inside a level, nor for a refused map. Callers may then
  // pass any level of detail (and skip working it out).
  bool NeedsLod() const { return m_needsLod; }

 private:
  struct Level {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t firstTexel = 0;  // index into m_texels
    // side - 1 for an axis that repeats over a power-of-two side (wrapping is a mask),
    // else -1.
    int32_t repeatMaskS = -1;
    int32_t repeatMaskT = -1;
  };

  Texel SampleLevel(uint32_t level, float s, float t, bool linear) const;
  Texel SampleAnyLevel(float s, float t, float lod) const;

  std::vector<Texel> m_texels;
  std::vector<Texel> m_palette;
  Level m_levels[kMaxTextureLevels];
  uint32_t m_levelCount = 0;
  WrapMode m_wrapS = WrapMode::Repeat;
  WrapMode m_wrapT = WrapMode::Repeat;
  TextureFilter m_minFilter = TextureFilter::Linear;
  TextureFilter m_magFilter = TextureFilter::Linear;
  int32_t m_minLod = 0;  // 1/256 levels, already within [0, last loaded level]
  int32_t m_maxLod = 0;
  int32_t m_lodBias = 0;
  bool m_needsLod = false;
  bool m_linearAlways = false;  // the filter inside the level when !m_needsLod
};

// Tests: forgets the refusals reported, so that each test sees its own reports.
void ForgetReportedTextureRefusals();

}  // namespace kestrel::gx
