// Texture formats: tile sizes and level placement, and each format's decoding from
// bytes laid out by the test's own encoder.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "TextureTestSupport.h"
#include "platform/gx/TextureFormats.h"
#include "platform/gx/TextureUnit.h"

using namespace kestrel::gx;
using namespace kestrel::gx::test;

namespace {

// The largest image built here, 13x9 RGBA8, takes 4 x 3 tiles of 64 bytes, 768 in all, so it stays
// well clear of the palette 1 MiB further on.
constexpr uint32_t kImageOffset = 0;
constexpr uint32_t kPaletteOffset = 1u << 20;

// Nearest filtering, so nothing blends the stored texels. The palette fields keep their defaults:
// for an indexed format the caller has to set them before Load. Width and height are cut to 16
// bits unchecked, which the small sizes used here allow.
TextureObject ObjectAt(uint32_t address, TextureFormat format, uint32_t width, uint32_t height) {
  TextureObject object;
  object.imageAddress = address;
  object.format = format;
  object.width = static_cast<uint16_t>(width);
  object.height = static_cast<uint16_t>(height);
  object.minFilter = TextureFilter::Near;
  object.magFilter = TextureFilter::Near;
  return object;
}

}  // namespace

TEST(TextureLayout, LevelsTakeWholeTilesAndFollowOneAnother) {
  struct Case {
    TextureFormat format;
    uint32_t width, height, levels;
    uint32_t levelBytes;  // level 0
    uint32_t chainBytes;
  };
  // Each level halves both sides, never below 1, and is rounded up to whole tiles on its own. An
  // I4 tile is 8x8 texels in 32 bytes, so 9x8 needs two. CMPR 16x16 with three levels is four
  // tiles (128 bytes), then 8x8 and 4x4 at one tile each. RGBA8 spends 64 bytes on a tile where
  // the other formats listed spend 32.
  const Case cases[] = {
      {TextureFormat::I4, 1, 1, 1, 32, 32},
      {TextureFormat::I4, 9, 8, 1, 64, 64},
      {TextureFormat::CMPR, 4, 4, 1, 32, 32},          // one 8x8 tile
      {TextureFormat::CMPR, 16, 16, 3, 128, 128 + 32 + 32},
      {TextureFormat::I8, 64, 64, 3, 4096, 4096 + 1024 + 256},
      {TextureFormat::C8, 12, 12, 1, 192, 192},        // 2 x 3 tiles of 8x4
      {TextureFormat::IA4, 8, 5, 1, 64, 64},
      {TextureFormat::RGB565, 2, 2, 1, 32, 32},
      {TextureFormat::C14X2, 5, 4, 1, 64, 64},
      {TextureFormat::RGBA8, 4, 4, 1, 64, 64},
      {TextureFormat::RGBA8, 4, 4, 3, 64, 192},        // 4x4, 2x2, 1x1: a whole tile each
      {TextureFormat::RGB5A3, 16, 4, 5, 128, 128 + 64 + 32 + 32 + 32},  // 16x4, 8x2, 4x1, 2x1, 1x1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " " << c.width << "x" << c.height);
    EXPECT_EQ(TextureLevelBytes(c.format, c.width, c.height), c.levelBytes);
    EXPECT_EQ(TextureChainBytes(c.format, c.width, c.height, c.levels), c.chainBytes);
  }
  // The longer side sets the length of a full chain: 16x4 passes through 8x2, 4x1 and 2x1 to 1x1,
  // five levels.
  EXPECT_EQ(FullChainLevels(1024, 1024), 11u);
  EXPECT_EQ(FullChainLevels(16, 4), 5u);
  EXPECT_EQ(FullChainLevels(1, 1), 1u);
  // A level's offset is the sum of the levels before it: 64 bytes for 8x8, then one 32-byte tile
  // each for 4x4 and 2x2, so level 3 starts at 128.
  EXPECT_EQ(TextureLevelOffset(TextureFormat::I8, 8, 8, 1), 64u);
  EXPECT_EQ(TextureLevelOffset(TextureFormat::I8, 8, 8, 3), 128u);
}

