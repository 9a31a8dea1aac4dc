// Texture sampling: wrap modes, filter weights, mip-level selection, and textures
// that are refused.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "ColorPrinting.h"
#include "TextureTestSupport.h"
#include "WideSimdAllowed.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/gx/TextureUnit.h"

using namespace kestrel;
using namespace kestrel::gx;
using namespace kestrel::gx::test;

namespace {

// The tests here that need an image write it from this one offset on, so each placement overwrites
// the last; an image has to be placed before the Load that reads it.
constexpr uint32_t kSamplingImageOffset = 2u << 20;

// A width x height I8 texture whose texel (x, y) holds value(x, y).
TextureObject IntensityTexture(uint32_t width, uint32_t height,
                               const std::function<uint32_t(uint32_t, uint32_t)>& value) {
  // Row-major order, as TileImage takes it. I8 gives the value to all four components, so a test
  // may compare r alone. Filters, wrap modes and LOD range are left at the object's defaults for
  // the caller to change.
  std::vector<uint32_t> values(width * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) values[y * width + x] = value(x, y);
  TextureObject object;
  object.imageAddress = PlaceInConsoleMemory(TileImage(TextureFormat::I8, width, height, values), kSamplingImageOffset);
  object.format = TextureFormat::I8;
  object.width = static_cast<uint16_t>(width);
  object.height = static_cast<uint16_t>(height);
  return object;
}

}  // namespace

TEST(TextureSampling, WrapIndexFollowsTheMode) {
  struct Case {
    WrapMode mode;
    int32_t index, side, expected;
  };
  // Mirror has a period of twice the side: for side 4 the indices run 0 1 2 3 3 2 1 0, so 7 and 8
  // both give 0 and -2 gives 1. Repeat needs a non-negative remainder, where C++ makes -7 % 3
  // equal to -1 instead of 2. The last index is that of a coordinate saturated at -2^30, with its
  // 8 fraction bits shifted out.
  const Case cases[] = {
      {WrapMode::Clamp, -5, 4, 0},   {WrapMode::Clamp, 9, 4, 3},     {WrapMode::Clamp, 2, 4, 2},
      {WrapMode::Repeat, -1, 4, 3},  {WrapMode::Repeat, 9, 4, 1},    {WrapMode::Repeat, 4, 3, 1},
      {WrapMode::Repeat, -7, 3, 2},  {WrapMode::Mirror, 4, 4, 3},    {WrapMode::Mirror, 7, 4, 0},
      {WrapMode::Mirror, 8, 4, 0},   {WrapMode::Mirror, -1, 4, 0},   {WrapMode::Mirror, -2, 4, 1},
      {WrapMode::Mirror, 5, 3, 0},   {WrapMode::Repeat, -(1 << 22), 1024, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WrapTexelIndex(c.mode, c.index, c.side), c.expected)
        << "mode " << int(c.mode) << " index " << c.index << " side " << c.side;
}

TEST(TextureSampling, CoordinatesBecomeFloorsInFixedPointSaturatedAlikeAloneOrInPairs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float coordinate;
    uint32_t side;
    int32_t fixed;
  };
  // The fixed value is floor(coordinate * side * 256), held within plus and minus 2^30. On side
  // 64, -0.001 is -16.384 and goes down to -17, not towards zero; for the same reason -1e-30 gives
  // -1. Infinities stop at the limits and NaN becomes 0.
  const Case cases[] = {
      {0.0f, 64, 0},           {-0.0f, 64, 0},           {0.5f, 64, 8192},
      {-0.001f, 64, -17},      {0.001f, 64, 16},         {-1.0f, 64, -16384},
      {1e-30f, 1024, 0},       {-1e-30f, 1024, -1},      {4096.0f, 1024, 1 << 30},
      {-4096.0f, 1024, -(1 << 30)}, {4095.999f, 1024, 1073741568}, {-4095.999f, 1024, -1073741568},
      {1e20f, 8, 1 << 30},     {-1e20f, 8, -(1 << 30)},  {inf, 8, 1 << 30},
      {-inf, 8, -(1 << 30)},   {nan, 8, 0},              {3.75f, 1, 960},
  };
  for (const Case& c : cases) EXPECT_EQ(CoordinateToFixed(c.coordinate, c.side), c.fixed) << c.coordinate;
  // Every pairing, so that one axis may be inside the limits and the other not.
  for (const Case& a : cases) {
    for (const Case& b : cases) {
      // 7 is not the expected result of any case, so an element left unwritten shows as a failure.
      int32_t pair[2] = {7, 7};
      CoordinatesToFixed(a.coordinate, b.coordinate, a.side, b.side, pair);
      EXPECT_EQ(pair[0], a.fixed) << a.coordinate << " with " << b.coordinate;
      EXPECT_EQ(pair[1], b.fixed) << b.coordinate << " with " << a.coordinate;
    }
  }
}

