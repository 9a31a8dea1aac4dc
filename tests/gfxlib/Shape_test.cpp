// Shapes: sizes, creation, palettes, tiling checked against the texture unit's own
// decoding, copies, and refusal of damaged shape files.

#include "gfxlib/Shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "platform/gx/TextureFormats.h"
#include "tools/writers/ShapeWriter.h"

namespace {

namespace gx = kestrel::gx;
using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::StoreBE32;
using kestrel::tools::ShapeEntry;
using kestrel::tools::WriteShapeFile;

// Shapes that the library creates, clones or tiles belong to the test and have to be freed by it.
// Those returned by SHAPE_fileshape lie inside the file's own bytes and must not be.
class Shape : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }  // the heaps behind the default hooks
};

// A shape in arena memory, freed at the end of the test.
struct Owned {
  void* shape = nullptr;
  // Null is accepted, so the result of a failed call can be held first and asserted on afterwards.
  explicit Owned(void* s) : shape(s) {}
  ~Owned() {
    if (shape) SHAPE_memfree(shape);
  }
  uint8_t* bytes() const { return static_cast<uint8_t*>(shape); }
};

// The mips argument counts the levels after the first, and each level starts on a 32-byte
// boundary. The 4x1 case has its levels at 0, 32 and 64, and the last adds one byte: 65. The last
// level is not padded.
TEST_F(Shape, ImageSizeFollowsLevelsAndLimits) {
  struct Case {
    int width, height, format, mips;
    uint32_t bytes;
  } cases[] = {
      {64, 64, 8, 2, 5376},         // 4096 + 1024 + 256
      {4, 1, 4, 3, 65},             // 2, 1 and 1 bytes, stops after the 1x1 level
      {4, 4, 32, 0, 64},
      {3, 3, 16, 0, 18},
      {2, 2, 15, 5, 32 + 2},         // 8 bytes, then 1x1 at 32: stops there
      {64, 64, 24, 0, 0},           // no 24-bit type
      {0, 5, 8, 0, 0},
      {65537, 1, 8, 0, 0},
      {40000, 40000, 8, 0, 0},      // more than 1,000,000,000 pixels
      {4, 4, 0, 0, 0},              // format 0 has no type
  };
  for (const Case& c : cases)
    EXPECT_EQ(SHAPE_imagesize(c.width, c.height, c.format, c.mips), c.bytes)
        << c.width << "x" << c.height << " format " << c.format << " mips " << c.mips;
}

// Tiled level sizes stay within 32 bits: sizes beyond the library's limits give 0,
// never a wrapped, short size.
TEST_F(Shape, SwizzleSizesAreZeroBeyondTheLimits) {
  EXPECT_EQ(SHAPE_swizzlesize32(4, 4), 64u);
  // Nine pixels need two tiles in each direction, hence four tiles.
  EXPECT_EQ(SHAPE_swizzlesize4(9, 9), 4u * 32u);  // 8x8 tiles of 32 bytes
  for (auto size : {SHAPE_swizzlesize4, SHAPE_swizzlesize8, SHAPE_swizzlesize16, SHAPE_swizzlesize32}) {
    EXPECT_EQ(size(65536, 65536), 0u);  // 2^32 pixels: would wrap
    EXPECT_EQ(size(40000, 40000), 0u);
    EXPECT_EQ(size(65537, 1), 0u);
    EXPECT_EQ(size(0, 8), 0u);
    // 65536 * 15258 is 999,948,288 pixels, and one more row would pass 1,000,000,000. Even at 4
    // bytes a pixel this size still fits into 32 bits.
    EXPECT_GT(size(65536, 15258), 0u);  // the largest within the limits
  }
}

