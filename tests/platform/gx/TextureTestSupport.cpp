/*
 * Builds tiled texture data for tests and works out the texels a decoder should read from it.
 * TileImage and TileCmpr turn linear input into zero-padded tile bytes, which PlaceInConsoleMemory
 * copies to scratch memory. Separately, ExpectedTexel and ExpectedCmprTexel compute colours
 * straight from the stored values, so tiling and colour expansion do not depend on each other.
 * Expected palette entries from ExpectedPaletteTexel can serve as the palette that ExpectedTexel
 * looks up.
 */
#include "TextureTestSupport.h"

#include <cstring>

#include "platform/os/OSArena.h"

namespace kestrel::gx {
// GoogleTest finds this through argument-dependent lookup, so it has to stay in Texel's own
// namespace. The int casts matter because an 8-bit component streamed directly would print as a
// character.
void PrintTo(const Texel& t, std::ostream* os) {
  *os << "(" << int(t.r) << "," << int(t.g) << "," << int(t.b) << "," << int(t.a) << ")";
}
}  // namespace kestrel::gx

namespace kestrel::gx::test {
namespace {

struct Tiling {
  uint32_t tileWidth;
  uint32_t tileHeight;
  uint32_t bitsPerPixel;
};

Tiling TilingOf(TextureFormat format) {
  switch (format) {
    case TextureFormat::I4:
    case TextureFormat::C4:
      return {8, 8, 4};
    case TextureFormat::I8:
    case TextureFormat::IA4:
    case TextureFormat::C8:
    case TextureFormat::Z8:
      return {8, 4, 8};
    case TextureFormat::RGBA8:
    case TextureFormat::Z24X8:
      return {4, 4, 32};
    // The 16-bit formats share this case. CMPR would land here too, although its data is blocks
    // rather than pixels, so it goes through TileCmpr instead.
    default:
      return {4, 4, 16};
  }
}

// A narrow component widened to 8 bits by repeating its bit pattern from the top.
uint8_t Widen(uint32_t value, uint32_t bits) {
  // The value must fit in the given bits, or the repeated copies overlap. For 5 bits, 22 (10110)
  // becomes 1011010110 after two rounds; dropping the 2 surplus low bits leaves 10110101, which is
  // 181. Zero stays 0 and the largest value becomes 255.
  uint32_t result = 0;
  int filled = 0;
  while (filled < 8) {
    result = (result << bits) | value;
    filled += static_cast<int>(bits);
  }
  return static_cast<uint8_t>(result >> (filled - 8));
}

uint8_t Field(uint32_t value, uint32_t lowBit, uint32_t bits) {
  return static_cast<uint8_t>((value >> lowBit) & ((1u << bits) - 1));
}

}  // namespace

std::vector<uint8_t> TileImage(TextureFormat format, uint32_t width, uint32_t height,
                               const std::vector<uint32_t>& values) {
  const Tiling t = TilingOf(format);
  const uint32_t tilesAcross = (width + t.tileWidth - 1) / t.tileWidth;
  const uint32_t tilesDown = (height + t.tileHeight - 1) / t.tileHeight;
  const uint32_t tileBytes = t.tileWidth * t.tileHeight * t.bitsPerPixel / 8;
  // Sizes are rounded up to whole tiles, so pixels beyond the image edge stay zero. The 4-bit case
  // also needs the zero fill, because it ORs its nibbles in.
  std::vector<uint8_t> out(size_t{tilesAcross} * tilesDown * tileBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t value = values[size_t{y} * width + x];
      // With 8x4 tiles of 32 bytes and a width of 10, pixel (9, 5) falls in tile 1 * 2 + 1 = 3 at
      // place 1 * 8 + 1 = 9, which is byte 105.
      const uint32_t tile = (y / t.tileHeight) * tilesAcross + x / t.tileWidth;
      const uint32_t place = (y % t.tileHeight) * t.tileWidth + x % t.tileWidth;
      uint8_t* base = out.data() + size_t{tile} * tileBytes;
      switch (t.bitsPerPixel) {
        case 4:
          // The even pixel takes the high nibble. An odd pixel's value must be below 16, or its
          // upper bits would spill into its neighbour.
          base[place / 2] |= static_cast<uint8_t>(place % 2 == 0 ? value << 4 : value);
          break;
        case 8:
          base[place] = static_cast<uint8_t>(value);
          break;
        case 16:
          base[2 * place] = static_cast<uint8_t>(value >> 8);
          base[2 * place + 1] = static_cast<uint8_t>(value);
          break;
        // The 64-byte tile is split into two halves: 32 bytes of A, R pairs, then 32 bytes of G, B
        // pairs. Place 5 therefore uses bytes 10, 11, 42 and 43.
        case 32:
          base[2 * place] = static_cast<uint8_t>(value >> 24);       // A
          base[2 * place + 1] = static_cast<uint8_t>(value >> 16);   // R
          base[32 + 2 * place] = static_cast<uint8_t>(value >> 8);   // G
          base[32 + 2 * place + 1] = static_cast<uint8_t>(value);    // B
          break;
      }
    }
  }
  return out;
}

