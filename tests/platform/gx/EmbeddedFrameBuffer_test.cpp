// Embedded frame buffer: what each pixel format keeps of a colour and a depth, round
// trips through the buffer, clears, format changes and pixels outside it.

#include <gtest/gtest.h>

#include <memory>

#include "ColorPrinting.h"
#include "platform/gx/EmbeddedFrameBuffer.h"

using namespace kestrel::gx;

namespace {

// The round-trip test loops over this list, so a new format is covered there only once it is added
// here.
constexpr PixelFormat kFormats[] = {PixelFormat::RGB8_Z24, PixelFormat::RGBA6_Z24, PixelFormat::RGB565_Z16};

}  // namespace

// Each case is checked twice, through the bare quantising function and through a write and read of
// a real buffer, so the two paths cannot drift apart.
TEST(EmbeddedFrameBuffer, EachFormatQuantisesColourAndDepth) {
  struct Case {
    PixelFormat format;
    Color8 in, stored;
  };
  const Case colorCases[] = {
      // RGB8: colour whole, no alpha.
      {PixelFormat::RGB8_Z24, {12, 34, 56, 78}, {12, 34, 56, 255}},
      // RGBA6: low two bits dropped, top bits repeated: 78 -> 19 -> 77.
      {PixelFormat::RGBA6_Z24, {12, 34, 56, 78}, {12, 32, 56, 77}},
      {PixelFormat::RGBA6_Z24, {255, 3, 4, 0}, {255, 0, 4, 0}},
      // RGB565: 12 -> 1 -> 8, 34 -> 8 -> 32, 56 -> 7 -> 57; no alpha.
      {PixelFormat::RGB565_Z16, {12, 34, 56, 0}, {8, 32, 57, 255}},
      {PixelFormat::RGB565_Z16, {255, 255, 255, 9}, {255, 255, 255, 255}},
      {PixelFormat::RGB565_Z16, {7, 3, 200, 9}, {0, 0, 206, 255}},
  };
  for (const Case& c : colorCases) {
    EXPECT_EQ(QuantizeColor(c.format, c.in), c.stored) << "format " << int(c.format);
    auto efb = std::make_unique<EmbeddedFrameBuffer>();
    ASSERT_TRUE(efb->SetPixelFormat(c.format));
    // This is the last pixel of the 640 by 528 buffer, so a limit that is one too small fails here
    // as well.
    efb->WriteColor(639, 527, c.in);
    EXPECT_EQ(efb->ReadColor(639, 527), c.stored) << "format " << int(c.format);
  }

  struct DepthCase {
    PixelFormat format;
    uint32_t in, stored;
  };
  // The 16-bit depth keeps the upper 16 of 24 bits and repeats its top byte below them: 0x123456
  // -> 0x1234 -> 0x123412, while 0x0000FF loses all its set bits. Depths above 24 bits saturate,
  // so 0x1000000 becomes 0xFFFFFF and does not wrap to 0.
  const DepthCase depthCases[] = {
      {PixelFormat::RGB8_Z24, 0x123456, 0x123456},  {PixelFormat::RGBA6_Z24, 0xABCDEF, 0xABCDEF},
      {PixelFormat::RGB565_Z16, 0x123456, 0x123412}, {PixelFormat::RGB565_Z16, 0xFFFFFF, 0xFFFFFF},
      {PixelFormat::RGB565_Z16, 0x0000FF, 0},        {PixelFormat::RGB8_Z24, 0x1000000, 0xFFFFFF},
      {PixelFormat::RGB565_Z16, 0xFFFFFFFF, 0xFFFFFF},
  };
  for (const DepthCase& c : depthCases) {
    EXPECT_EQ(QuantizeDepth(c.format, c.in), c.stored) << "format " << int(c.format) << " depth " << c.in;
    auto efb = std::make_unique<EmbeddedFrameBuffer>();
    ASSERT_TRUE(efb->SetPixelFormat(c.format));
    efb->WriteDepth(0, 0, c.in);
    EXPECT_EQ(efb->ReadDepth(0, 0), c.stored);
  }
}

