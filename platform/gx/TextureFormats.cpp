/*
 * Turns tiled, big-endian texture data into plain rows of Texels, and works out how many bytes
 * each mipmap level takes and where it starts. DecodeTextureLevel chooses how one pixel is read
 * for the format and passes that to DecodeTiles, which walks the tiles and drops the padding; CMPR
 * has its own walk because its colours are shared by 4x4 blocks. Indexed formats look up a palette
 * that must already be decoded, entry by entry, with DecodePaletteEntry. Buffer lengths are not
 * checked here: the source must hold TextureLevelBytes bytes and the output width x height texels.
 */
#include "platform/gx/TextureFormats.h"

#include "platform/arena/ByteSwap.h"

namespace kestrel::gx {
namespace {

// Narrow components widen by repeating their bits, so 0 stays 0 and the largest value
// becomes 255.
constexpr uint8_t Expand3(uint32_t v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
constexpr uint8_t Expand4(uint32_t v) { return static_cast<uint8_t>(v * 0x11); }
// The top bits fill the gap at the bottom: 17 (10001) becomes 10001100, 140.
constexpr uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
constexpr uint8_t Expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Alpha follows the intensity too, so a black texel of an intensity-only format is also fully
// transparent.
Texel Intensity(uint8_t i) { return Texel{i, i, i, i}; }
Texel IntensityAlpha(uint8_t i, uint8_t a) { return Texel{i, i, i, a}; }

// The red shift has no mask, so v must not exceed 16 bits.
Texel FromRGB565(uint32_t v) {
  return Texel{Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31), 255};
}

// The top bit picks the layout: set, three 5-bit colours and opaque; clear, 3 bits of alpha and
// three 4-bit colours. 0x3F00 has it clear, giving red 255, green and blue 0, and alpha 109 from
// the bits 011.
Texel FromRGB5A3(uint32_t v) {
  if (v & 0x8000) return Texel{Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), 255};
  return Texel{Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15), Expand3((v >> 12) & 7)};
}

// Indices come straight from image data and may exceed the palette; those give kRefusedTexel
// instead of a read past the entries.
Texel FromPalette(const DecodedPalette& palette, uint32_t index) {
  return index < palette.count ? palette.entries[index] : kRefusedTexel;
}

uint32_t CeilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// Calls texelAt(tileBase, column, row) for every pixel of the level that lies inside
// width x height, where column and row are the pixel's place inside its tile.
template <typename TexelAt>
void DecodeTiles(const uint8_t* source, uint32_t width, uint32_t height, TileShape tile,
                 Texel* out, TexelAt texelAt) {
  // Partly covered tiles are stored whole, so they count in the stride: a level 12 wide with tiles
  // 8 wide has two across, and columns 4 to 7 of the second are skipped.
  const uint32_t tilesAcross = CeilDiv(width, tile.width);
  const uint32_t tilesDown = CeilDiv(height, tile.height);
  for (uint32_t tileY = 0; tileY < tilesDown; ++tileY) {
    for (uint32_t tileX = 0; tileX < tilesAcross; ++tileX) {
      const uint8_t* base = source + (size_t{tileY} * tilesAcross + tileX) * tile.bytes;
      for (uint32_t row = 0; row < tile.height; ++row) {
        const uint32_t y = tileY * tile.height + row;
        if (y >= height) break;
        for (uint32_t column = 0; column < tile.width; ++column) {
          const uint32_t x = tileX * tile.width + column;
          if (x >= width) break;
          out[size_t{y} * width + x] = texelAt(base, column, row);
        }
      }
    }
  }
}

// The 4-bit value of a tile whose rows are 4 bytes, left pixel in the high nibble.
uint32_t Nibble(const uint8_t* base, uint32_t column, uint32_t row) {
  const uint8_t byte = base[row * 4 + column / 2];
  return (column & 1) ? (byte & 15) : (byte >> 4);
}

// The four colours of one 8-byte CMPR block.
void CmprBlockColours(const uint8_t* block, Texel colours[4]) {
  // The order of the raw 16-bit end points, not of their expanded colours, selects the block's
  // mode. Equal values take the second branch.
  const uint16_t first = LoadBE16(block);
  const uint16_t second = LoadBE16(block + 2);
  const Texel c0 = FromRGB565(first);
  const Texel c1 = FromRGB565(second);
  colours[0] = c0;
  colours[1] = c1;
  if (first > second) {
    // Two colours a third and two thirds of the way, rounded to nearest.
    auto third = [](uint8_t near, uint8_t far) {
      // Adding 1 before dividing by 3 rounds to nearest: end points 255 and 0 give 170 and, with
      // the arguments swapped, 85.
      return static_cast<uint8_t>((2 * near + far + 1) / 3);
    };
    colours[2] = Texel{third(c0.r, c1.r), third(c0.g, c1.g), third(c0.b, c1.b), 255};
    colours[3] = Texel{third(c1.r, c0.r), third(c1.g, c0.g), third(c1.b, c0.b), 255};
  } else {
    auto half = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) / 2); };
    colours[2] = Texel{half(c0.r, c1.r), half(c0.g, c1.g), half(c0.b, c1.b), 255};
    colours[3] = Texel{0, 0, 0, 0};
  }
}