TEST(TextureSampling, NearestTexelWrapsEachAxisByItsMode) {
  // Texel values run from 5 to 155 in steps of 10, no two alike, so the value sampled tells which
  // texel was read.
  TextureObject object = IntensityTexture(4, 4, [](uint32_t x, uint32_t y) { return (y * 4 + x) * 10 + 5; });
  object.minFilter = object.magFilter = TextureFilter::Near;
  struct Case {
    WrapMode s, t;
    float sCoord, tCoord;
    uint32_t x, y;
  };
  // The texel is floor(coordinate * 4), then wrapped: 1.125 gives 4, which is 0 repeated and 3
  // mirrored; -0.125 gives -1, which is 3 repeated and 0 mirrored. A coordinate on a boundary
  // belongs to the higher texel: 0.5 gives 2.
  const Case cases[] = {
      {WrapMode::Clamp, WrapMode::Clamp, -0.3f, 1.2f, 0, 3},
      {WrapMode::Clamp, WrapMode::Clamp, 0.5f, 0.5f, 2, 2},
      {WrapMode::Repeat, WrapMode::Repeat, 1.125f, -0.125f, 0, 3},
      {WrapMode::Repeat, WrapMode::Repeat, -3.9f, 2.3f, 0, 1},
      {WrapMode::Mirror, WrapMode::Mirror, 1.125f, -0.125f, 3, 0},
      {WrapMode::Mirror, WrapMode::Mirror, 1.875f, 2.125f, 0, 0},
      {WrapMode::Mirror, WrapMode::Mirror, 1.375f, 0.375f, 2, 1},
      {WrapMode::Clamp, WrapMode::Repeat, 1.5f, 1.375f, 3, 1},
      {WrapMode::Mirror, WrapMode::Clamp, -0.375f, -2.0f, 1, 0},
  };
  for (const Case& c : cases) {
    object.wrapS = c.s;
    object.wrapT = c.t;
    TextureMap map;
    ASSERT_TRUE(map.Load(object));
    const uint8_t expected = static_cast<uint8_t>((c.y * 4 + c.x) * 10 + 5);
    EXPECT_EQ(map.Sample(c.sCoord, c.tCoord, 0.0f), (Texel{expected, expected, expected, expected}))
        << "at " << c.sCoord << "," << c.tCoord << " modes " << int(c.s) << "," << int(c.t);
  }
}

// Bilinear weights are 8-bit fractions of the distance from the texel centres; the
// weighted sum is rounded to nearest.
TEST(TextureSampling, BilinearWeighsTheFourNearestTexels) {
  const uint32_t values[2][2] = {{0, 255}, {100, 200}};  // [y][x]
  // The filters are not set here: the expected blends rely on the object's default magnification
  // filter, the one used at LOD 0, being linear.
  TextureObject object = IntensityTexture(2, 2, [&](uint32_t x, uint32_t y) { return values[y][x]; });
  struct Case {
    WrapMode wrap;
    float s, t;
    uint8_t expected;
  };
  // Texel centres lie half a texel in, so s = 0.4375 is 0.875 texels, less 0.5 = 0.375, fraction
  // 96 of 256; t = 0.6875 likewise gives 224. The top row mixes to 95.6, the bottom to 137.5, and
  // those weighted 32 to 224 make 132.27. At s = 0 the pair is columns -1 and 0, so the wrap mode
  // decides whether 255 comes in.
  const Case cases[] = {
      {WrapMode::Clamp, 0.25f, 0.25f, 0},        // centre of texel (0, 0)
      {WrapMode::Clamp, 0.5f, 0.25f, 128},       // half way: 127.5 rounds up
      {WrapMode::Clamp, 0.375f, 0.25f, 64},      // weight 64/256 on 255: 63.75
      {WrapMode::Clamp, 0.5f, 0.5f, 139},        // mean of all four: 138.75
      {WrapMode::Clamp, 0.4375f, 0.6875f, 132},  // fx 96, fy 224: 132.27
      {WrapMode::Clamp, 0.0f, 0.25f, 0},         // the edge texel twice
      {WrapMode::Repeat, 0.0f, 0.25f, 128},      // the far column comes round
      {WrapMode::Mirror, 0.0f, 0.25f, 0},        // the edge texel mirrored
      {WrapMode::Clamp, 1.0f, 1.0f, 200},
  };
  for (const Case& c : cases) {
    object.wrapS = object.wrapT = c.wrap;
    TextureMap map;
    ASSERT_TRUE(map.Load(object));
    EXPECT_EQ(map.Sample(c.s, c.t, 0.0f).r, c.expected) << "at " << c.s << "," << c.t << " mode " << int(c.wrap);
  }
}