TEST_F(Shape, TypesAndPaletteTypes) {
  // Several depth codes share a type, for example 15, 555, 1555 and 3555. A result of 0 means that
  // no shape can be created with that depth.
  const int formats[][2] = {{4, 24}, {8, 25}, {16, 20}, {565, 20}, {15, 21}, {555, 21},
                            {1555, 21}, {3555, 21}, {32, 22}, {8888, 22}, {24, 0}, {1, 0}};
  for (const auto& f : formats) EXPECT_EQ(SHAPE_type(f[0]), f[1]) << f[0];
  EXPECT_EQ(SHAPE_cluttype(16), 49);
  EXPECT_EQ(SHAPE_cluttype(15), 50);
  EXPECT_EQ(SHAPE_cluttype(32), 51);
  EXPECT_EQ(SHAPE_cluttype(8), 0);
  EXPECT_TRUE(SHAPE_isclut(48));
  EXPECT_FALSE(SHAPE_isclut(35));
  EXPECT_FALSE(SHAPE_isclut(53));
  EXPECT_FALSE(SHAPE_isclut(57));
}

// Every size includes the 16-byte header. A 12x12 C8 image takes 2 by 3 tiles of 8x4 pixels. The
// 8x8 RGBA8 image takes four 64-byte tiles and then one whole tile for each of its 4x4, 2x2 and
// 1x1 levels.
TEST_F(Shape, BlockSizeTiledUsesWholeTilesAndStopsAt1x1) {
  struct Case {
    int type, width, height, mips;
    bool tiled;
    uint32_t bytes;
  } cases[] = {
      {SHAPE_TYPE_RGB565, 2, 2, 0, true, 16 + 32},     // one 4x4 tile
      {SHAPE_TYPE_C8, 12, 12, 0, true, 16 + 2 * 3 * 32},
      {SHAPE_TYPE_RGBA8, 8, 8, 3, true, 16 + 256 + 64 + 64 + 64},
      {SHAPE_TYPE_CMPR, 8, 8, 0, true, 16 + 32},
      {SHAPE_TYPE_RGB565, 2, 2, 0, false, 16 + 8},
      {SHAPE_TYPE_RGBA8, 1, 1, 5, false, 16 + 4},      // no levels past 1x1
      {SHAPE_TYPE_CMPR, 4, 4, 0, false, 16 + 32},      // sides rounded up to 8
      {28, 8, 8, 0, true, 0},                          // 12 bits: no tiles
  };
  for (const Case& c : cases)
    EXPECT_EQ(SHAPE_size(c.type, c.width, c.height, c.mips, c.tiled), c.bytes)
        << "type " << c.type << " " << c.width << "x" << c.height;
}

TEST_F(Shape, CreateBuildsPaletteExtraAndInfoBlocks) {
  struct Case {
    int format, paletteBits;
    int entries;
    uint8_t clutType;
  } cases[] = {{4, 16, 16, 49}, {8, 32, 256, 51}, {8, 15, 256, 50}};
  for (const Case& c : cases) {
    const uint32_t image = SHAPE_imagesize(10, 6, c.format, 1);
    const uint32_t size = SHAPE_createsize(10, 6, c.format, c.paletteBits, 1, 3, 8);
    const uint32_t entryBytes = c.paletteBits == 32 ? 4 : 2;
    // Header and image are rounded up to 32 bytes, then come the palette, the extra bytes with an
    // 8-byte header and the info bytes with a 16-byte one. For format 8 the image is 64 + 15 = 79
    // bytes, so the palette block starts at 96; with 256 entries of 4 bytes the total is 1171.
    EXPECT_EQ(size, ((image + 47) & ~31u) + 16 + c.entries * entryBytes + 3 + 8 + 8 + 16);
    Owned s(SHAPE_create(10, 6, c.format, c.paletteBits, 1, 0x400, 3, 8));
    ASSERT_NE(s.shape, nullptr);
    EXPECT_EQ(s.bytes()[0], SHAPE_type(c.format));
    EXPECT_EQ(SHAPE_depth(s.shape), c.format);
    auto* clut = static_cast<uint8_t*>(SHAPE_clut(s.shape));
    ASSERT_NE(clut, nullptr);
    EXPECT_EQ(clut - s.bytes(), static_cast<ptrdiff_t>((image + 47) & ~31u));
    EXPECT_EQ(clut[0], c.clutType);
    EXPECT_EQ(LoadBE16(clut + 4), c.entries);
    if (c.paletteBits == 32) {
      // Entry 7 of the ramp, alpha first. Palettes with 16-bit entries start out as all ones
      // instead, and the 32-bit load in the other branch covers two of them.
      EXPECT_EQ(LoadBE32(clut + 16 + 4 * 7), 0xFF070707u);  // grey ramp
    } else {
      EXPECT_EQ(LoadBE32(clut + 16), 0xFFFFFFFFu);
    }
    // Every block's stated size lies within what was created.
    uint32_t end = 0;
    // Walks the chain the way a reader of the format would. The top byte of a block's first word
    // is its type, the low 24 bits are the distance to the next block, and 0 ends the chain. The
    // last block has to end exactly at the created size.
    for (uint8_t* b = s.bytes();;) {
      end = static_cast<uint32_t>(b - s.bytes()) + SHAPE_size(b);
      const uint32_t link = LoadBE32(b) & 0xFFFFFF;
      if (link == 0) break;
      b += link;
    }
    EXPECT_EQ(end, size);
  }
  // An unsupported palette depth gives size 0 and an unsupported image depth gives no shape, so
  // callers can tell a failure from either function.
  EXPECT_EQ(SHAPE_createsize(8, 8, 8, 8, 0, 0, 0), 0u);  // 8-bit entries have no palette type
  EXPECT_EQ(SHAPE_create(8, 8, 24, 0, 0, 0, 0, 0), nullptr);
}

