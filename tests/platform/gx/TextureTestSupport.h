#pragma once
// Test helpers for the texture unit: a small encoder that lays a linear image of
// stored values out in the GPU's tiles, the texels those values stand for (worked out
// here, apart from the decoder), and scratch console memory to place them in.

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/gx/TextureFormats.h"
#include "platform/gx/TextureUnit.h"

namespace kestrel::gx {
// Texels in test messages as (r,g,b,a).
void PrintTo(const Texel& texel, std::ostream* os);
}  // namespace kestrel::gx

namespace kestrel::gx::test {

// One stored value per pixel, row by row, as wide as the format stores a pixel:
// 4 bits (I4, C4), 8 bits (I8, Z8, IA4 as alpha << 4 | intensity, C8), 16 bits (IA8
// and Z16 as alpha << 8 | intensity, RGB565, RGB5A3, C14X2) or 32 bits (RGBA8 and
// Z24X8 as A, R, G, B from the top byte down). Not for CMPR.
std::vector<uint8_t> TileImage(TextureFormat format, uint32_t width, uint32_t height,
                               const std::vector<uint32_t>& values);

// A CMPR block as stored: two end points and one index byte per row.
struct CmprBlock {
  uint16_t first;
  uint16_t second;
  uint8_t rows[4];
};
// Blocks of a width x height CMPR image, ceil(width / 4) across and ceil(height / 4)
// down, row by row, laid out in 8x8 tiles.
std::vector<uint8_t> TileCmpr(uint32_t width, uint32_t height, const std::vector<CmprBlock>& blocks);

// The texel a stored value stands for. Palette formats look the value up in
// `palette` (the expected entries).
Texel ExpectedTexel(TextureFormat format, uint32_t value, const std::vector<Texel>& palette = {});
// A palette entry as the texel it stands for.
Texel ExpectedPaletteTexel(TlutFormat format, uint16_t entry);
// The texel at (column, row) of a CMPR block.
Texel ExpectedCmprTexel(const CmprBlock& block, uint32_t column, uint32_t row);

// Copies bytes to scratch console memory (the second bank, which these tests own) at
// a byte offset from its start; returns the console address.
uint32_t PlaceInConsoleMemory(const std::vector<uint8_t>& bytes, uint32_t offset);
// Palette entries, big-endian, placed like PlaceInConsoleMemory.
uint32_t PlacePalette(const std::vector<uint16_t>& entries, uint32_t offset);

// A deterministic sequence of pseudo-random values for test images.
class TestRandom {
 public:
  explicit TestRandom(uint32_t seed) : m_state(seed) {}
  uint32_t Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
  }

 private:
  uint32_t m_state;
};

}  // namespace kestrel::gx::test