// The sign of the biased level of detail picks the magnification or minification
// filter.
TEST(TextureSampling, BiasedLodPicksMagnificationOrMinificationFilter) {
  // At s = 0.5 the point lies between the two columns: nearest takes column 1 (255), linear gives
  // 127.5, rounded to 128. One sample therefore shows which filter ran.
  TextureObject object = IntensityTexture(2, 2, [](uint32_t x, uint32_t) { return x == 0 ? 0 : 255; });
  object.wrapS = object.wrapT = WrapMode::Clamp;
  object.magFilter = TextureFilter::Near;
  object.minFilter = TextureFilter::Linear;
  struct Case {
    float lod, bias;
    uint8_t expected;
  };
  // The bias is added before the sign is looked at: -0.5 + 1 minifies, 0.5 - 1 magnifies. Zero
  // counts as magnification.
  const Case cases[] = {{-1.0f, 0.0f, 255}, {0.0f, 0.0f, 255}, {1.0f, 0.0f, 128},
                        {-0.5f, 1.0f, 128}, {0.5f, -1.0f, 255}};
  for (const Case& c : cases) {
    object.lodBias = c.bias;
    TextureMap map;
    ASSERT_TRUE(map.Load(object));
    EXPECT_EQ(map.Sample(0.5f, 0.25f, c.lod).r, c.expected) << "lod " << c.lod << " bias " << c.bias;
  }
}