// Fills a linear level with a pattern that differs at every byte position.
void Pattern(uint8_t* p, size_t n, uint8_t seed) {
  // i * 7 alone would repeat every 256 bytes. The i / 11 term shifts the pattern, so data read 256
  // bytes off does not match.
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed + i * 7 + i / 11);
}

// Gives the colour a linear pixel should decode to. Format 15 is paired with RGB565 and 16 with
// RGB5A3, as in the case table of the next test, and the two places must agree.
gx::Texel Expected(int format, const uint8_t* p, int x, const gx::Texel* palette) {
  switch (format) {
    case 15: return gx::DecodePaletteEntry(gx::TlutFormat::RGB565, LoadBE16(p));
    case 16: return gx::DecodePaletteEntry(gx::TlutFormat::RGB5A3, LoadBE16(p));
    // Linear 32-bit pixels are stored alpha first, while a Texel takes red, green, blue and then
    // alpha.
    case 32: return gx::Texel{p[1], p[2], p[3], p[0]};
    case 8: return palette[*p];
    // Two pixels share a byte and have the same address, so x picks the half: even x is the high
    // one.
    default: return palette[(x % 2) ? (*p & 15) : (*p >> 4)];
  }
}

TEST_F(Shape, SwizzleMatchesWhatTheTextureUnitDecodes) {
  struct Case {
    int format;
    gx::TextureFormat gpu;
    int width, height, mips;
  } cases[] = {
      {15, gx::TextureFormat::RGB565, 2, 2, 0},   // smaller than a tile
      {8, gx::TextureFormat::C8, 12, 12, 2},
      {32, gx::TextureFormat::RGBA8, 6, 5, 2},
      {16, gx::TextureFormat::RGB5A3, 9, 3, 2},
      {4, gx::TextureFormat::C4, 13, 9, 2},
  };
  std::vector<gx::Texel> palette(256);
  // Red equals the entry number, so a wrong index shows up directly as a wrong texel.
  for (int i = 0; i < 256; ++i) palette[i] = gx::Texel{static_cast<uint8_t>(i), 3, 9, 255};
  const gx::DecodedPalette decoded{palette.data(), 256};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Owned linear(SHAPE_create(c.width, c.height, c.format, 0, c.mips, 0x400, 0, 0));
    ASSERT_NE(linear.shape, nullptr);
    // Pixels begin after the 16-byte header. The size covers all levels with the gaps between
    // them, so the pattern reaches the smallest mip too.
    Pattern(linear.bytes() + 16, SHAPE_imagesize(c.width, c.height, c.format, c.mips), 5);
    Owned tiled(SHAPE_swizzle(linear.shape));
    ASSERT_NE(tiled.shape, nullptr);
    EXPECT_TRUE(LoadBE32(tiled.bytes() + 12) & SHAPE_FLAG_TILED);
    for (int m = 0; m <= c.mips; ++m) {
      const int w = static_cast<int>(gx::LevelSide(c.width, m));
      const int h = static_cast<int>(gx::LevelSide(c.height, m));
      uint8_t* level = SHAPE_getpixeladr(tiled.shape, 0, 0, m);
      // The library's level address is compared with the texture unit's own offset first; decoding
      // from a wrong start would make every later pixel mismatch hard to read.
      ASSERT_EQ(level, tiled.bytes() + 16 + gx::TextureLevelOffset(c.gpu, c.width, c.height, m));
      std::vector<gx::Texel> texels(static_cast<size_t>(w) * h);
      gx::DecodeTextureLevel(c.gpu, level, w, h, decoded, texels.data());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = SHAPE_getpixeladr(linear.shape, x, y, m);
          ASSERT_EQ(texels[static_cast<size_t>(y) * w + x], Expected(c.format, p, x, palette.data()))
              << "level " << m << " pixel " << x << "," << y;
          // The tiled address of a pixel holds the same bytes (the A, R pair for RGBA8).
          const uint8_t* q = SHAPE_getpixeladr(tiled.shape, x, y, m);
          // Just the first byte is compared, and format 4 is left out because its bytes hold two
          // pixels each.
          if (c.format >= 8) {
            EXPECT_EQ(q[0], p[0]);
          }
        }
    }
  }
}