TEST(EmbeddedFrameBuffer, StoredValuesSurviveAnotherRoundTripAndKeepTheirOrder) {
  for (PixelFormat format : kFormats) {
    Color8 previous{};
    for (uint32_t v = 0; v < 256; ++v) {
      const uint8_t b = static_cast<uint8_t>(v);
      const Color8 stored = QuantizeColor(format, {b, b, b, b});
      // Quantising a stored value must give it back, or pixels would drift each time they are read
      // and rewritten: in RGB565 12 becomes 8, and 8 stays 8.
      EXPECT_EQ(QuantizeColor(format, stored), stored) << "format " << int(format) << " value " << v;
      EXPECT_GE(stored.r, previous.r);
      EXPECT_GE(stored.g, previous.g);
      // Dropping the low three bits and repeating the top ones moves a 5-bit channel by at most 7,
      // which RGB565 reaches at 7 -> 0.
      EXPECT_LE(stored.r > b ? stored.r - b : b - stored.r, 7) << "format " << int(format) << " value " << v;
      previous = stored;
    }
    EXPECT_EQ(QuantizeColor(format, {0, 0, 0, 0}).r, 0);
    EXPECT_EQ(QuantizeColor(format, {255, 255, 255, 255}), (Color8{255, 255, 255, 255}));
    for (uint32_t depth : {0u, 1u, 0x7FFFFFu, 0xABCDEFu, kMaxDepth}) {
      const uint32_t stored = QuantizeDepth(format, depth);
      EXPECT_EQ(QuantizeDepth(format, stored), stored) << "format " << int(format) << " depth " << depth;
    }
  }
}

TEST(EmbeddedFrameBuffer, StartsBlackAtTheFarDepthAndMasksWrites) {
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  EXPECT_EQ(efb->Format(), PixelFormat::RGB8_Z24);
  EXPECT_EQ(efb->ReadColor(320, 200), (Color8{0, 0, 0, 255}));
  EXPECT_EQ(efb->ReadDepth(320, 200), kMaxDepth);

  ASSERT_TRUE(efb->SetPixelFormat(PixelFormat::RGBA6_Z24));
  // The last two arguments enable colour and alpha. Colour goes 80 -> 20 -> 81 and 120 -> 30 ->
  // 121, and alpha keeps the 255 it started with.
  efb->WriteColor(1, 1, {40, 80, 120, 160}, true, false);
  EXPECT_EQ(efb->ReadColor(1, 1), (Color8{40, 81, 121, 255}));
  // Now alpha alone is stored, 160 -> 40 -> 162; the zero colour must not get through.
  efb->WriteColor(1, 1, {0, 0, 0, 160}, false, true);
  EXPECT_EQ(efb->ReadColor(1, 1), (Color8{40, 81, 121, 162}));
  efb->WriteColor(1, 1, {1, 1, 1, 1}, false, false);
  EXPECT_EQ(efb->ReadColor(1, 1), (Color8{40, 81, 121, 162}));
}

