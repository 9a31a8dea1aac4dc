// Copies out of the embedded frame buffer: the display copy's Y Cb Y Cr against values
// worked out by hand, its filter and scaling, clearing after a copy, texture copies
// read back through the texture unit, the box filter and refused destinations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ColorPrinting.h"
#include "TextureTestSupport.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/gx/EfbCopy.h"
#include "platform/gx/TextureUnit.h"
#include "platform/os/OSArena.h"

using namespace kestrel::gx;

namespace {

constexpr Color8 kBlack{0, 0, 0, 255};
constexpr Color8 kWhite{255, 255, 255, 255};
constexpr Color8 kRed{255, 0, 0, 255};
constexpr Color8 kGreen{0, 255, 0, 255};
constexpr Color8 kBlue{0, 0, 255, 255};
constexpr Color8 kGrey{128, 128, 128, 255};

// Scratch console memory for copy destinations, well past what the texture tests use.
uint8_t* Scratch(uint32_t offset = 0) {
  return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + (40u << 20) + offset;
}
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void Paint(EmbeddedFrameBuffer& efb, uint32_t left, uint32_t top, uint32_t width,
           const std::vector<Color8>& pixels) {
  for (size_t i = 0; i < pixels.size(); ++i)
    efb.WriteColor(left + static_cast<uint32_t>(i % width), top + static_cast<uint32_t>(i / width), pixels[i]);
}

TextureObject CopiedTexture(uint32_t address, TextureFormat format, uint16_t width, uint16_t height) {
  TextureObject object;
  object.imageAddress = address;
  object.width = width;
  object.height = height;
  object.format = format;
  object.wrapS = object.wrapT = WrapMode::Clamp;
  object.minFilter = object.magFilter = TextureFilter::Near;
  return object;
}

}  // namespace

TEST(EfbCopy, DisplayCopyWritesStudioRangeYCbYCr) {
  // Per pixel (Y, Cb, Cr): black (16,128,128), white (235,128,128), red (82,90,240),
  // blue (41,240,110), green (144,54,34), grey 128 (126,128,128). A pair shares the
  // rounded mean of its two Cb and of its two Cr.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  Paint(*efb, 2, 3, 4, {kBlack, kWhite, kRed, kBlue, kGreen, kGrey, kBlack, kWhite});
  EfbCopy copy(*efb);
  copy.SetDisplayCopySource(2, 3, 4, 2);
  copy.SetDisplayCopyDestination(4, 2);
  EXPECT_EQ(copy.SetDisplayCopyYScale(1.0f), 2u);
  uint8_t* xfb = Scratch();
  std::memset(xfb, 0xEE, 32);
  ASSERT_TRUE(copy.CopyDisplay(Address(xfb), false));
  const uint8_t expected[16] = {0x10, 0x80, 0xEB, 0x80, 0x52, 0xA5, 0x29, 0xAF,
                                0x90, 0x5B, 0x7E, 0x51, 0x10, 0x80, 0xEB, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(xfb, xfb + 16), std::vector<uint8_t>(expected, expected + 16));
  EXPECT_EQ(xfb[16], 0xEE);  // nothing past the 2 lines of 4 pixels
}