// An 8x8 I8 chain whose levels hold 40, 80, 120 and 160, placed as the GPU reads it:
// levels of 64, 32, 32 and 32 bytes, one after another.
TEST(TextureSampling, MipLevelFollowsLodBiasAndRange) {
  // An I8 tile is 8x4 texels in 32 bytes, so even the 1x1 level takes a whole one. These offsets
  // must agree with the ones the map works out, since the object is given just the address of
  // level 0.
  const uint32_t levelOffsets[] = {0, 64, 96, 128};
  uint32_t base = 0;
  // Each level is one flat value, so filtering within a level changes nothing and the result shows
  // which levels were used and in what proportion.
  for (uint32_t level = 0; level < 4; ++level) {
    const uint32_t side = 8 >> level;
    const uint32_t address = PlaceInConsoleMemory(
        TileImage(TextureFormat::I8, side, side, std::vector<uint32_t>(side * side, 40 * (level + 1))),
        kSamplingImageOffset + levelOffsets[level]);
    if (level == 0) base = address;
  }
  struct Case {
    TextureFilter minFilter;
    bool mipmap;
    float lod, bias, minLod, maxLod;
    uint8_t expected;
  };
  // LOD plus bias is raised to minLod, then lowered to maxLod, so the crossed range 2..1 settles
  // on 1. Mip-nearest rounds the outcome: 2.6 goes to level 3. Mip-linear mixes the two levels
  // around it: 1.25 gives 80 + 0.25 * 40 = 90. Without the mipmap flag, or with a filter that has
  // no mip step, level 0 is used whatever the LOD.
  const Case cases[] = {
      {TextureFilter::NearMipNear, true, 0.0f, 0.0f, 0.0f, 3.0f, 40},
      {TextureFilter::NearMipNear, true, 0.49f, 0.0f, 0.0f, 3.0f, 40},
      {TextureFilter::NearMipNear, true, 0.5f, 0.0f, 0.0f, 3.0f, 80},   // rounds to the nearer level
      {TextureFilter::NearMipNear, true, 2.6f, 0.0f, 0.0f, 3.0f, 160},
      {TextureFilter::NearMipNear, true, 9.0f, 0.0f, 0.0f, 3.0f, 160},
      {TextureFilter::NearMipNear, true, -2.0f, 0.0f, 0.0f, 3.0f, 40},
      {TextureFilter::NearMipLinear, true, 0.5f, 0.0f, 0.0f, 3.0f, 60},
      {TextureFilter::LinearMipLinear, true, 1.25f, 0.0f, 0.0f, 3.0f, 90},
      {TextureFilter::LinearMipLinear, true, 2.75f, 0.0f, 0.0f, 3.0f, 150},
      {TextureFilter::LinearMipLinear, true, 3.5f, 0.0f, 0.0f, 3.0f, 160},
      {TextureFilter::NearMipNear, true, 0.0f, 1.0f, 0.0f, 3.0f, 80},   // bias
      {TextureFilter::NearMipNear, true, 2.0f, -1.0f, 0.0f, 3.0f, 80},
      {TextureFilter::NearMipNear, true, 3.0f, 0.0f, 0.0f, 1.0f, 80},   // max LOD
      {TextureFilter::LinearMipLinear, true, 3.0f, 0.0f, 0.0f, 1.5f, 100},
      {TextureFilter::NearMipNear, true, 0.0f, 0.0f, 2.0f, 3.0f, 120},  // min LOD, even magnifying
      {TextureFilter::NearMipNear, true, 1.0f, 0.0f, 2.0f, 1.0f, 80},   // crossed: max LOD wins
      {TextureFilter::LinearMipLinear, false, 2.0f, 0.0f, 0.0f, 3.0f, 40},  // no chain
      {TextureFilter::Linear, true, 2.0f, 0.0f, 0.0f, 3.0f, 40},            // no mip filter
  };
  for (const Case& c : cases) {
    TextureObject object;
    object.imageAddress = base;
    object.format = TextureFormat::I8;
    object.width = object.height = 8;
    object.mipmap = c.mipmap;
    object.minFilter = c.minFilter;
    object.magFilter = TextureFilter::Near;
    object.lodBias = c.bias;
    object.minLod = c.minLod;
    object.maxLod = c.maxLod;
    TextureMap map;
    ASSERT_TRUE(map.Load(object));
    EXPECT_EQ(map.Sample(0.5f, 0.5f, c.lod).r, c.expected)
        << "filter " << int(c.minFilter) << " lod " << c.lod << " bias " << c.bias << " range " << c.minLod
        << ".." << c.maxLod;
  }
}

TEST(TextureSampling, OnlyLevelsTheLodRangeReachesAreLoaded) {
  // Only level 0 is written. The smaller levels read whatever follows it in memory, which does not
  // matter because the test looks at counts and widths, not texels.
  TextureObject object = IntensityTexture(8, 8, [](uint32_t, uint32_t) { return 1; });
  object.mipmap = true;
  object.minFilter = TextureFilter::LinearMipNear;
  // The count is maxLod rounded up, plus one, capped at the four levels an 8x8 image has: 1.5
  // reaches into level 2, so three are loaded, and 10 still gives four.
  const struct {
    float maxLod;
    uint32_t levels;
  } cases[] = {{0.0f, 1}, {1.0f, 2}, {1.5f, 3}, {3.0f, 4}, {10.0f, 4}};
  for (const auto& c : cases) {
    object.maxLod = c.maxLod;
    TextureMap map;
    ASSERT_TRUE(map.Load(object));
    EXPECT_EQ(map.LevelCount(), c.levels) << "max LOD " << c.maxLod;
    EXPECT_EQ(map.LevelWidth(map.LevelCount() - 1), 8u >> (c.levels - 1));
  }
}