void DecodeCmpr(const uint8_t* source, uint32_t width, uint32_t height, Texel* out) {
  // Tiles of 8x8 pixels hold four 4x4 blocks: top left, top right, bottom left,
  // bottom right. Each block: end points, then one index byte per row, the leftmost
  // pixel in the top two bits.
  const uint32_t tilesAcross = CeilDiv(width, 8);
  const uint32_t tilesDown = CeilDiv(height, 8);
  for (uint32_t tileY = 0; tileY < tilesDown; ++tileY) {
    for (uint32_t tileX = 0; tileX < tilesAcross; ++tileX) {
      const uint8_t* tile = source + (size_t{tileY} * tilesAcross + tileX) * 32;
      for (uint32_t blockIndex = 0; blockIndex < 4; ++blockIndex) {
        const uint8_t* block = tile + blockIndex * 8;
        // Bit 0 of blockIndex moves right and bit 1 moves down.
        const uint32_t left = tileX * 8 + (blockIndex & 1) * 4;
        const uint32_t top = tileY * 8 + (blockIndex >> 1) * 4;
        // Must go on to the next block rather than stop: in a level 4 wide and 8 high, block 1
        // lies outside but block 2 is inside.
        if (left >= width || top >= height) continue;
        Texel colours[4];
        CmprBlockColours(block, colours);
        for (uint32_t row = 0; row < 4 && top + row < height; ++row) {
          const uint8_t indices = block[4 + row];
          for (uint32_t column = 0; column < 4 && left + column < width; ++column) {
            // The index byte 0x1B (00 01 10 11) gives colours 0, 1, 2, 3 from left to right.
            const uint32_t index = (indices >> (6 - 2 * column)) & 3;
            out[size_t{top + row} * width + left + column] = colours[index];
          }
        }
      }
    }
  }
}

}  // namespace

// Takes a raw number so that it can be tested before it becomes a TextureFormat. The accepted
// values have gaps, so a range check would not do.
bool IsTextureFormat(uint32_t value) {
  switch (value) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
    case 8: case 9: case 10: case 14:
    case 0x11: case 0x13: case 0x16:
      return true;
    default:
      return false;
  }
}

bool IsTlutFormat(uint32_t value) { return value <= 2; }

// These are the formats for which DecodeTextureLevel reads its palette; the others ignore it.
bool IsPaletteFormat(TextureFormat format) {
  return format == TextureFormat::C4 || format == TextureFormat::C8 ||
         format == TextureFormat::C14X2;
}

// Shapes are width, height and bytes. The decoders' offsets within a tile depend on them: I4 packs
// 8 x 8 half-byte pixels into 32 bytes, RGBA8 4 x 4 pixels of 4 bytes into 64.
TileShape TileShapeOf(TextureFormat format) {
  switch (format) {
    case TextureFormat::I4:
    case TextureFormat::C4:
    case TextureFormat::CMPR:
      return {8, 8, 32};
    case TextureFormat::I8:
    case TextureFormat::IA4:
    case TextureFormat::C8:
    case TextureFormat::Z8:
      return {8, 4, 32};
    case TextureFormat::RGBA8:
    case TextureFormat::Z24X8:
      return {4, 4, 64};
    case TextureFormat::IA8:
    case TextureFormat::Z16:
    case TextureFormat::RGB565:
    case TextureFormat::RGB5A3:
    case TextureFormat::C14X2:
      return {4, 4, 32};
  }
  // A value outside the enumeration still gets nonzero sides, so CeilDiv never divides by zero.
  return {4, 4, 32};
}

uint32_t LevelSide(uint32_t side, uint32_t level) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, hence the early return.
  if (level >= 32) return 1;
  // Sides halve rounding down but stop at 1: 5 gives 5, 2, 1, 1.
  const uint32_t s = side >> level;
  return s == 0 ? 1 : s;
}

// Counts levels until the longer side reaches 1: 64 x 16 has 7.
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
  uint32_t largest = width > height ? width : height;
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