TEST_F(Shape, SwizzleTilesCompressedBlocksAsTheGpuReadsThem) {
  // 12x8 CMPR with one mip: linear rows of 8-byte blocks, sides rounded up to 8.
  const int w = 12, h = 8;
  // Without the header this is 96 bytes: 12x8 is stored as 16x8 in 64 bytes, and the 6x4 mip as
  // 8x8 in 32.
  const uint32_t bytes = SHAPE_size(SHAPE_TYPE_CMPR, w, h, 1, false) - 16;
  ShapeEntry entry;
  entry.type = SHAPE_TYPE_CMPR;
  entry.width = w;
  entry.height = h;
  entry.mips = 1;
  entry.pixels.resize(bytes);
  Pattern(entry.pixels.data(), bytes, 1);
  std::vector<uint8_t> file = WriteShapeFile({entry});
  ASSERT_TRUE(SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), "cmpr.gsh"));
  // Points into the vector, so the file must stay alive and unchanged in size while the shape is
  // used.
  void* linear = SHAPE_fileshape(file.data(), 0);
  Owned tiled(SHAPE_swizzle(linear));
  ASSERT_NE(tiled.shape, nullptr);
  std::vector<gx::Texel> texels(w * h);
  gx::DecodeTextureLevel(gx::TextureFormat::CMPR, SHAPE_getpixeladr(tiled.shape, 0, 0, 0), w, h,
                         {}, texels.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Decode the pixel's block alone as a one-tile texture and compare.
      uint8_t tile[32] = {};
      // A CMPR tile holds four 8-byte blocks of 4x4 pixels. A 4x4 texture reads the first alone,
      // so the remaining 24 bytes can stay zero. Comparing pixel by pixel shows whether each block
      // landed in its place within the tile.
      std::memcpy(tile, SHAPE_getpixeladr(linear, x, y, 0), 8);
      gx::Texel alone[16];
      gx::DecodeTextureLevel(gx::TextureFormat::CMPR, tile, 4, 4, {}, alone);
      ASSERT_EQ(texels[y * w + x], alone[(y % 4) * 4 + x % 4]) << x << "," << y;
    }
  // The first block of a level stays first when tiled, so comparing its 8 bytes checks that the
  // mip starts at the right address.
  EXPECT_EQ(0, std::memcmp(SHAPE_getpixeladr(tiled.shape, 0, 0, 1), SHAPE_getpixeladr(linear, 0, 0, 1), 8));
}