// Every format, at a size that leaves tiles partly filled on both axes, decodes to
// the texels its stored values stand for.
TEST(TextureFormats, EachFormatDecodesFromItsTiles) {
  struct Case {
    TextureFormat format;
    // Limits a random value to the bits one texel of the format stores. For C4 and C8 this also
    // keeps the index inside the palette, which has exactly 16 or 256 entries.
    uint32_t valueMask;
    TlutFormat paletteFormat;
    uint32_t paletteEntries;
  };
  const Case cases[] = {
      {TextureFormat::I4, 0xF, TlutFormat::IA8, 0},
      {TextureFormat::I8, 0xFF, TlutFormat::IA8, 0},
      {TextureFormat::IA4, 0xFF, TlutFormat::IA8, 0},
      {TextureFormat::IA8, 0xFFFF, TlutFormat::IA8, 0},
      {TextureFormat::RGB565, 0xFFFF, TlutFormat::IA8, 0},
      {TextureFormat::RGB5A3, 0xFFFF, TlutFormat::IA8, 0},
      {TextureFormat::RGBA8, 0xFFFFFFFF, TlutFormat::IA8, 0},
      {TextureFormat::C4, 0xF, TlutFormat::RGB565, 16},
      {TextureFormat::C8, 0xFF, TlutFormat::RGB5A3, 256},
      {TextureFormat::C14X2, 0xFFFF, TlutFormat::IA8, 300},
      // Depth images sampled as colour read as the layouts they share.
      {TextureFormat::Z8, 0xFF, TlutFormat::IA8, 0},
      {TextureFormat::Z16, 0xFFFF, TlutFormat::IA8, 0},
      {TextureFormat::Z24X8, 0xFFFFFFFF, TlutFormat::IA8, 0},
  };
  // 13x9 leaves the last tile column and row partly empty for 8x8, 8x4 and 4x4 tiles alike; 1x1
  // uses a single texel of a tile.
  const uint32_t sizes[][2] = {{13, 9}, {1, 1}};
  TestRandom random(7);
  for (const Case& c : cases) {
    for (const auto& size : sizes) {
      const uint32_t width = size[0], height = size[1];
      SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " " << width << "x" << height);
      std::vector<uint16_t> entries(c.paletteEntries);
      std::vector<Texel> palette(c.paletteEntries);
      for (uint32_t i = 0; i < c.paletteEntries; ++i) {
        entries[i] = static_cast<uint16_t>(random.Next());
        palette[i] = ExpectedPaletteTexel(c.paletteFormat, entries[i]);
      }
      std::vector<uint32_t> values(width * height);
      for (uint32_t& v : values) {
        // For C14X2 the modulo folds the value into 0 to 299 and the top two bits are put back:
        // 0xC3E8 (50152) leaves 52 and is stored as 0xC034. The decoder has to drop those bits to
        // find entry 52.
        v = random.Next() & c.valueMask;
        // C14X2: an index inside the palette, with the two ignored top bits set at random.
        if (c.format == TextureFormat::C14X2) v = (v & 0xC000) | (v % c.paletteEntries);
      }
      TextureObject object = ObjectAt(PlaceInConsoleMemory(TileImage(c.format, width, height, values), kImageOffset),
                                      c.format, width, height);
      if (c.paletteEntries != 0) {
        object.paletteAddress = PlacePalette(entries, kPaletteOffset);
        object.paletteFormat = c.paletteFormat;
        object.paletteEntries = static_cast<uint16_t>(c.paletteEntries);
      }
      TextureMap map;
      ASSERT_TRUE(map.Load(object));
      ASSERT_EQ(map.LevelCount(), 1u);
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
          ASSERT_EQ(map.Fetch(0, x, y), ExpectedTexel(c.format, values[y * width + x], palette))
              << "at " << x << "," << y;
    }
  }
}