TEST(EfbCopy, DisplayCopyFilterAndGammaChangeTheLines) {
  // One white line between black ones through the interlaced modes' filter (a quarter
  // of each neighbour): the line keeps (32 x 255 + 32) >> 6 = 128 -> Y 126; its
  // neighbours get 64 -> Y 71. Gamma 2.2 lifts 64 to round(255 (64/255)^(1/2.2)) = 136
  // -> Y 133, and 128 to 186 -> Y 176.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  Paint(*efb, 0, 0, 2, {kBlack, kBlack, kWhite, kWhite, kBlack, kBlack});
  EfbCopy copy(*efb);
  const uint8_t deflicker[7] = {8, 8, 10, 12, 10, 8, 8};
  copy.SetCopyFilter(false, nullptr, true, deflicker);
  copy.SetDisplayCopySource(0, 0, 2, 3);
  copy.SetDisplayCopyDestination(2, 3);
  copy.SetDisplayCopyYScale(1.0f);
  struct Case {
    uint32_t gamma;
    uint8_t lumaOfLines[3];
  } cases[] = {{0, {71, 126, 71}}, {2, {133, 176, 133}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(copy.SetDisplayCopyGamma(c.gamma));
    uint8_t* xfb = Scratch();
    ASSERT_TRUE(copy.CopyDisplay(Address(xfb), false));
    for (int line = 0; line < 3; ++line)
      EXPECT_EQ(xfb[line * 4], c.lumaOfLines[line]) << "gamma " << c.gamma << " line " << line;
  }
  EXPECT_FALSE(copy.SetDisplayCopyGamma(3));
}

TEST(EfbCopy, VerticalScaleFillsTheExternalFrameBufferLines) {
  // Lines a scale gives: exactly the XFB's where a 1/256 step allows it, else one more
  // (448 -> 528 needs a step of 217.2: 217 gives 529), which the destination height
  // then cuts.
  struct Case {
    uint16_t efbHeight, xfbHeight;
    uint32_t lines;
  } cases[] = {{448, 480, 480}, {480, 480, 480}, {264, 528, 528}, {448, 528, 529}, {500, 480, 500}};
  for (const Case& c : cases) {
    const float scale = GetYScaleFactor(c.efbHeight, c.xfbHeight);
    EXPECT_EQ(ScaledLineCount(c.efbHeight, YScaleStep(scale)), c.lines) << c.efbHeight << " -> " << c.xfbHeight;
  }
  {
    auto efb = std::make_unique<EmbeddedFrameBuffer>();
    EfbCopy copy(*efb);
    copy.SetDisplayCopySource(0, 0, 640, 448);
    copy.SetDisplayCopyDestination(640, 528);
    EXPECT_EQ(copy.SetDisplayCopyYScale(GetYScaleFactor(448, 528)), 529u);
    EXPECT_EQ(copy.DisplayCopyLines(), 528u);
    EXPECT_EQ(copy.DisplayCopyBytes(), 640u * 2 * 528);
  }
  // Doubling repeats each source line.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  Paint(*efb, 0, 0, 2, {kWhite, kWhite, kBlack, kBlack});
  EfbCopy copy(*efb);
  copy.SetDisplayCopySource(0, 0, 2, 2);
  copy.SetDisplayCopyDestination(2, 4);
  EXPECT_EQ(copy.SetDisplayCopyYScale(GetYScaleFactor(2, 4)), 4u);
  uint8_t* xfb = Scratch();
  ASSERT_TRUE(copy.CopyDisplay(Address(xfb), false));
  EXPECT_EQ((std::vector<uint8_t>{xfb[0], xfb[4], xfb[8], xfb[12]}), (std::vector<uint8_t>{235, 235, 16, 16}));
}

TEST(EfbCopy, ClearAfterCopySetsTheSourceRectangleOnly) {
  for (bool texture : {false, true}) {
    auto efb = std::make_unique<EmbeddedFrameBuffer>();
    efb->Clear(kRed, 0x1000);
    EfbCopy copy(*efb);
    copy.SetCopyClear({10, 20, 30, 40}, 0xABCDEF);
    copy.SetDisplayCopySource(4, 4, 4, 2);
    copy.SetDisplayCopyDestination(4, 2);
    copy.SetTextureCopySource(4, 4, 4, 2);
    ASSERT_TRUE(copy.SetTextureCopyDestination(4, 2, uint32_t(CopyFormat::RGBA8), false));
    const bool copied = texture ? copy.CopyTexture(Address(Scratch()), true) : copy.CopyDisplay(Address(Scratch()), true);
    ASSERT_TRUE(copied);
    for (uint32_t y = 3; y <= 6; ++y)
      for (uint32_t x = 3; x <= 8; ++x) {
        const bool inside = x >= 4 && x < 8 && y >= 4 && y < 6;
        EXPECT_EQ(efb->ReadColor(x, y), inside ? (Color8{10, 20, 30, 255}) : kRed) << x << "," << y;
        EXPECT_EQ(efb->ReadDepth(x, y), inside ? 0xABCDEFu : 0x1000u) << x << "," << y;
      }
  }
}

TEST(EfbCopy, RefusedDestinationWritesNothingButStillClears) {
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  efb->Clear(kWhite, 0);
  EfbCopy copy(*efb);
  copy.SetCopyClear(kBlack, kMaxDepth);
  copy.SetTextureCopySource(0, 0, 8, 4);
  ASSERT_TRUE(copy.SetTextureCopyDestination(8, 4, uint32_t(CopyFormat::RGBA8), false));
  // The last 64 bytes of the second bank: the 128-byte copy would run past its end.
  auto* bankEnd = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
  uint8_t* tail = bankEnd - 64;
  std::memset(tail, 0x5A, 64);
  EXPECT_FALSE(copy.CopyTexture(Address(tail), true));
  EXPECT_EQ(tail[0], 0x5A);
  EXPECT_FALSE(copy.CopyTexture(0, true));
  EXPECT_EQ(efb->ReadColor(0, 0), kBlack);
  EXPECT_FALSE(copy.SetTextureCopyDestination(8, 4, 7, false));  // not a copy format
}

TEST(EfbCopy, TextureCopyReadsBackThroughTheTextureUnit) {
  // A 6x5 rectangle (not whole tiles in either format) of an RGBA6 buffer.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  ASSERT_TRUE(efb->SetPixelFormat(PixelFormat::RGBA6_Z24));
  test::TestRandom random(7);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      const uint32_t v = random.Next();
      efb->WriteColor(x, y, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 3)});
    }
  EfbCopy copy(*efb);
  copy.SetTextureCopySource(3, 2, 6, 5);
  ASSERT_TRUE(copy.SetTextureCopyDestination(6, 5, uint32_t(CopyFormat::RGBA8), false));
  uint8_t* image = Scratch(4096);
  ASSERT_TRUE(copy.CopyTexture(Address(image), false));
  TextureMap map;
  ASSERT_TRUE(map.Load(CopiedTexture(Address(image), TextureFormat::RGBA8, 6, 5)));
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 6; ++x) {
      const Color8 c = efb->ReadColor(3 + x, 2 + y);
      EXPECT_EQ(map.Fetch(0, x, y), (Texel{c.r, c.g, c.b, c.a})) << x << "," << y;
    }
}