TEST_F(Shape, SwizzleRefusesDepthsWithoutTilesAndCopiesTiledShapes) {
  ShapeEntry entry;
  entry.type = 4;  // 24 bits a pixel: the GPU has no such tiles
  entry.width = entry.height = 4;
  entry.pixels.resize(48);
  std::vector<uint8_t> file = WriteShapeFile({entry});
  ASSERT_TRUE(SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), "rgb.gsh"));
  EXPECT_EQ(SHAPE_swizzle(SHAPE_fileshape(file.data(), 0)), nullptr);

  // The built-in placeholder is already tiled, so tiling it has to give a plain copy. The cast
  // satisfies the parameter type; the test does not write through the pointer.
  void* failed = SHAPE_fileshape(const_cast<uint8_t*>(failed_shape), 0);
  Owned copy(SHAPE_swizzle(failed));
  ASSERT_NE(copy.shape, nullptr);
  // The header and 64x64 pixels of 4 bytes; the name check that follows shows that the attached
  // blocks came along as well.
  EXPECT_EQ(0, std::memcmp(copy.shape, failed, 16 + 64 * 64 * 4));
  EXPECT_STREQ(SHAPE_longname(copy.shape), "failed");
}

TEST_F(Shape, CloneKeepsBlocksAndAlignsPalette) {
  ShapeEntry entry;
  entry.type = SHAPE_TYPE_C4;
  entry.width = 5;
  entry.height = 3;
  // Rows take whole bytes: five 4-bit pixels need 3 bytes, and three rows make 9.
  entry.pixels.resize(9);
  Pattern(entry.pixels.data(), 9, 2);
  entry.paletteType = 49;
  entry.paletteEntries = 16;
  entry.palette.assign(32, 0xAB);
  entry.longName = "button_back";
  entry.hotSpots = {{3, -4}, {7, 8}};
  entry.extra = {1, 2, 3};
  std::vector<uint8_t> file = WriteShapeFile({entry});
  ASSERT_TRUE(SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), "button.gsh"));
  void* source = SHAPE_fileshape(file.data(), 0);
  Owned copy(SHAPE_clone(source));
  ASSERT_NE(copy.shape, nullptr);
  EXPECT_EQ(0, std::memcmp(copy.bytes() + 16, entry.pixels.data(), 9));
  auto* clut = static_cast<uint8_t*>(SHAPE_clut(copy.shape));
  ASSERT_NE(clut, nullptr);
  // It is the entries, 16 bytes into the palette block, that must sit on a multiple of 32 and not
  // the block itself.
  EXPECT_EQ((clut + 16 - copy.bytes()) % 32, 0);
  EXPECT_EQ(clut[16], 0xAB);
  EXPECT_STREQ(SHAPE_longname(copy.shape), "button_back");
  int32_t count = 0;
  const uint8_t* spots = SHAPE_hotspots(copy.shape, &count);
  ASSERT_EQ(count, 2);
  // Each spot is two big-endian 32-bit numbers, so offset 4 holds the first spot's second value
  // and offset 8 the second spot's first. The cast brings back the sign of -4.
  EXPECT_EQ(static_cast<int32_t>(LoadBE32(spots + 4)), -4);
  EXPECT_EQ(LoadBE32(spots + 8), 7u);
}

TEST_F(Shape, CloneBoundsInfoTextToItsBlock) {
  // A 21-byte info block (5 bytes after the header) followed by... nothing to spare:
  // the text must end inside the block.
  Owned s(SHAPE_create(4, 4, 32, 0, 0, 0x400, 0, 5));
  ASSERT_NE(s.shape, nullptr);
  Owned copy(SHAPE_clone(s.shape));
  ASSERT_NE(copy.shape, nullptr);
  // The info block is the last one, so it is found by stepping back its 16 + 5 bytes from the end.
  // Five bytes hold exactly four letters and the terminator; longer text would run out of the
  // block.
  uint8_t* info = copy.bytes() + SHAPE_clonesize(copy.shape) - 21;
  EXPECT_EQ(info[0], SHAPE_BLOCK_INFO);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info + 16)), "ZQGL");
}