std::vector<uint8_t> TileCmpr(uint32_t width, uint32_t height, const std::vector<CmprBlock>& blocks) {
  const uint32_t blocksAcross = (width + 3) / 4;
  const uint32_t blocksDown = (height + 3) / 4;
  const uint32_t tilesAcross = (width + 7) / 8;
  const uint32_t tilesDown = (height + 7) / 8;
  std::vector<uint8_t> out(size_t{tilesAcross} * tilesDown * 32, 0);
  for (uint32_t by = 0; by < blocksDown; ++by) {
    for (uint32_t bx = 0; bx < blocksAcross; ++bx) {
      const CmprBlock& block = blocks[size_t{by} * blocksAcross + bx];
      const uint32_t tile = (by / 2) * tilesAcross + bx / 2;
      // Each 32-byte tile holds a 2x2 group of 8-byte blocks, left to right and then down. For a
      // 12-pixel-wide image, block (2, 1) goes to tile 1, slot 2, which is byte 48; the slots to
      // its right have no block and stay zero.
      uint8_t* p = out.data() + size_t{tile} * 32 + ((by % 2) * 2 + bx % 2) * 8;
      p[0] = static_cast<uint8_t>(block.first >> 8);
      p[1] = static_cast<uint8_t>(block.first);
      p[2] = static_cast<uint8_t>(block.second >> 8);
      p[3] = static_cast<uint8_t>(block.second);
      std::memcpy(p + 4, block.rows, 4);
    }
  }
  return out;
}

Texel ExpectedTexel(TextureFormat format, uint32_t value, const std::vector<Texel>& palette) {
  auto grey = [](uint8_t i, uint8_t a) { return Texel{i, i, i, a}; };
  switch (format) {
    case TextureFormat::I4:
      return grey(Widen(value, 4), Widen(value, 4));
    case TextureFormat::I8:
    case TextureFormat::Z8:
      return grey(static_cast<uint8_t>(value), static_cast<uint8_t>(value));
    case TextureFormat::IA4:
      return grey(Widen(Field(value, 0, 4), 4), Widen(Field(value, 4, 4), 4));
    case TextureFormat::IA8:
    case TextureFormat::Z16:
      return grey(Field(value, 0, 8), Field(value, 8, 8));
    case TextureFormat::RGB565:
      return Texel{Widen(Field(value, 11, 5), 5), Widen(Field(value, 5, 6), 6),
                   Widen(Field(value, 0, 5), 5), 255};
    case TextureFormat::RGB5A3:
      // The top bit picks the layout: set means opaque with 5 bits per colour, clear means 3 bits
      // of alpha and 4 per colour. For example, 0x3F00 has alpha 3 and red 15, giving (255, 0, 0,
      // 109).
      if (value & 0x8000)
        return Texel{Widen(Field(value, 10, 5), 5), Widen(Field(value, 5, 5), 5),
                     Widen(Field(value, 0, 5), 5), 255};
      return Texel{Widen(Field(value, 8, 4), 4), Widen(Field(value, 4, 4), 4),
                   Widen(Field(value, 0, 4), 4), Widen(Field(value, 12, 3), 3)};
    case TextureFormat::RGBA8:
    case TextureFormat::Z24X8:
      return Texel{Field(value, 16, 8), Field(value, 8, 8), Field(value, 0, 8), Field(value, 24, 8)};
    case TextureFormat::C4:
    case TextureFormat::C8:
    case TextureFormat::C14X2: {
      // C14X2 keeps its index in the low 14 bits, so the top two are ignored. An index past the
      // end of the palette expects kRefusedTexel, as does every index when no palette is passed.
      const uint32_t index = value & 0x3FFF;
      return index < palette.size() ? palette[index] : kRefusedTexel;
    }
    // A single value cannot describe a CMPR texel, since it depends on the whole block;
    // ExpectedCmprTexel handles those.
    case TextureFormat::CMPR:
      break;
  }
  return Texel{};
}