uint32_t TextureLevelBytes(TextureFormat format, uint32_t width, uint32_t height) {
  const TileShape tile = TileShapeOf(format);
  // A level smaller than a tile still takes a whole one: a 1 x 1 RGBA8 level is 64 bytes.
  return CeilDiv(width, tile.width) * CeilDiv(height, tile.height) * tile.bytes;
}

uint32_t TextureLevelOffset(TextureFormat format, uint32_t width, uint32_t height,
                            uint32_t level) {
  // Levels lie back to back, so the offset is the sum of those before. For a 64 x 64 CMPR texture,
  // level 2 starts at 2048 + 512 = 2560.
  uint32_t offset = 0;
  for (uint32_t i = 0; i < level; ++i)
    offset += TextureLevelBytes(format, LevelSide(width, i), LevelSide(height, i));
  return offset;
}

uint32_t TextureChainBytes(TextureFormat format, uint32_t width, uint32_t height,
                           uint32_t levelCount) {
  // The offset of the level just past the last is the size of the chain.
  return TextureLevelOffset(format, width, height, levelCount);
}

Texel DecodePaletteEntry(TlutFormat format, uint16_t entry) {
  switch (format) {
    case TlutFormat::IA8:
      // Alpha is the high byte: 0x80FF is intensity 255 with alpha 128. IA8 texels below use the
      // same order, alpha byte first.
      return IntensityAlpha(static_cast<uint8_t>(entry & 255), static_cast<uint8_t>(entry >> 8));
    case TlutFormat::RGB565:
      return FromRGB565(entry);
    case TlutFormat::RGB5A3:
      return FromRGB5A3(entry);
  }
  return kRefusedTexel;
}

// A format outside the enumeration leaves out untouched.
void DecodeTextureLevel(TextureFormat format, const uint8_t* source, uint32_t width,
                        uint32_t height, const DecodedPalette& palette, Texel* out) {
  const TileShape tile = TileShapeOf(format);
  switch (format) {
    case TextureFormat::I4:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        return Intensity(Expand4(Nibble(base, c, r)));
      });
      return;
    case TextureFormat::I8:
    case TextureFormat::Z8:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        return Intensity(base[r * 8 + c]);
      });
      return;
    case TextureFormat::IA4:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        const uint8_t byte = base[r * 8 + c];
        // Alpha is the high nibble: 0xF0 is opaque black.
        return IntensityAlpha(Expand4(byte & 15), Expand4(byte >> 4));
      });
      return;
    case TextureFormat::IA8:
    case TextureFormat::Z16:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        const uint8_t* pair = base + (r * 4 + c) * 2;
        return IntensityAlpha(pair[1], pair[0]);
      });
      return;
    case TextureFormat::RGB565:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        return FromRGB565(LoadBE16(base + (r * 4 + c) * 2));
      });
      return;
    case TextureFormat::RGB5A3:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        return FromRGB5A3(LoadBE16(base + (r * 4 + c) * 2));
      });
      return;
    case TextureFormat::RGBA8:
    case TextureFormat::Z24X8:
      DecodeTiles(source, width, height, tile, out, [](const uint8_t* base, uint32_t c, uint32_t r) {
        const uint32_t k = (r * 4 + c) * 2;
        // Each 64-byte tile is split in two: alpha and red pairs in the first 32 bytes, green and
        // blue pairs in the rest. Column 1 of row 2 has k = 18, so alpha is byte 18, red 19, green
        // 50 and blue 51.
        return Texel{base[k + 1], base[32 + k], base[33 + k], base[k]};
      });
      return;
    case TextureFormat::C4:
      DecodeTiles(source, width, height, tile, out, [&palette](const uint8_t* base, uint32_t c, uint32_t r) {
        return FromPalette(palette, Nibble(base, c, r));
      });
      return;
    case TextureFormat::C8:
      DecodeTiles(source, width, height, tile, out, [&palette](const uint8_t* base, uint32_t c, uint32_t r) {
        return FromPalette(palette, base[r * 8 + c]);
      });
      return;
    case TextureFormat::C14X2:
      DecodeTiles(source, width, height, tile, out, [&palette](const uint8_t* base, uint32_t c, uint32_t r) {
        // Only the low 14 bits are the index; without the mask, set upper bits would push it past
        // the palette.
        return FromPalette(palette, LoadBE16(base + (r * 4 + c) * 2) & 0x3FFF);
      });
      return;
    case TextureFormat::CMPR:
      DecodeCmpr(source, width, height, out);
      return;
  }
}

}  // namespace kestrel::gx