// A texture that cannot be read safely, or that names no known format or mode, is
// refused: the map samples opaque black and nothing is read.
TEST(TextureSampling, UnreadableOrMalformedTexturesAreRefused) {
  const uint32_t mem1End = static_cast<uint32_t>(kMem1Base + kMem1Size);
  // _end is the symbol the linker puts at the end of the program's data, so this address bounds
  // textures that lie in the program itself rather than in the arena.
  const auto imageEnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(_end));
  TextureObject valid;
  // 64 bytes are exactly one RGBA8 tile, the whole 4x4 image, so an address 32 bytes before a
  // limit overruns it by half the image.
  valid.imageAddress = PlaceInConsoleMemory(std::vector<uint8_t>(64, 0xFF), kSamplingImageOffset);
  valid.format = TextureFormat::RGBA8;
  valid.width = valid.height = 4;
  TextureObject validIndexed = valid;
  validIndexed.format = TextureFormat::C8;
  // The same bytes serve as the palette, 16 entries of two bytes in the first 32. Every index is
  // 255, so even the accepted texture samples black, and Load and IsLoaded are what tell a refusal
  // apart.
  validIndexed.paletteAddress = valid.imageAddress;
  validIndexed.paletteEntries = 16;
  struct Case {
    const char* what;
    TextureObject object;
    // Applied to a copy of an accepted object, so that what the case names is the reason it is
    // refused.
    std::function<void(TextureObject&)> change;
  };
  const Case cases[] = {
      {"null address", valid, [](TextureObject& o) { o.imageAddress = 0; }},
      {"below the program image", valid, [](TextureObject& o) { o.imageAddress = 0x1000; }},
      {"between the banks", valid, [](TextureObject& o) { o.imageAddress = 0x11800000; }},
      {"past the end of a bank", valid, [&](TextureObject& o) { o.imageAddress = mem1End - 32; }},
      {"past the end of the image", valid, [&](TextureObject& o) { o.imageAddress = imageEnd - 16; }},
      {"mip chain past the end of a bank", valid,
       [&](TextureObject& o) {
         o.imageAddress = mem1End - 64;  // level 0 fits, levels 1 and 2 do not
         o.mipmap = true;
         o.minFilter = TextureFilter::LinearMipLinear;
         o.maxLod = 2.0f;
       }},
      {"zero width", valid, [](TextureObject& o) { o.width = 0; }},
      {"too high", valid, [](TextureObject& o) { o.height = 1025; }},
      {"unknown format", valid, [](TextureObject& o) { o.format = static_cast<TextureFormat>(7); }},
      {"unknown wrap mode", valid, [](TextureObject& o) { o.wrapS = static_cast<WrapMode>(3); }},
      {"mip filter for magnification", valid, [](TextureObject& o) { o.magFilter = TextureFilter::LinearMipLinear; }},
      {"no palette", validIndexed, [](TextureObject& o) { o.paletteAddress = 0; }},
      {"empty palette", validIndexed, [](TextureObject& o) { o.paletteEntries = 0; }},
      {"unknown palette format", validIndexed, [](TextureObject& o) { o.paletteFormat = static_cast<TlutFormat>(3); }},
      {"palette past the end of a bank", validIndexed, [&](TextureObject& o) { o.paletteAddress = mem1End - 2; }},
  };
  TextureMap map;
  ASSERT_TRUE(map.Load(valid));
  ASSERT_TRUE(map.Load(validIndexed));
  EXPECT_EQ(map.Sample(0.5f, 0.5f, 0.0f), kRefusedTexel);  // every index past 16 entries of 0xFFFF
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureObject object = c.object;
    c.change(object);
    // Loading the accepted texture first gives the map something to lose: a refusal has to unload
    // it, not leave the earlier texture in use.
    ASSERT_TRUE(map.Load(valid));
    EXPECT_FALSE(map.Load(object));
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_EQ(map.Sample(0.5f, 0.5f, 0.0f), kRefusedTexel);
  }
}

TEST(TextureSampling, ARefusedTextureIsReportedOnce) {
  // Reports are remembered outside any one map, as the second map's silence below shows, so they
  // are cleared here to make the result independent of what ran before.
  ForgetReportedTextureRefusals();
  TextureObject object;
  object.imageAddress = 0x11900000;  // between the banks
  object.format = TextureFormat::I8;
  object.width = object.height = 8;
  testing::internal::CaptureStdout();
  TextureMap first, second;
  EXPECT_FALSE(first.Load(object));
  EXPECT_FALSE(first.Load(object));
  EXPECT_FALSE(second.Load(object));
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output,
            "GX: texture at 0x11900000 (format 1, 8x8) refused: outside the console arena and the program "
            "image\n");
}