Texel ExpectedPaletteTexel(TlutFormat format, uint16_t entry) {
  switch (format) {
    case TlutFormat::IA8:
      return ExpectedTexel(TextureFormat::IA8, entry);
    case TlutFormat::RGB565:
      return ExpectedTexel(TextureFormat::RGB565, entry);
    case TlutFormat::RGB5A3:
      return ExpectedTexel(TextureFormat::RGB5A3, entry);
  }
  return Texel{};
}

Texel ExpectedCmprTexel(const CmprBlock& block, uint32_t column, uint32_t row) {
  // The leftmost column sits in the top two bits, so a row byte of 0x1B reads as indices 0, 1, 2,
  // 3. Column and row must both be 0 to 3.
  const uint32_t index = (block.rows[row] >> (2 * (3 - column))) & 3;
  const Texel a = ExpectedTexel(TextureFormat::RGB565, block.first);
  const Texel b = ExpectedTexel(TextureFormat::RGB565, block.second);
  if (index == 0) return a;
  if (index == 1) return b;
  // Between the end points, rounded to nearest (halves up): a third of the way from
  // the near one (four colours) or half way (three colours and transparent).
  auto between = [](uint8_t from, uint8_t to, int parts) {
    // Subtracting as doubles keeps the sign when the colour falls towards the far end point. From
    // 0 to 8 in thirds gives 2.67, which rounds to 3.
    const double exact = from + (static_cast<double>(to) - from) / parts;
    return static_cast<uint8_t>(exact + 0.5);
  };
  // The order of the raw 16-bit end points selects the mode, not their widened colours. Equal end
  // points count as three-colour mode.
  if (block.first > block.second) {
    const Texel& from = index == 2 ? a : b;
    const Texel& to = index == 2 ? b : a;
    return Texel{between(from.r, to.r, 3), between(from.g, to.g, 3), between(from.b, to.b, 3), 255};
  }
  if (index == 2) return Texel{between(a.r, b.r, 2), between(a.g, b.g, 2), between(a.b, b.b, 2), 255};
  return Texel{0, 0, 0, 0};
}

// The arena start is read but not moved, so nothing is reserved: data placed at overlapping
// offsets overwrites what was there. The returned address is the low 32 bits of the pointer.
uint32_t PlaceInConsoleMemory(const std::vector<uint8_t>& bytes, uint32_t offset) {
  auto* target = static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + offset;
  std::memcpy(target, bytes.data(), bytes.size());
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
}

uint32_t PlacePalette(const std::vector<uint16_t>& entries, uint32_t offset) {
  std::vector<uint8_t> bytes;
  for (uint16_t entry : entries) {
    bytes.push_back(static_cast<uint8_t>(entry >> 8));
    bytes.push_back(static_cast<uint8_t>(entry));
  }
  return PlaceInConsoleMemory(bytes, offset);
}

}  // namespace kestrel::gx::test