TEST_F(Shape, NameAndPlaceholder) {
  // Room for four characters and a terminator. The filler makes sure that a call that wrote
  // nothing would fail the comparison.
  char name[5] = "xxxx";
  SHAPE_name(failed_shape, 0, name);
  EXPECT_STREQ(name, "fail");
  SHAPE_name(failed_shape, 1, name);  // index equal to the count
  EXPECT_EQ(name[0], 0);
  EXPECT_TRUE(SHAPE_checkfile(failed_shape, failed_shape_size, "failed_shape"));
  void* shape = SHAPE_fileshape(const_cast<uint8_t*>(failed_shape), 0);
  // With the shape at 48 its pixels, 16 bytes further on, start at 64, a multiple of 32.
  EXPECT_EQ(static_cast<uint8_t*>(shape) - failed_shape, 48);
  EXPECT_EQ(SHAPE_depth(shape), 32);
  std::vector<gx::Texel> texels(64 * 64);
  gx::DecodeTextureLevel(gx::TextureFormat::RGBA8, static_cast<uint8_t*>(shape) + 16, 64, 64, {},
                         texels.data());
  EXPECT_EQ(texels[0], (gx::Texel{255, 0, 255, 255}));
  EXPECT_EQ(texels[8], (gx::Texel{0, 0, 0, 255}));
}

TEST_F(Shape, DamagedFilesAreRefused) {
  ShapeEntry entry;
  entry.type = SHAPE_TYPE_RGBA8;
  entry.width = entry.height = 2;
  entry.pixels.resize(16);
  entry.longName = "tile";
  entry.hotSpots = {{1, 1}};
  // The undamaged file must pass first, otherwise the refusals below would prove nothing.
  const std::vector<uint8_t> good = WriteShapeFile({entry});
  ASSERT_TRUE(SHAPE_checkfile(good.data(), static_cast<uint32_t>(good.size()), "good.gsh"));
  // The damage functions write to fixed places: the count at 8 and the first shape's offset at 20
  // of the file, and in the shape the type at 0, the low byte of the width at 5 and the tiled flag
  // at 12. Changing the entry above moves these offsets.
  const uint32_t shape = 48;
  const uint32_t name = shape + 32;      // image 16 + 16, then the long name
  const uint32_t spots = name + 16;      // 9 bytes, next 16-byte boundary
  // Each case spoils one property and leaves the rest valid. Setting the width to 4, for instance,
  // asks for 4 * 2 * 4 = 32 bytes of pixels where the block holds 16, and a link of 0xFFFFF0 is
  // -16 when read as a signed 24-bit number.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"header cut", [](auto& f) { f.resize(10); }},
      {"count past the file", [](auto& f) { StoreBE32(f.data() + 8, 0x10000000); }},
      {"offset past the file", [](auto& f) { StoreBE32(f.data() + 20, 0x7FFFFFF0); }},
      {"offset inside the directory", [](auto& f) { StoreBE32(f.data() + 20, 8); }},
      {"pixels cut", [](auto& f) { f.resize(shape + 20); }},
      {"link past the file", [](auto& f) { StoreBE32(f.data() + shape, 0x16000000 | 0x7FFF00); }},
      {"link backwards", [](auto& f) { StoreBE32(f.data() + name, 0x70FFFFF0); }},
      {"image larger than its block", [](auto& f) { f[shape + 5] = 4; }},
      {"width zero", [](auto& f) { f[shape + 5] = 0; }},
      {"unknown image type", [](auto& f) { f[shape] = 7; }},
      {"tiled 12-bit image", [](auto& f) { f[shape] = 28; f[shape + 12] = 0x20; }},
      {"name without end", [=](auto& f) { std::memset(f.data() + name + 4, 'x', 12); }},
      {"hot spots past the file", [=](auto& f) { StoreBE32(f.data() + spots + 4, 0x20000000); }},
      {"not lzb", [](auto& f) { f[shape] = 0x80 | SHAPE_TYPE_RGBA8; }},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy, so damage does not add up.
    std::vector<uint8_t> file = good;
    c.damage(file);
    EXPECT_FALSE(SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), "bad.gsh")) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(Shape, PackSourceBuildsAFileTheLibraryAccepts) {
  const std::string source =
      "# a 4x4 C8 sprite\n"
      "shape spr1 25 4 4\n"
      "fill 16 0x03\n"
      "palette 49 256\n"
      "longname menu sprite\n"
      "hotspot 2 -1\n";
  std::vector<ShapeEntry> shapes;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseShapeSource(source, shapes, error)) << error;
  // 256 entries of 2 bytes, matching the count in the palette directive; a palette of another
  // length would not fit the header.
  shapes[0].palette.assign(512, 0x11);
  std::vector<uint8_t> file = WriteShapeFile(shapes);
  ASSERT_TRUE(SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), "sprite.gsh"));
  void* shape = SHAPE_fileshape(file.data(), 0);
  EXPECT_STREQ(SHAPE_longname(shape), "menu sprite");
  // The last of the 16 pixels, so the fill has to have covered the whole image.
  EXPECT_EQ(*SHAPE_getpixeladr(shape, 3, 3, 0), 3);
  // The error names the source line, counted from 1.
  EXPECT_FALSE(kestrel::tools::ParseShapeSource("fill 3 1\n", shapes, error));
  EXPECT_EQ(error, "line 1: directive before the first shape");
}

}  // namespace