TEST(EfbCopy, IntensityAndDepthCopiesReadBackAsWorkedOut) {
  // Intensity is (77 R + 150 G + 29 B + 128) >> 8: red 77, green 149, blue 29, white
  // 255, black 0. I4 keeps the top four bits (77 -> 4 -> 0x44). Depth 0x123456 copies to
  // Z24X8 as (0x12, 0x34, 0x56, 0xFF) in the RGBA8 layout.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  Paint(*efb, 0, 0, 5, {kRed, kGreen, kBlue, kWhite, kBlack});
  efb->WriteDepth(0, 0, 0x123456);
  struct Case {
    CopyFormat format;
    TextureFormat readAs;
    std::vector<Texel> expected;
  } cases[] = {
      {CopyFormat::I8, TextureFormat::I8,
       {{77, 77, 77, 77}, {149, 149, 149, 149}, {29, 29, 29, 29}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {CopyFormat::I4, TextureFormat::I4,
       {{0x44, 0x44, 0x44, 0x44}, {0x99, 0x99, 0x99, 0x99}, {0x11, 0x11, 0x11, 0x11}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {CopyFormat::R8, TextureFormat::I8,
       {{255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
      {CopyFormat::Z24X8, TextureFormat::RGBA8, {{0x12, 0x34, 0x56, 0xFF}}},
  };
  EfbCopy copy(*efb);
  for (const Case& c : cases) {
    const auto width = static_cast<uint16_t>(c.expected.size());
    copy.SetTextureCopySource(0, 0, width, 1);
    ASSERT_TRUE(copy.SetTextureCopyDestination(width, 1, uint32_t(c.format), false));
    EXPECT_EQ(CopyFormatLayout(c.format), c.readAs);
    uint8_t* image = Scratch(8192);
    ASSERT_TRUE(copy.CopyTexture(Address(image), false));
    TextureMap map;
    ASSERT_TRUE(map.Load(CopiedTexture(Address(image), c.readAs, width, 1)));
    for (uint32_t x = 0; x < width; ++x)
      EXPECT_EQ(map.Fetch(0, x, 0), c.expected[x]) << "format " << int(c.format) << " x " << x;
  }
}

TEST(EfbCopy, BoxFilterAveragesEachTwoByTwoBlock) {
  // A 4x4 source to a 2x2 RGBA8 texture, so the averages show whole: red of block (0,0) is 0, 1, 2, 4 -> (7 + 2) / 4 = 2; block (1,0) 10, 10, 11, 11 ->
  // 10.5 rounds up to 11; block (0,1) 255 x 3 and 0 -> 191.25 -> 191.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  auto px = [](uint8_t r) { return Color8{r, 7, 200, 255}; };
  Paint(*efb, 0, 0, 4,
        {px(0), px(1), px(10), px(10),       //
         px(2), px(4), px(11), px(11),       //
         px(255), px(255), px(40), px(40),   //
         px(255), px(0), px(40), px(40)});
  EfbCopy copy(*efb);
  copy.SetTextureCopySource(0, 0, 4, 4);
  ASSERT_TRUE(copy.SetTextureCopyDestination(2, 2, uint32_t(CopyFormat::RGBA8), true));
  uint8_t* image = Scratch(12288);
  ASSERT_TRUE(copy.CopyTexture(Address(image), false));
  TextureMap map;
  ASSERT_TRUE(map.Load(CopiedTexture(Address(image), TextureFormat::RGBA8, 2, 2)));
  const uint8_t reds[4] = {2, 11, 191, 40};
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(map.Fetch(0, i % 2, i / 2), (Texel{reds[i], 7, 200, 255})) << i;
}

// The display copy converts whole lines (several pixels at a time where the host
// allows); every pair must come out as the per-pixel conversion and mean give it.
TEST(EfbCopyLines, LineConversionMatchesPixelByPixel) {
  uint32_t seed = 3;
  std::vector<Color8> line(38);
  std::vector<uint8_t> out(2 * line.size());
  for (int round = 0; round < 50; ++round) {
    for (Color8& c : line) {
      seed = seed * 1664525u + 1013904223u;
      c = {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 8),
           static_cast<uint8_t>(seed)};
    }
    if (round == 0) std::fill(line.begin(), line.end(), Color8{255, 255, 255, 0});
    LineToYCbCr(line.data(), static_cast<uint32_t>(line.size()), out.data());
    for (size_t x = 0; x < line.size(); x += 2) {
      const YCbCr p0 = RgbToYCbCr(line[x]), p1 = RgbToYCbCr(line[x + 1]);
      const uint8_t expected[4] = {p0.y, static_cast<uint8_t>((p0.cb + p1.cb + 1) >> 1), p1.y,
                                   static_cast<uint8_t>((p0.cr + p1.cr + 1) >> 1)};
      for (int k = 0; k < 4; ++k) ASSERT_EQ(out[2 * x + k], expected[k]) << "round " << round << ", pixel " << x;
    }
  }
}

// The filter works whole rows (several pixels at a time where the host allows) and a
// line whose source rows repeat the previous line's is that line again: a display copy
// of a random picture with runs of equal rows, and rows differing from their neighbour
// only in the first or the last pixel, through random taps and the pass-through
// filter, with the edge rows repeated, gives each pixel the documented weighted sum of
// its row and its neighbours.
TEST(EfbCopyLines, FilteredDisplayCopyMatchesTheTapFormula) {
  uint32_t seed = 5;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  constexpr uint32_t kLeft = 3, kTop = 2, kWide = 22, kHigh = 12;
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  efb->SetPixelFormat(PixelFormat::RGBA6_Z24);
  const auto randomColor = [&] {
    return Color8{static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next()),
                  static_cast<uint8_t>(next())};
  };
  std::vector<Color8> row(kWide);
  // 'n' a new random row, '=' the row above again, 'f' / 'l' the row above with its
  // first / last pixel changed.
  const char kRows[kHigh + 1] = "n==n=l=fnn==";
  for (uint32_t y = kTop; y < kTop + kHigh; ++y) {
    const char kind = kRows[y - kTop];
    if (kind == 'n') std::generate(row.begin(), row.end(), randomColor);
    if (kind == 'f') row.front().r ^= 0x80;
    if (kind == 'l') row.back().b ^= 0x80;
    for (uint32_t x = kLeft; x < kLeft + kWide; ++x) efb->WriteColor(x, y, row[x - kLeft]);
  }
  for (int round = 0; round < 21; ++round) {
    uint8_t taps[kCopyFilterTaps];
    for (uint8_t& tap : taps) tap = static_cast<uint8_t>(next() % (round < 10 ? 20 : 256));
    if (round == 20) std::copy_n(kPassThroughCopyFilter, kCopyFilterTaps, taps);
    EfbCopy copy(*efb);
    copy.SetCopyFilter(false, nullptr, true, taps);
    copy.SetDisplayCopySource(kLeft, kTop, kWide, kHigh);
    copy.SetDisplayCopyDestination(kWide, kHigh);
    uint8_t* xfb = Scratch();
    ASSERT_TRUE(copy.CopyDisplay(Address(xfb), false));
    const uint32_t wa = taps[0] + taps[1], wc = taps[2] + taps[3] + taps[4], wb = taps[5] + taps[6];
    for (uint32_t line = 0; line < kHigh; ++line) {
      const uint32_t y = kTop + line;
      std::vector<Color8> filtered;
      for (uint32_t x = kLeft; x < kLeft + kWide; ++x) {
        const Color8 a = efb->ReadColor(x, y > kTop ? y - 1 : y), c = efb->ReadColor(x, y);
        const Color8 b = efb->ReadColor(x, y + 1 < kTop + kHigh ? y + 1 : y);
        const auto mix = [&](uint8_t ca, uint8_t cc, uint8_t cb) {
          return static_cast<uint8_t>(std::min<uint32_t>(255, (wa * ca + wc * cc + wb * cb + 32) >> 6));
        };
        filtered.push_back({mix(a.r, c.r, b.r), mix(a.g, c.g, b.g), mix(a.b, c.b, b.b), mix(a.a, c.a, b.a)});
      }
      std::vector<uint8_t> expected(2 * kWide);
      LineToYCbCr(filtered.data(), kWide, expected.data());
      EXPECT_EQ(std::vector<uint8_t>(xfb + 2 * kWide * line, xfb + 2 * kWide * (line + 1)), expected)
          << "round " << round << ", line " << line;
    }
  }
}

TEST(EfbCopy, CopySpreadOverPartsWritesTheSameBytes) {
  // Rows repeat in runs, so part boundaries fall inside and between runs of equal
  // lines; the parts run in reverse order, as other threads may run them.
  constexpr uint32_t kLeft = 5, kTop = 3, kWide = 30, kHigh = 41;
  uint32_t seed = 9;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<uint8_t>(seed >> 16);
  };
  const auto fill = [&](EmbeddedFrameBuffer& efb) {
    seed = 9;
    efb.Clear(kRed, 0x1234);
    std::vector<Color8> row(kWide);
    for (uint32_t y = kTop; y < kTop + kHigh; ++y) {
      if (y % 7 < 2) std::generate(row.begin(), row.end(), [&] { return Color8{next(), next(), next(), 255}; });
      for (uint32_t x = kLeft; x < kLeft + kWide; ++x) efb.WriteColor(x, y, row[x - kLeft]);
    }
  };
  struct Case {
    uint32_t parts;
    uint16_t xfbHeight;
    bool passThrough;
  } cases[] = {{2, kHigh, false}, {3, kHigh, true}, {5, 48, false}, {8, 48, true}, {8, 30, false}, {64, kHigh, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes[2];
    std::vector<Color8> cleared[2];
    for (int spread = 0; spread < 2; ++spread) {
      auto efb = std::make_unique<EmbeddedFrameBuffer>();
      fill(*efb);
      EfbCopy copy(*efb);
      if (spread == 1) {
        copy.SetPartRunner([&c](const EfbCopy::PartJob& job) {
          for (uint32_t part = c.parts; part-- > 0;) job(part, c.parts);
        });
      }
      if (c.passThrough) copy.SetCopyFilter(false, nullptr, true, kPassThroughCopyFilter);
      copy.SetCopyClear({10, 20, 30, 40}, 0xABCDEF);
      copy.SetDisplayCopySource(kLeft, kTop, kWide, kHigh);
      copy.SetDisplayCopyDestination(kWide, c.xfbHeight);
      copy.SetDisplayCopyYScale(GetYScaleFactor(kHigh, c.xfbHeight));
      uint8_t* xfb = Scratch();
      std::memset(xfb, 0xEE, size_t{kWide} * 2 * 64);
      ASSERT_TRUE(copy.CopyDisplay(Address(xfb), true));
      bytes[spread].assign(xfb, xfb + size_t{kWide} * 2 * 64);
      for (uint32_t y = 0; y < kTop + kHigh + 2; ++y)
        for (uint32_t x = 0; x < kLeft + kWide + 2; ++x) cleared[spread].push_back(efb->ReadColor(x, y));
    }
    EXPECT_TRUE(bytes[0] == bytes[1]) << c.parts << " parts, " << c.xfbHeight << " lines";
    EXPECT_TRUE(cleared[0] == cleared[1]) << c.parts << " parts";
  }
}

namespace {

// The texture copy written texel by texel, as plainly as it can be said: the filter of
// each source pixel, the 2x2 mean, the format's stored value and its place in the tiles.
// The copy itself works a row at a time and must write exactly these bytes.
struct ReferenceTextureCopy {
  const EmbeddedFrameBuffer& efb;
  EfbCopy::Rect source;
  const uint8_t* taps;
  CopyFormat format;
  bool box;
  uint16_t width, height;

  Color8 Filtered(uint32_t x, uint32_t y) const {
    const uint32_t above = y > source.top ? y - 1 : source.top;
    const uint32_t below = y + 1 < source.top + source.height ? y + 1 : y;
    const uint32_t wa = taps[0] + taps[1], wc = taps[2] + taps[3] + taps[4], wb = taps[5] + taps[6];
    const Color8 a = efb.ReadColor(x, above), c = efb.ReadColor(x, y), b = efb.ReadColor(x, below);
    const auto mix = [&](uint32_t p, uint32_t q, uint32_t r) {
      return uint8_t(std::min<uint32_t>(255, (wa * p + wc * q + wb * r + 32) >> 6));
    };
    return {mix(a.r, c.r, b.r), mix(a.g, c.g, b.g), mix(a.b, c.b, b.b), mix(a.a, c.a, b.a)};
  }

  uint32_t Value(uint32_t x, uint32_t y) const {
    const uint32_t scale = box ? 2 : 1, n = scale * scale;
    uint32_t sum[4] = {}, depth = 0;
    for (uint32_t dy = 0; dy < scale; ++dy)
      for (uint32_t dx = 0; dx < scale; ++dx) {
        const uint32_t sx = source.left + x * scale + dx, sy = source.top + y * scale + dy;
        depth += efb.ReadDepth(sx, sy);
        const Color8 f = Filtered(sx, sy);
        sum[0] += f.r, sum[1] += f.g, sum[2] += f.b, sum[3] += f.a;
      }
    if (format == CopyFormat::Z24X8) return 0xFF000000u | (depth + n / 2) / n;
    const uint32_t r = (sum[0] + n / 2) / n, g = (sum[1] + n / 2) / n, b = (sum[2] + n / 2) / n,
                   a = (sum[3] + n / 2) / n;
    const uint32_t i = (77 * r + 150 * g + 29 * b + 128) >> 8;
    switch (format) {
      case CopyFormat::I4: return i >> 4;
      case CopyFormat::I8: return i;
      case CopyFormat::IA4: return (a >> 4) << 4 | i >> 4;
      case CopyFormat::IA8: return a << 8 | i;
      case CopyFormat::RGB565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
      case CopyFormat::RGB5A3:
        return a >> 5 == 7 ? 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                           : (a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
      case CopyFormat::RGBA8: return a << 24 | r << 16 | g << 8 | b;
      case CopyFormat::R4: return r >> 4;
      case CopyFormat::RA4: return (a >> 4) << 4 | r >> 4;
      case CopyFormat::RA8: return a << 8 | r;
      case CopyFormat::A8: return a;
      case CopyFormat::R8: return r;
      case CopyFormat::G8: return g;
      case CopyFormat::B8: return b;
      case CopyFormat::RG8: return r << 8 | g;
      case CopyFormat::GB8: return g << 8 | b;
      case CopyFormat::Z24X8: break;
    }
    return 0;
  }

  void Write(uint8_t* image) const {
    const uint32_t scale = box ? 2 : 1;
    const uint32_t columns = std::min<uint32_t>(source.width / scale, width);
    const uint32_t rows = std::min<uint32_t>(source.height / scale, height);
    const TextureFormat layout = CopyFormatLayout(format);
    const uint32_t bits = layout == TextureFormat::I4 ? 4 : layout == TextureFormat::RGBA8 ? 32
                          : (layout == TextureFormat::I8 || layout == TextureFormat::IA4) ? 8 : 16;
    const uint32_t tileWidth = bits <= 8 ? 8 : 4, tileHeight = bits == 4 ? 8 : 4;
    const uint32_t tileBytes = bits == 32 ? 64 : 32, tilesAcross = (width + tileWidth - 1) / tileWidth;
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x) {
        const uint32_t v = Value(x, y);
        uint8_t* t = image + ((y / tileHeight) * tilesAcross + x / tileWidth) * tileBytes;
        const uint32_t i = (y % tileHeight) * tileWidth + x % tileWidth;
        if (bits == 4) {
          t[i / 2] = uint8_t(i % 2 == 0 ? (t[i / 2] & 0x0F) | v << 4 : (t[i / 2] & 0xF0) | v);
        } else if (bits == 8) {
          t[i] = uint8_t(v);
        } else if (bits == 16) {
          t[2 * i] = uint8_t(v >> 8), t[2 * i + 1] = uint8_t(v);
        } else {
          t[2 * i] = uint8_t(v >> 24), t[2 * i + 1] = uint8_t(v >> 16);
          t[32 + 2 * i] = uint8_t(v >> 8), t[32 + 2 * i + 1] = uint8_t(v);
        }
      }
  }
};

}  // namespace

TEST(EfbCopy, TextureCopyWritesTheTexelByTexelBytes) {
  // Random colours and depths under every format, with and without the box filter,
  // through the pass-through and the blur filter, on one part and on parts run in
  // reverse; the rectangles start off tile boundaries, leave texels of the destination
  // unwritten and (the last) run past the buffer's right and bottom edges.
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  test::TestRandom random(11);
  for (uint32_t y = 0; y < EmbeddedFrameBuffer::kHeight; ++y)
    for (uint32_t x = 0; x < EmbeddedFrameBuffer::kWidth; ++x) {
      const uint32_t v = random.Next();
      efb->WriteColor(x, y, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
      efb->WriteDepth(x, y, random.Next() & 0xFFFFFF);
    }
  constexpr uint8_t kBlur[kCopyFilterTaps] = {9, 9, 9, 10, 9, 9, 9};
  constexpr uint8_t kBright[kCopyFilterTaps] = {20, 20, 30, 30, 30, 20, 20};  // sums past 64 saturate
  const uint8_t* filters[] = {kPassThroughCopyFilter, kBlur, kBright};
  struct Area {
    EfbCopy::Rect source;
    uint16_t width, height;
  } areas[] = {{{3, 5, 37, 23}, 21, 13}, {{17, 2, 64, 30}, 30, 12}, {{620, 510, 40, 30}, 20, 16}};
  const uint32_t formats[] = {0, 1, 2, 3, 4, 5, 6, 0x16, 0x20, 0x22, 0x23, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C};
  for (uint32_t format : formats)
    for (bool box : {false, true})
      for (const uint8_t* taps : filters)
        for (const Area& area : areas)
          for (uint32_t parts : {1u, 3u}) {
            EfbCopy copy(*efb);
            copy.SetPartRunner([parts](const EfbCopy::PartJob& job) {
              for (uint32_t part = parts; part-- > 0;) job(part, parts);
            });
            copy.SetCopyFilter(false, nullptr, true, taps);
            copy.SetTextureCopySource(area.source.left, area.source.top, area.source.width, area.source.height);
            ASSERT_TRUE(copy.SetTextureCopyDestination(area.width, area.height, format, box));
            const uint32_t bytes = copy.TextureCopyBytes();
            uint8_t* image = Scratch(16384);
            std::vector<uint8_t> expected(bytes, 0xA5);
            std::memset(image, 0xA5, bytes);
            ReferenceTextureCopy{*efb, area.source, taps, CopyFormat(format), box, area.width, area.height}.Write(
                expected.data());
            ASSERT_TRUE(copy.CopyTexture(Address(image), false));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image))
                << "format 0x" << std::hex << format << std::dec << " box " << box << " taps " << int(taps[0])
                << " source " << area.source.left << "," << area.source.top << " parts " << parts;
          }
}
