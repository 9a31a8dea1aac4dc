#pragma once
// Texture formats of the GPU: their tiled, big-endian layouts in console memory and
// their decoding to RGBA8. Part of the texture unit (TextureUnit.h samples what this
// decodes). GX.md in this folder lists the behaviour decided here.
//
// Every format is stored as tiles, left to right then top to bottom; a level that is
// not a whole number of tiles wide or high still takes whole tiles (the pixels past
// its edge are padding). Inside a tile, rows run top to bottom.

#include <cstddef>
#include <cstdint>

namespace kestrel::gx {

// Texture formats, numbered as the GPU numbers them.
enum class TextureFormat : uint8_t {
  I4 = 0,       // 4-bit intensity, 8x8 tiles
  I8 = 1,       // 8-bit intensity, 8x4 tiles
  IA4 = 2,      // 4-bit alpha (high nibble), 4-bit intensity, 8x4 tiles
  IA8 = 3,      // 8-bit alpha (first byte), 8-bit intensity, 4x4 tiles
  RGB565 = 4,   // 4x4 tiles
  RGB5A3 = 5,   // RGB555 when the top bit is set, else ARGB3444; 4x4 tiles
  RGBA8 = 6,    // 4x4 tiles of 64 bytes: the 16 (A, R) pairs, then the 16 (G, B) pairs
  C4 = 8,       // 4-bit palette indices, 8x8 tiles
  C8 = 9,       // 8-bit palette indices, 8x4 tiles
  C14X2 = 10,   // 14-bit palette indices in 16 bits (top two ignored), 4x4 tiles
  CMPR = 14,    // 8x8 tiles of four 4x4 blocks of 8 bytes (two RGB565 end points, 2-bit indices)
  // Depth images, read by the depth texture step (ZTexture.h) and sampled as colour
  // like the format whose layout they share:
  Z8 = 0x11,     // 8-bit depth in the I8 layout
  Z16 = 0x13,    // 16-bit depth in the IA8 layout, high byte first (the alpha place)
  Z24X8 = 0x16,  // 24-bit depth in the RGBA8 layout: 0xFF, then bits 23-16, 15-8, 7-0 as A, R, G, B
};

// Palette (TLUT) entry formats: 16-bit big-endian entries.
enum class TlutFormat : uint8_t { IA8 = 0, RGB565 = 1, RGB5A3 = 2 };

// A decoded texel, 8 bits a component.
struct Texel {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend bool operator==(const Texel&, const Texel&) = default;
};

// What a refused texture, and an index past its palette, reads as.
inline constexpr Texel kRefusedTexel{0, 0, 0, 255};

// The largest side the GPU takes, and the most levels a chain can have (1024 to 1).
inline constexpr uint32_t kMaxTextureSide = 1024;
inline constexpr uint32_t kMaxTextureLevels = 11;
// The most palette entries a palette can have (the C14X2 index range).
inline constexpr uint32_t kMaxPaletteEntries = 16384;

struct TileShape {
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  uint32_t bytes;   // 32, or 64 for RGBA8
};

// Whether the value names one of the formats above.
bool IsTextureFormat(uint32_t value);
bool IsTlutFormat(uint32_t value);
bool IsPaletteFormat(TextureFormat format);  // C4, C8, C14X2
TileShape TileShapeOf(TextureFormat format);

// Size of mip level `level` of a width x height texture: max(1, side >> level).
uint32_t LevelSide(uint32_t side, uint32_t level);
// Levels from width x height down to 1x1.
uint32_t FullChainLevels(uint32_t width, uint32_t height);
// Bytes of one level of width x height: whole tiles.
uint32_t TextureLevelBytes(TextureFormat format, uint32_t width, uint32_t height);
// Where level `level` starts, counted from level 0. Each level follows the previous
// one; tiles are whole 32-byte units, so every level starts on a 32-byte boundary.
uint32_t TextureLevelOffset(TextureFormat format, uint32_t width, uint32_t height,
                            uint32_t level);
// Bytes of levels 0 to levelCount - 1.
uint32_t TextureChainBytes(TextureFormat format, uint32_t width, uint32_t height,
                           uint32_t levelCount);

// One palette entry (a big-endian 16-bit value already loaded) as RGBA8.
Texel DecodePaletteEntry(TlutFormat format, uint16_t entry);

// A palette already decoded to RGBA8 (for C4, C8, C14X2). An index at or past
// `count` reads as kRefusedTexel.
struct DecodedPalette {
  const Texel* entries = nullptr;
  uint32_t count = 0;
};

// Decodes one tiled level of width x height (1 to kMaxTextureSide each) from
// `source`, which holds TextureLevelBytes(format, width, height) bytes, into `out`:
// width x height texels, row by row. Palette formats read `palette`.
void DecodeTextureLevel(TextureFormat format, const uint8_t* source, uint32_t width,
                        uint32_t height, const DecodedPalette& palette, Texel* out);

}  // namespace kestrel::gx