// Single texels worked out by hand: byte order, component order, bit replication.
TEST(TextureFormats, StoredBytesGiveTheseTexels) {
  struct Case {
    TextureFormat format;
    uint8_t first[2];   // bytes 0 and 1 of the tile
    uint8_t second[2];  // bytes 32 and 33 (RGBA8's G, B)
    Texel expected;
  };
  // Short components are widened by repeating their bits. I4 takes the high nibble first, so 0x70
  // gives 7 * 17 = 119. RGB5A3's 0x3A5C has its top bit clear, so it is alpha 3, then A, 5, C: the
  // nibbles give 170, 85 and 204, and alpha is 3 << 5 | 3 << 2 | 3 >> 1 = 109. With the top bit
  // set, as in 0x8421, each component has five bits and alpha is 255.
  const Case cases[] = {
      {TextureFormat::I4, {0x70, 0}, {0, 0}, {119, 119, 119, 119}},
      {TextureFormat::I8, {0x5A, 0}, {0, 0}, {0x5A, 0x5A, 0x5A, 0x5A}},
      {TextureFormat::IA4, {0x3C, 0}, {0, 0}, {204, 204, 204, 51}},
      {TextureFormat::IA8, {0x80, 0xFF}, {0, 0}, {255, 255, 255, 128}},
      {TextureFormat::RGB565, {0xF8, 0x00}, {0, 0}, {255, 0, 0, 255}},
      {TextureFormat::RGB565, {0x07, 0xE0}, {0, 0}, {0, 255, 0, 255}},
      {TextureFormat::RGB565, {0x08, 0x41}, {0, 0}, {8, 8, 8, 255}},
      {TextureFormat::RGB5A3, {0x84, 0x21}, {0, 0}, {8, 8, 8, 255}},        // RGB555
      {TextureFormat::RGB5A3, {0x3A, 0x5C}, {0, 0}, {170, 85, 204, 109}},   // ARGB3444
      {TextureFormat::RGB5A3, {0x00, 0x00}, {0, 0}, {0, 0, 0, 0}},
      {TextureFormat::RGBA8, {0x11, 0x22}, {0x33, 0x44}, {0x22, 0x33, 0x44, 0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format));
    // An RGBA8 tile fills all 64 bytes, alpha-red pairs in the first half and green-blue pairs in
    // the second. For the other formats the tile ends at byte 32, so the second pair lies outside
    // it.
    std::vector<uint8_t> tile(64, 0);
    std::memcpy(tile.data(), c.first, 2);
    std::memcpy(tile.data() + 32, c.second, 2);
    TextureMap map;
    ASSERT_TRUE(map.Load(ObjectAt(PlaceInConsoleMemory(tile, kImageOffset), c.format, 1, 1)));
    EXPECT_EQ(map.Fetch(0, 0, 0), c.expected);
  }
}

// Each index format with each palette format; an index past the palette reads black.
TEST(TextureFormats, PaletteFormatsExpandTheirEntries) {
  struct PaletteCase {
    TlutFormat format;
    uint16_t entry;
    Texel expected;
  };
  // 0x5F00 has its top bit clear, so alpha is the three bits 101: 5 << 5 | 5 << 2 | 5 >> 1 = 182.
  // 0x8400 has it set, and its five-bit red of 1 widens to 8.
  const PaletteCase palettes[] = {
      {TlutFormat::IA8, 0x40C0, {0xC0, 0xC0, 0xC0, 0x40}},
      {TlutFormat::RGB565, 0x001F, {0, 0, 255, 255}},
      {TlutFormat::RGB5A3, 0x8400, {8, 0, 0, 255}},
      {TlutFormat::RGB5A3, 0x5F00, {255, 0, 0, 182}},
  };
  struct IndexCase {
    TextureFormat format;
    uint32_t index;         // where the entry is put, and the value stored
    uint32_t storedIndex;   // as stored (C14X2 with its top bits set)
  };
  const IndexCase indices[] = {
      {TextureFormat::C4, 5, 5},
      {TextureFormat::C8, 200, 200},
      {TextureFormat::C14X2, 9000, 0xC000 | 9000},
  };
  for (const IndexCase& ix : indices) {
    for (const PaletteCase& p : palettes) {
      SCOPED_TRACE(testing::Message() << "format " << int(ix.format) << " palette " << int(p.format));
      // The palette ends right at the entry under test, so index + 1 is the first index outside
      // it. C4 with index 5 gets six entries, and the second texel stores 6, which still fits in
      // four bits.
      std::vector<uint16_t> entries(ix.index + 1, 0);
      entries[ix.index] = p.entry;
      TextureObject object = ObjectAt(
          PlaceInConsoleMemory(TileImage(ix.format, 2, 1, {ix.storedIndex, ix.index + 1}), kImageOffset),
          ix.format, 2, 1);
      object.paletteAddress = PlacePalette(entries, kPaletteOffset);
      object.paletteFormat = p.format;
      object.paletteEntries = static_cast<uint16_t>(entries.size());
      TextureMap map;
      ASSERT_TRUE(map.Load(object));
      EXPECT_EQ(map.Fetch(0, 0, 0), p.expected);
      EXPECT_EQ(map.Fetch(0, 1, 0), kRefusedTexel);  // one past the last entry
    }
  }
}