// Bilinear filtering (worked several components at a time where the host allows) gives
// exactly the documented sum: the four texels weighed by their 8-bit fractions, plus
// 2^15, shifted down 16, for every component, at positions all over the texture.
TEST(TextureSampling, BilinearMatchesTheWeightedSumForEveryComponent) {
  uint32_t seed = 11;
  const auto next = [&seed] {
    // A linear congruential step, in which unsigned overflow simply wraps. The low bits of such a
    // generator repeat quickly, so the top 24 are used.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  constexpr uint32_t kSide = 8;
  std::vector<uint32_t> values(kSide * kSide);
  for (uint32_t& v : values) v = next() | next() << 24;
  TextureObject object;
  object.imageAddress = PlaceInConsoleMemory(TileImage(TextureFormat::RGBA8, kSide, kSide, values), kSamplingImageOffset);
  object.format = TextureFormat::RGBA8;
  object.width = object.height = kSide;
  object.wrapS = WrapMode::Repeat;
  object.wrapT = WrapMode::Mirror;
  object.minFilter = object.magFilter = TextureFilter::Linear;
  TextureMap map;
  ASSERT_TRUE(map.Load(object));
  for (int i = 0; i < 500; ++i) {
    const float s = static_cast<float>(next() % 4000) / 1000.0f - 2.0f;
    const float t = static_cast<float>(next() % 4000) / 1000.0f - 2.0f;
    // Taking off half a texel measures from texel centres. For s = 0.5 on side 8, 1024 - 128 = 896
    // is texel 3 with fraction 128, an even mix of 3 and 4. Below zero the shift rounds down and
    // the mask keeps the fraction positive: -4224 is texel -17, fraction 128.
    const int32_t u = CoordinateToFixed(s, kSide) - kFractionOne / 2;
    const int32_t v = CoordinateToFixed(t, kSide) - kFractionOne / 2;
    const uint32_t fx = static_cast<uint32_t>(u) & (kFractionOne - 1), fy = static_cast<uint32_t>(v) & (kFractionOne - 1);
    // The weights add up to 256 * 256 = 65536, so a sum is at most 255 * 65536 and fits 32 bits.
    // Their order matches k below: bit 0 steps right, bit 1 steps down.
    const uint32_t weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
    uint32_t sum[4] = {};
    // Each neighbour is wrapped by itself, after the step: beside column 7 the repeating axis
    // takes column 0, while below row 7 the mirrored axis takes row 7 again.
    for (int k = 0; k < 4; ++k) {
      const Texel texel =
          map.Fetch(0, static_cast<uint32_t>(WrapTexelIndex(WrapMode::Repeat, (u >> kFractionBits) + (k & 1), kSide)),
                    static_cast<uint32_t>(WrapTexelIndex(WrapMode::Mirror, (v >> kFractionBits) + (k >> 1), kSide)));
      sum[0] += texel.r * weights[k], sum[1] += texel.g * weights[k];
      sum[2] += texel.b * weights[k], sum[3] += texel.a * weights[k];
    }
    const Texel expected{static_cast<uint8_t>((sum[0] + 32768) >> 16), static_cast<uint8_t>((sum[1] + 32768) >> 16),
                         static_cast<uint8_t>((sum[2] + 32768) >> 16), static_cast<uint8_t>((sum[3] + 32768) >> 16)};
    ASSERT_EQ(map.Sample(s, t, 0.0f), expected) << s << ", " << t;
  }
}

// SampleRow works several points side by side where it can (four, or eight with AVX2);
// every point must get exactly what Sample gives it alone, for maps that take the wide
// forms (linear, with repeating power-of-two sides or any other wrap and side) and maps
// that do not, with coordinates far outside the texture, infinite or NaN among
// ordinary ones.
TEST(TextureSampling, RowsOfPointsSampleAsEachPointAlone) {
  // The seed is set once, so each case, and the second pass over the cases, goes on to images and
  // points of its own.
  uint32_t seed = 29;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  struct Case {
    uint32_t width, height;
    WrapMode wrapS, wrapT;
    TextureFilter filter;
  };
  const Case cases[] = {
      {8, 8, WrapMode::Repeat, WrapMode::Repeat, TextureFilter::Linear},
      {16, 4, WrapMode::Repeat, WrapMode::Repeat, TextureFilter::Linear},
      // Repeating power-of-two sides are sampled eight points at a time where the host
      // has AVX2: a large map, and one whose rows are two texels long.
      {256, 256, WrapMode::Repeat, WrapMode::Repeat, TextureFilter::Linear},
      {2, 64, WrapMode::Repeat, WrapMode::Repeat, TextureFilter::Linear},
      {8, 8, WrapMode::Repeat, WrapMode::Clamp, TextureFilter::Linear},
      {12, 8, WrapMode::Repeat, WrapMode::Repeat, TextureFilter::Linear},
      {8, 8, WrapMode::Repeat, WrapMode::Repeat, TextureFilter::Near},
      // Clamped and mirrored, and sides that are not powers of two, as copied screens are.
      {20, 12, WrapMode::Clamp, WrapMode::Clamp, TextureFilter::Linear},
      {8, 8, WrapMode::Mirror, WrapMode::Mirror, TextureFilter::Linear},
      {12, 6, WrapMode::Mirror, WrapMode::Clamp, TextureFilter::Linear},
      {10, 16, WrapMode::Clamp, WrapMode::Repeat, TextureFilter::Linear},
  };
  // Just inside means one float step: 524287.96875 is the nearest float below 2^19 and on side 8
  // becomes 2^30 - 64, while 524288 lands on the limit itself.
  const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e20f, -1e20f, 4095.999f, -0.0f,
                           // At and just inside the fixed-point limits of 2^30 / 256 / side (8 and 16).
                           524288.0f, -524288.0f, 524287.96875f, -524287.96875f, 262144.0f, -262144.0f,
                           262143.984375f, 1e-30f};
  // Each form the host has: AVX2 where it has it, and SSE2.
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "AVX2 where the host has it" : "SSE2");
    const WideSimdAllowed scoped(wide);
    for (const Case& c : cases) {
      std::vector<uint32_t> values(c.width * c.height);
      for (uint32_t& v : values) v = next() | next() << 24;
      TextureObject object;
      object.imageAddress = PlaceInConsoleMemory(TileImage(TextureFormat::RGBA8, c.width, c.height, values), kSamplingImageOffset);
      object.format = TextureFormat::RGBA8;
      object.width = static_cast<uint16_t>(c.width);
      object.height = static_cast<uint16_t>(c.height);
      object.wrapS = c.wrapS;
      object.wrapT = c.wrapT;
      object.minFilter = object.magFilter = c.filter;
      TextureMap map;
      ASSERT_TRUE(map.Load(object));
      for (int round = 0; round < 40; ++round) {
        // 23 is five fours and three over, or two eights and seven over, so the points left after
        // the full groups are tested too.
        constexpr uint32_t kCount = 23;  // not a multiple of four
        float s[kCount], t[kCount], lod[kCount] = {};
        for (uint32_t i = 0; i < kCount; ++i) {
          // The cast to signed comes before the subtraction, since an unsigned difference would
          // wrap for draws under 10000. The quotients span about 10 textures either side of zero.
          s[i] = static_cast<float>(static_cast<int32_t>(next() % 20000) - 10000) / 997.0f;
          t[i] = static_cast<float>(static_cast<int32_t>(next() % 20000) - 10000) / 991.0f;
          // s and t are replaced independently, each about one time in 16, so an ordinary
          // coordinate can sit beside an infinite one or NaN, in the same point or the same group.
          if (next() % 16 == 0) s[i] = special[next() % std::size(special)];
          if (next() % 16 == 0) t[i] = special[next() % std::size(special)];
        }
        Color8 row[kCount];
        map.SampleRow(s, t, lod, kCount, row);
        for (uint32_t i = 0; i < kCount; ++i) {
          const Texel alone = map.Sample(s[i], t[i], 0.0f);
          ASSERT_EQ(row[i], (Color8{alone.r, alone.g, alone.b, alone.a}))
              << c.width << "x" << c.height << " at " << s[i] << ", " << t[i];
        }
      }
    }
  }
}