namespace {

// Every shape a damaged file still passes the check with must be safe to walk, copy
// and tile: the file sits in a block of exactly its size, so a read past it is reported.
void UseAcceptedFile(std::vector<uint8_t>& file) {
  if (!SHAPE_checkfile(file.data(), static_cast<uint32_t>(file.size()), "damaged.gsh")) return;
  // The count and the shapes may be read only once the check has passed; a refused file has
  // already left the function.
  const uint32_t count = LoadBE32(file.data() + 8);
  for (uint32_t i = 0; i < count; ++i) {
    void* shape = SHAPE_fileshape(file.data(), static_cast<int>(i));
    // The results are dropped on purpose: these calls matter for the memory they read while
    // following the block chain.
    SHAPE_clut(shape);
    SHAPE_hotspots(shape);
    SHAPE_longname(shape);
    SHAPE_getpixeladr(shape, 0, 0, 0);
    // Null is a valid answer from both calls, since a changed type may be one that cannot be
    // tiled. Copies are destroyed at once, as this runs for every changed byte.
    if (void* copy = SHAPE_clone(shape)) SHAPE_destroy(copy);
    if (void* tiled = SHAPE_swizzle(shape)) SHAPE_destroy(tiled);
  }
}

// The first shape is linear and carries a mip, a palette, a name, a hot spot and extra bytes; the
// second is tiled and bare. Between them the changes reach each of these blocks and both pixel
// layouts.
TEST_F(Shape, EveryTruncationAndByteChangeIsRefusedOrSafe) {
  ShapeEntry a;
  a.type = SHAPE_TYPE_C8;
  a.width = 5;
  a.height = 3;
  a.mips = 1;
  a.pixels.resize(SHAPE_imagesize(5, 3, 8, 1), 9);
  a.paletteType = 49;
  a.paletteEntries = 4;
  a.palette.assign(8, 0x42);
  a.longName = "a";
  a.hotSpots = {{1, 2}};
  a.extra = {7};
  ShapeEntry b;
  b.type = SHAPE_TYPE_RGBA8;
  b.width = b.height = 4;
  b.tiled = true;
  b.pixels.resize(64, 1);
  const std::vector<uint8_t> good = WriteShapeFile({a, b});
  // Every shorter length must be refused, from the empty file up to one missing a single byte.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_FALSE(SHAPE_checkfile(cut.data(), static_cast<uint32_t>(n), "cut.gsh")) << n;
  }
  // A changed byte need not be refused, since a different pixel is still a valid file, so accepted
  // files are put to use instead. The four values are the lowest and highest byte and the two on
  // either side of the sign bit.
  for (size_t at = 0; at < good.size(); ++at)
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      std::vector<uint8_t> file = good;
      file[at] = value;
      UseAcceptedFile(file);
    }
}

}  // namespace