// CMPR: four-colour blocks when the first end point is greater, three colours and
// transparent otherwise (equal end points included), blocks placed in their tile.
TEST(TextureFormats, CmprDecodesBothModesInTilePlace) {
  // Indices are two bits each, leftmost texel in the top bits, so 0x1B reads 0, 1, 2, 3 across a
  // row. Red 0xF800 is greater than blue 0x001F, which selects four colours: index 2 is two thirds
  // red, (170, 0, 85).
  const CmprBlock fourColours{0xF800, 0x001F, {0x1B, 0x1B, 0x1B, 0x1B}};  // red, blue, 2/3, 1/3
  // The same end points swapped: index 2 becomes the even mix (128, 0, 128) and index 3
  // transparent black.
  const CmprBlock threeColours{0x001F, 0xF800, {0x1B, 0x1B, 0x1B, 0x1B}};
  const CmprBlock equalEnds{0x07E0, 0x07E0, {0xE4, 0xE4, 0xE4, 0xE4}};    // indices 3, 2, 1, 0
  const CmprBlock rows{0xFFFF, 0x0000, {0x00, 0x55, 0xAA, 0xFF}};         // one index per row
  TextureMap map;
  // Blocks are given row by row, top left first, so texel (6, 3) lies in threeColours at column 2.
  ASSERT_TRUE(map.Load(ObjectAt(PlaceInConsoleMemory(TileCmpr(8, 8, {fourColours, threeColours, equalEnds, rows}),
                                                     kImageOffset),
                                TextureFormat::CMPR, 8, 8)));
  struct Case {
    uint32_t x, y;
    Texel expected;
  };
  const Case cases[] = {
      {0, 0, {255, 0, 0, 255}},   {1, 3, {0, 0, 255, 255}},
      {2, 1, {170, 0, 85, 255}},  {3, 2, {85, 0, 170, 255}},
      {4, 0, {0, 0, 255, 255}},   {5, 0, {255, 0, 0, 255}},
      {6, 3, {128, 0, 128, 255}}, {7, 1, {0, 0, 0, 0}},
      {0, 4, {0, 0, 0, 0}},       {1, 4, {0, 255, 0, 255}},  {3, 7, {0, 255, 0, 255}},
      {4, 4, {255, 255, 255, 255}}, {7, 5, {0, 0, 0, 255}},
      {5, 6, {170, 170, 170, 255}}, {6, 7, {85, 85, 85, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(map.Fetch(0, c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
}

TEST(TextureFormats, CmprBlocksOfAPartlyFilledImage) {
  constexpr uint32_t kWidth = 12, kHeight = 20;  // 3 x 5 blocks in 2 x 3 tiles
  TestRandom random(11);
  std::vector<CmprBlock> blocks(3 * 5);
  for (CmprBlock& b : blocks) {
    b.first = static_cast<uint16_t>(random.Next());
    b.second = static_cast<uint16_t>(random.Next());
    for (uint8_t& r : b.rows) r = static_cast<uint8_t>(random.Next());
  }
  std::swap(blocks[4].first, blocks[4].second);  // make sure both modes occur
  blocks[5].second = blocks[5].first;
  TextureMap map;
  ASSERT_TRUE(map.Load(ObjectAt(PlaceInConsoleMemory(TileCmpr(kWidth, kHeight, blocks), kImageOffset),
                                TextureFormat::CMPR, kWidth, kHeight)));
  // The block list runs three to a row whatever the tiles: texel (9, 14) is in block 3 * 3 + 2 =
  // 11, at (1, 2) inside it.
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      ASSERT_EQ(map.Fetch(0, x, y), ExpectedCmprTexel(blocks[(y / 4) * 3 + x / 4], x % 4, y % 4))
          << "at " << x << "," << y;
}