TEST(EmbeddedFrameBuffer, ClearQuantisesAndClipsTheRectangle) {
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  ASSERT_TRUE(efb->SetPixelFormat(PixelFormat::RGB565_Z16));
  efb->Clear({12, 34, 56, 78}, 0x123456);
  EXPECT_EQ(efb->ReadColor(0, 0), (Color8{8, 32, 57, 255}));
  EXPECT_EQ(efb->ReadDepth(639, 527), 0x123412u);

  // A rectangle running past the right and bottom edges is clipped; colour only.
  efb->ClearRect(630, 520, 100, 100, {255, 0, 0, 0}, 0, true, false);
  EXPECT_EQ(efb->ReadColor(630, 520), (Color8{255, 0, 0, 255}));
  EXPECT_EQ(efb->ReadColor(639, 527), (Color8{255, 0, 0, 255}));
  // Clipping leaves columns 630 to 639 and rows 520 to 527, so column 629 and row 519 are the
  // nearest pixels that must keep the earlier clear.
  EXPECT_EQ(efb->ReadColor(629, 527), (Color8{8, 32, 57, 255}));
  EXPECT_EQ(efb->ReadColor(639, 519), (Color8{8, 32, 57, 255}));
  EXPECT_EQ(efb->ReadDepth(630, 520), 0x123412u);
  // Depth only; a rectangle wholly outside changes nothing.
  efb->ClearRect(0, 0, 2, 1, {}, kMaxDepth, false, true);
  EXPECT_EQ(efb->ReadDepth(1, 0), kMaxDepth);
  EXPECT_EQ(efb->ReadDepth(2, 0), 0x123412u);
  EXPECT_EQ(efb->ReadColor(1, 0), (Color8{8, 32, 57, 255}));
  efb->ClearRect(640, 0, 10, 10, {}, 0);
  efb->ClearRect(0, 528, 10, 10, {}, 0);
  // 100 + 0xFFFFFFFF wraps to 99 in 32 bits, so a right edge summed before clipping would lie left
  // of the start and the clear would miss the last pixel.
  efb->ClearRect(100, 100, 0xFFFFFFFF, 0xFFFFFFFF, {0, 0, 255, 0}, 0);
  EXPECT_EQ(efb->ReadColor(639, 527), (Color8{0, 0, 255, 255}));
}

TEST(EmbeddedFrameBuffer, ChangingTheFormatRequantisesStoredPixels) {
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  efb->WriteColor(3, 4, {13, 200, 7, 0});
  efb->WriteDepth(3, 4, 0x123456);
  ASSERT_TRUE(efb->SetPixelFormat(PixelFormat::RGB565_Z16));
  // 13 -> 1 -> 8, 200 -> 50 -> 203, 7 -> 0.
  EXPECT_EQ(efb->ReadColor(3, 4), (Color8{8, 203, 0, 255}));
  EXPECT_EQ(efb->ReadDepth(3, 4), 0x123412u);
  // Returning to a wider format cannot bring back lost bits, so the original 13 stays 8.
  ASSERT_TRUE(efb->SetPixelFormat(PixelFormat::RGBA6_Z24));
  // Opaque alpha stays opaque; 8 and 203 are already 6-bit values (203 -> 50 -> 203).
  EXPECT_EQ(efb->ReadColor(3, 4), (Color8{8, 203, 0, 255}));
  EXPECT_FALSE(efb->SetPixelFormat(static_cast<PixelFormat>(3)));
  EXPECT_EQ(efb->Format(), PixelFormat::RGBA6_Z24);
}

TEST(EmbeddedFrameBuffer, PixelsOutsideTheBufferAreNeitherReadNorWritten) {
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  // 640 and 528 are the first column and row outside; 0xFFFFFFFF is what -1 turns into as an
  // unsigned coordinate.
  const uint32_t outside[][2] = {{640, 0}, {0, 528}, {0xFFFFFFFF, 5}, {5, 0xFFFFFFFF}};
  for (const auto& p : outside) {
    efb->WriteColor(p[0], p[1], {1, 2, 3, 4});
    efb->WriteDepth(p[0], p[1], 7);
    // Outside colour reads with alpha 0, unlike the starting black with alpha 255, so a read that
    // strays onto an untouched pixel is told apart.
    EXPECT_EQ(efb->ReadColor(p[0], p[1]), (Color8{0, 0, 0, 0}));
    EXPECT_EQ(efb->ReadDepth(p[0], p[1]), kMaxDepth);
  }
  // Nothing wrapped onto the next row or the first pixel.
  EXPECT_EQ(efb->ReadColor(0, 1), (Color8{0, 0, 0, 255}));
  EXPECT_EQ(efb->ReadColor(0, 0), (Color8{0, 0, 0, 255}));
}
