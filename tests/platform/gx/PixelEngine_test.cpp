// Pixel engine: alpha compare, depth modes (early and late), blending and logic
// operations, update masks and fog. Expected values are worked out by hand: blends are
// (s sf + d df) / 255 rounded to nearest, fog weights round(255 f).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "ColorPrinting.h"
#include "platform/gx/PixelEngine.h"

using namespace kestrel::gx;

namespace {

using CF = CompareFunction;

struct Engine {
  std::unique_ptr<EmbeddedFrameBuffer> efb = std::make_unique<EmbeddedFrameBuffer>();
  PixelEngine pe{*efb};
};

// Depth 65793 k is exactly k / 255 of the depth range (0xFFFFFF = 255 x 65793).
constexpr uint32_t DepthAt(uint32_t k) { return 65793u * k; }

}  // namespace

TEST(PixelEngine, AlphaCompareFunctionsAgainstTheReference) {
  Engine e;
  struct Case {
    CF function;
    bool below, equal, above;  // alpha 99, 100, 101 against reference 100
  };
  const Case cases[] = {
      {CF::NEVER, false, false, false}, {CF::LESS, true, false, false},  {CF::EQUAL, false, true, false},
      {CF::LEQUAL, true, true, false},  {CF::GREATER, false, false, true}, {CF::NEQUAL, true, false, true},
      {CF::GEQUAL, false, true, true},  {CF::ALWAYS, true, true, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(e.pe.SetAlphaCompare(c.function, 100, AlphaOp::AND, CF::ALWAYS, 0));
    EXPECT_EQ(e.pe.AlphaTestPasses(99), c.below) << "function " << int(c.function);
    EXPECT_EQ(e.pe.AlphaTestPasses(100), c.equal) << "function " << int(c.function);
    EXPECT_EQ(e.pe.AlphaTestPasses(101), c.above) << "function " << int(c.function);
  }
}

TEST(PixelEngine, AlphaCompareJoinsTwoComparisons) {
  Engine e;
  struct Case {
    CF comp0;
    uint8_t ref0;
    AlphaOp op;
    CF comp1;
    uint8_t ref1;
    uint8_t alpha;
    bool passes;
  };
  const Case cases[] = {
      // What the game sends: GREATER with reference 0 or 254 OR NEVER, and ALWAYS OR ALWAYS.
      {CF::GREATER, 0, AlphaOp::OR, CF::NEVER, 0, 0, false},
      {CF::GREATER, 0, AlphaOp::OR, CF::NEVER, 0, 1, true},
      {CF::GREATER, 254, AlphaOp::OR, CF::NEVER, 0, 254, false},
      {CF::GREATER, 254, AlphaOp::OR, CF::NEVER, 0, 255, true},
      {CF::ALWAYS, 0, AlphaOp::OR, CF::ALWAYS, 0, 0, true},
      // Each operation over both-true (128), first-false (32) and second-false (224),
      // with comp0 = alpha >= 64 and comp1 = alpha <= 192.
      {CF::GEQUAL, 64, AlphaOp::AND, CF::LEQUAL, 192, 128, true},
      {CF::GEQUAL, 64, AlphaOp::AND, CF::LEQUAL, 192, 32, false},
      {CF::GEQUAL, 64, AlphaOp::OR, CF::LEQUAL, 192, 32, true},
      {CF::GEQUAL, 64, AlphaOp::OR, CF::LEQUAL, 192, 224, true},
      {CF::GEQUAL, 64, AlphaOp::XOR, CF::LEQUAL, 192, 128, false},
      {CF::GEQUAL, 64, AlphaOp::XOR, CF::LEQUAL, 192, 224, true},
      {CF::GEQUAL, 64, AlphaOp::XNOR, CF::LEQUAL, 192, 128, true},
      {CF::GEQUAL, 64, AlphaOp::XNOR, CF::LEQUAL, 192, 32, false},
      // Both false.
      {CF::LESS, 10, AlphaOp::OR, CF::GREATER, 200, 100, false},
      {CF::LESS, 10, AlphaOp::XNOR, CF::GREATER, 200, 100, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(e.pe.SetAlphaCompare(c.comp0, c.ref0, c.op, c.comp1, c.ref1));
    EXPECT_EQ(e.pe.AlphaTestPasses(c.alpha), c.passes)
        << int(c.comp0) << "/" << int(c.ref0) << " op " << int(c.op) << " " << int(c.comp1) << "/"
        << int(c.ref1) << " alpha " << int(c.alpha);
  }
}

TEST(PixelEngine, DepthFunctionsCompareIncomingWithStoredAndUpdateOnPass) {
  struct Case {
    CF function;
    bool below, equal, above;  // incoming 0x7FFFFF, 0x800000, 0x800001 against 0x800000
  };
  const Case cases[] = {
      {CF::NEVER, false, false, false}, {CF::LESS, true, false, false},  {CF::EQUAL, false, true, false},
      {CF::LEQUAL, true, true, false},  {CF::GREATER, false, false, true}, {CF::NEQUAL, true, false, true},
      {CF::GEQUAL, false, true, true},  {CF::ALWAYS, true, true, true},
  };
  const uint32_t stored = 0x800000;
  const uint32_t incoming[3] = {0x7FFFFF, 0x800000, 0x800001};
  for (const Case& c : cases) {
    const bool expected[3] = {c.below, c.equal, c.above};
    for (int i = 0; i < 3; ++i) {
      for (bool update : {false, true}) {
        Engine e;
        e.efb->WriteDepth(4, 5, stored);
        ASSERT_TRUE(e.pe.SetDepthMode(true, c.function, update));
        const PixelFate fate = e.pe.DrawPixel(4, 5, incoming[i], {1, 2, 3, 4});
        EXPECT_EQ(fate, expected[i] ? PixelFate::Written : PixelFate::DepthTestFailed)
            << "function " << int(c.function) << " incoming " << incoming[i];
        const uint32_t after = expected[i] && update ? incoming[i] : stored;
        EXPECT_EQ(e.efb->ReadDepth(4, 5), after) << "function " << int(c.function) << " update " << update;
      }
    }
  }
}

TEST(PixelEngine, DepthCompareOffPassesWithoutWritingDepth) {
  Engine e;
  e.efb->WriteDepth(0, 0, 100);
  ASSERT_TRUE(e.pe.SetDepthMode(false, CF::NEVER, true));
  EXPECT_EQ(e.pe.DrawPixel(0, 0, 5000, {9, 9, 9, 9}), PixelFate::Written);
  EXPECT_EQ(e.efb->ReadDepth(0, 0), 100u);
  EXPECT_EQ(e.efb->ReadColor(0, 0), (Color8{9, 9, 9, 255}));
}

TEST(PixelEngine, DepthIsComparedAtTheBufferPrecision) {
  Engine e;
  ASSERT_TRUE(e.efb->SetPixelFormat(PixelFormat::RGB565_Z16));
  e.efb->WriteDepth(1, 1, 0x800000);  // stored as 0x8000, read 0x800080
  ASSERT_TRUE(e.pe.SetDepthMode(true, CF::EQUAL, true));
  EXPECT_EQ(e.pe.DrawPixel(1, 1, 0x8000FF, {}), PixelFate::Written);  // same 16 bits
  EXPECT_EQ(e.pe.DrawPixel(1, 1, 0x800100, {}), PixelFate::DepthTestFailed);
  ASSERT_TRUE(e.pe.SetDepthMode(true, CF::LESS, true));
  EXPECT_EQ(e.pe.DrawPixel(1, 1, 0x7FFFFF, {}), PixelFate::Written);
  EXPECT_EQ(e.efb->ReadDepth(1, 1), 0x7FFF7Fu);
}

TEST(PixelEngine, EarlyDepthRunsBeforeTexturingAndIsNotRepeated) {
  Engine e;
  ASSERT_TRUE(e.pe.SetDepthMode(true, CF::LESS, true));
  ASSERT_TRUE(e.pe.SetAlphaCompare(CF::GREATER, 0, AlphaOp::OR, CF::NEVER, 0));
  e.efb->WriteDepth(2, 2, 1000);
  e.efb->WriteDepth(3, 2, 1000);

  // After texturing (the default): the early call does nothing, and a pixel that
  // fails the alpha compare leaves depth alone.
  EXPECT_FALSE(e.pe.DepthBeforeTexturing());
  EXPECT_TRUE(e.pe.EarlyDepthTest(2, 2, 5000));
  EXPECT_EQ(e.efb->ReadDepth(2, 2), 1000u);
  EXPECT_EQ(e.pe.DrawPixel(2, 2, 500, {1, 1, 1, 0}), PixelFate::AlphaTestFailed);
  EXPECT_EQ(e.efb->ReadDepth(2, 2), 1000u);

  // Before texturing: the early test decides and writes depth even for a pixel the
  // alpha compare later drops; DrawPixel does not test again (LESS against the depth
  // just written would fail).
  e.pe.SetDepthBeforeTexturing(true);
  EXPECT_FALSE(e.pe.EarlyDepthTest(2, 2, 5000));
  EXPECT_TRUE(e.pe.EarlyDepthTest(2, 2, 500));
  EXPECT_EQ(e.efb->ReadDepth(2, 2), 500u);
  EXPECT_EQ(e.pe.DrawPixel(2, 2, 500, {1, 1, 1, 0}), PixelFate::AlphaTestFailed);
  EXPECT_TRUE(e.pe.EarlyDepthTest(3, 2, 700));
  EXPECT_EQ(e.pe.DrawPixel(3, 2, 700, {7, 7, 7, 7}), PixelFate::Written);
  EXPECT_EQ(e.efb->ReadColor(3, 2), (Color8{7, 7, 7, 255}));
  EXPECT_FALSE(e.pe.EarlyDepthTest(EmbeddedFrameBuffer::kWidth, 0, 0));
}

TEST(PixelEngine, BlendModesAndFactors) {
  Engine e;
  using F = BlendFactor;
  struct Case {
    const char* what;
    BlendMode mode;
    F source, destination;
    Color8 src, dst, expected;
  };
  const Case cases[] = {
      {"none", BlendMode::NONE, F::SRCALPHA, F::INVSRCALPHA, {10, 20, 30, 40}, {99, 99, 99, 99}, {10, 20, 30, 40}},
      // 200 x 128 / 255 = 100.4; (100 x 128 + 100 x 127) / 255 = 100; 200 x 127 / 255 = 99.6;
      // (128 x 128 + 255 x 127) / 255 = 191.25.
      {"alpha blend", BlendMode::BLEND, F::SRCALPHA, F::INVSRCALPHA, {200, 100, 0, 128}, {0, 100, 200, 255},
       {100, 100, 100, 191}},
      // Additive: (25600 + 25500) / 255 = 200.4; 63800 / 255 = 250.2; 50; alpha saturates.
      {"add", BlendMode::BLEND, F::SRCALPHA, F::ONE, {200, 100, 0, 128}, {100, 200, 50, 255}, {200, 250, 50, 255}},
      {"attenuate", BlendMode::BLEND, F::SRCALPHA, F::ZERO, {200, 100, 0, 128}, {100, 200, 50, 255},
       {100, 50, 0, 64}},
      // Modulate: source x destination colour; 200 x 128 / 255 = 100.4.
      {"modulate", BlendMode::BLEND, F::DSTCLR, F::ZERO, {200, 100, 50, 255}, {128, 255, 0, 255},
       {100, 100, 0, 255}},
      {"one one saturates", BlendMode::BLEND, F::ONE, F::ONE, {200, 200, 200, 200}, {100, 50, 0, 255},
       {255, 250, 200, 255}},
      // Destination alpha 64: 255 x 64 / 255; 255 x 191 / 255; (64 x 191) / 255 = 47.9.
      {"destination alpha", BlendMode::BLEND, F::DSTALPHA, F::INVDSTALPHA, {255, 0, 0, 0}, {0, 0, 255, 64},
       {64, 0, 191, 48}},
      // Factor 3 as destination factor is one less the source colour: 100 x 127 / 255 = 49.8.
      {"inverse source colour", BlendMode::BLEND, F::ZERO, F::INVSRCCLR, {255, 128, 0, 0}, {100, 100, 100, 100},
       {0, 50, 100, 100}},
      // Factor 2 as destination factor is the source colour: 128 + 100 x 128 / 255 = 178.2.
      {"source colour", BlendMode::BLEND, F::ONE, F::SRCCLR, {128, 0, 255, 255}, {100, 100, 100, 100},
       {178, 0, 255, 255}},
      // Factor 3 as source factor is one less the destination colour: 200 x 200 / 255 = 156.9.
      {"inverse destination colour", BlendMode::BLEND, F::INVDSTCLR, F::ZERO, {200, 200, 200, 200},
       {55, 0, 255, 255}, {157, 200, 0, 0}},
      {"subtract", BlendMode::SUBTRACT, F::ZERO, F::ZERO, {10, 200, 0, 5}, {100, 100, 100, 100}, {90, 0, 100, 95}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(e.pe.SetBlendMode(c.mode, c.source, c.destination, LogicOp::COPY));
    const Color8 out = e.pe.Blend(c.src, c.dst);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(PixelEngine, LogicOperationsOnEachComponent) {
  Engine e;
  const uint8_t s = 0xCA, d = 0xAC;
  const uint8_t expected[16] = {0x00, 0x88, 0x42, 0xCA, 0x24, 0xAC, 0x66, 0xEE,
                                0x11, 0x99, 0x53, 0xDB, 0x35, 0xBD, 0x77, 0xFF};
  for (uint32_t op = 0; op < 16; ++op) {
    ASSERT_TRUE(e.pe.SetBlendMode(BlendMode::LOGIC, BlendFactor::ONE, BlendFactor::ZERO, static_cast<LogicOp>(op)));
    const uint8_t v = expected[op];
    EXPECT_EQ(e.pe.Blend({s, s, s, s}, {d, d, d, d}), (Color8{v, v, v, v})) << "logic op " << op;
  }
}

TEST(PixelEngine, BlendReadsTheStoredDestinationAndUpdateMasksLimitTheWrite) {
  struct Case {
    bool color, alpha;
    Color8 expected;
  };
  // Destination (100, 100, 100, 255) is stored in RGBA6 as (101, 101, 101, 255).
  // Source (200, 0, 0, 128) blended by its alpha: (200 x 128 + 101 x 127) / 255 = 150.7
  // -> 151 -> 150 in 6 bits; 101 x 127 / 255 = 50.3 -> 48; alpha
  // (128 x 128 + 255 x 127) / 255 = 191.25 -> 191 -> 190.
  const Case cases[] = {
      {true, true, {150, 48, 48, 190}},
      {true, false, {150, 48, 48, 255}},
      {false, true, {101, 101, 101, 190}},
      {false, false, {101, 101, 101, 255}},
  };
  for (const Case& c : cases) {
    Engine e;
    ASSERT_TRUE(e.efb->SetPixelFormat(PixelFormat::RGBA6_Z24));
    e.efb->WriteColor(8, 9, {100, 100, 100, 255});
    ASSERT_TRUE(e.pe.SetBlendMode(BlendMode::BLEND, BlendFactor::SRCALPHA, BlendFactor::INVSRCALPHA, LogicOp::COPY));
    e.pe.SetColorUpdate(c.color);
    e.pe.SetAlphaUpdate(c.alpha);
    EXPECT_EQ(e.pe.DrawPixel(8, 9, 0, {200, 0, 0, 128}), PixelFate::Written);
    EXPECT_EQ(e.efb->ReadColor(8, 9), c.expected) << "colour " << c.color << " alpha " << c.alpha;
    EXPECT_EQ(e.efb->ReadDepth(8, 9), 0u);  // depth is written whatever the masks
  }
}

TEST(PixelEngine, FormatsWithoutAlphaBlendWithDestinationAlpha255) {
  for (PixelFormat format : {PixelFormat::RGB8_Z24, PixelFormat::RGB565_Z16}) {
    Engine e;
    ASSERT_TRUE(e.efb->SetPixelFormat(format));
    e.efb->Clear({0, 0, 0, 0}, kMaxDepth);
    ASSERT_TRUE(e.pe.SetBlendMode(BlendMode::BLEND, BlendFactor::DSTALPHA, BlendFactor::ZERO, LogicOp::COPY));
    EXPECT_EQ(e.pe.DrawPixel(7, 7, 0, {255, 255, 255, 0}), PixelFate::Written);
    EXPECT_EQ(e.efb->ReadColor(7, 7), (Color8{255, 255, 255, 255})) << "format " << int(format);
  }
}

TEST(PixelEngine, FogWeightAtDepthsForEachType) {
  Engine e;
  // Perspective, near 1 and far 2: depth fraction z is the distance 2 / (2 - z); fog
  // from 1 to 2 makes t = distance - 1. z 0.2 gives t 1/9, z 0.8 gives t 2/3.
  struct Case {
    FogType type;
    uint8_t atNear, at02, at08, atFar;
  };
  const Case cases[] = {
      {FogType::PERSP_LIN, 0, 28, 170, 255},      // 255 t
      {FogType::PERSP_EXP, 0, 117, 249, 254},     // 255 (1 - 2^-8t): 117.29, 248.68, 254.004
      {FogType::PERSP_EXP2, 0, 17, 233, 254},     // 255 (1 - 2^-8t^2): 16.87, 233.31
      {FogType::PERSP_REVEXP, 1, 2, 40, 255},     // 255 2^-8(1-t): 0.996, 1.84, 40.16
      {FogType::PERSP_REVEXP2, 1, 3, 138, 255},   // 255 2^-8(1-t)^2: 3.19, 137.71
      {FogType::NONE, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(e.pe.SetFog(c.type, 1.0f, 2.0f, 1.0f, 2.0f, {}));
    EXPECT_EQ(e.pe.FogWeight(0, 0), c.atNear) << "type " << int(c.type);
    EXPECT_EQ(e.pe.FogWeight(0, DepthAt(51)), c.at02) << "type " << int(c.type);
    EXPECT_EQ(e.pe.FogWeight(0, DepthAt(204)), c.at08) << "type " << int(c.type);
    EXPECT_EQ(e.pe.FogWeight(0, kMaxDepth), c.atFar) << "type " << int(c.type);
  }
  // Orthographic: the distance is linear in depth. Near 0, far 255, fog 55 to 155.
  ASSERT_TRUE(e.pe.SetFog(FogType::ORTHO_LIN, 55.0f, 155.0f, 0.0f, 255.0f, {}));
  EXPECT_EQ(e.pe.FogWeight(0, DepthAt(40)), 0);
  EXPECT_EQ(e.pe.FogWeight(0, DepthAt(80)), 64);  // t = 0.25 -> 63.75
  EXPECT_EQ(e.pe.FogWeight(0, DepthAt(200)), 255);
  // Start = end is a step at that distance.
  ASSERT_TRUE(e.pe.SetFog(FogType::ORTHO_LIN, 100.0f, 100.0f, 0.0f, 255.0f, {}));
  EXPECT_EQ(e.pe.FogWeight(0, DepthAt(99)), 0);
  EXPECT_EQ(e.pe.FogWeight(0, DepthAt(101)), 255);
  EXPECT_FALSE(e.pe.SetFog(static_cast<FogType>(3), 0, 1, 0, 1, {}));
  EXPECT_FALSE(e.pe.SetFog(static_cast<FogType>(8), 0, 1, 0, 1, {}));
}

TEST(PixelEngine, FogMixesColourButNotAlpha) {
  Engine e;
  ASSERT_TRUE(e.pe.SetFog(FogType::PERSP_LIN, 1.0f, 2.0f, 1.0f, 2.0f, {255, 255, 255, 0}));
  // Weight 170: (85 x 0 + 170 x 255) / 255 = 170; (85 x 100 + 43350) / 255 = 203.3;
  // (85 x 200 + 43350) / 255 = 236.7.
  EXPECT_EQ(e.pe.ApplyFog(0, DepthAt(204), {0, 100, 200, 77}), (Color8{170, 203, 237, 77}));
  EXPECT_EQ(e.pe.DrawPixel(5, 5, DepthAt(204), {0, 100, 200, 77}), PixelFate::Written);
  EXPECT_EQ(e.efb->ReadColor(5, 5), (Color8{170, 203, 237, 255}));
}

TEST(PixelEngine, FogRangeTableGrowsWithDistanceFromTheCentre) {
  // 640 wide, projection x scale 1: entry k is sqrt(1 + (0.1 (k + 1))^2) x 256.
  const FogRangeTable table = MakeFogRangeTable(640, 1.0f);
  const uint16_t expected[kFogRangeEntries] = {257, 261, 267, 276, 286, 299, 312, 328, 344, 362};
  for (uint32_t k = 0; k < kFogRangeEntries; ++k) EXPECT_EQ(table.factor[k], expected[k]) << "entry " << k;
  for (const FogRangeTable& flat :
       {MakeFogRangeTable(0, 1.0f), MakeFogRangeTable(640, 0.0f), MakeFogRangeTable(640, NAN),
        MakeFogRangeTable(640, INFINITY)})
    for (uint16_t factor : flat.factor) EXPECT_EQ(factor, 256);
}

TEST(PixelEngine, FogRangeAdjustmentLengthensDistancesAwayFromTheCentre) {
  Engine e;
  ASSERT_TRUE(e.pe.SetFog(FogType::ORTHO_LIN, 0.0f, 255.0f, 0.0f, 255.0f, {}));
  e.pe.SetFogRangeAdjust(true, 320, MakeFogRangeTable(640, 1.0f));
  struct Case {
    uint32_t x;
    uint8_t weight;  // distance 100 at the centre
  };
  const Case cases[] = {
      {320, 100},  // factor 1
      {336, 100},  // 16 from the centre: (256 + 257) / 2 / 256 -> 100.2
      {272, 101},  // 48: between entries 0 and 1, (257 + 261) / 2 / 256 -> 101.2
      {640, 141},  // 320 and past: the last entry, 362 / 256 -> 141.4
      {0, 141},
  };
  for (const Case& c : cases) EXPECT_EQ(e.pe.FogWeight(c.x, DepthAt(100)), c.weight) << "x " << c.x;
  e.pe.SetFogRangeAdjust(false, 320, MakeFogRangeTable(640, 1.0f));
  EXPECT_EQ(e.pe.FogWeight(0, DepthAt(100)), 100);
}

TEST(PixelEngine, Exp2NegativeIsExactWhereItCanBe) {
  EXPECT_EQ(Exp2Negative(0.0), 1.0);
  EXPECT_EQ(Exp2Negative(1.0), 0.5);
  EXPECT_EQ(Exp2Negative(8.0), 1.0 / 256.0);
  EXPECT_NEAR(Exp2Negative(0.5), 0.70710678118654752, 1e-15);
  EXPECT_NEAR(Exp2Negative(7.25), 0.006569503244169645, 1e-17);
  EXPECT_EQ(Exp2Negative(-3.0), 1.0);
}

TEST(PixelEngine, PixelsOutsideTheBufferAndRefusedSettings) {
  Engine e;
  EXPECT_EQ(e.pe.DrawPixel(EmbeddedFrameBuffer::kWidth, 0, 0, {}), PixelFate::Outside);
  EXPECT_EQ(e.pe.DrawPixel(0, EmbeddedFrameBuffer::kHeight, 0, {}), PixelFate::Outside);
  EXPECT_FALSE(e.pe.SetAlphaCompare(static_cast<CF>(8), 0, AlphaOp::AND, CF::ALWAYS, 0));
  EXPECT_FALSE(e.pe.SetAlphaCompare(CF::ALWAYS, 0, static_cast<AlphaOp>(4), CF::ALWAYS, 0));
  EXPECT_FALSE(e.pe.SetDepthMode(true, static_cast<CF>(9), true));
  // The sentinel after the last blend mode is refused, and the state kept.
  ASSERT_TRUE(e.pe.SetBlendMode(BlendMode::SUBTRACT, BlendFactor::ONE, BlendFactor::ONE, LogicOp::COPY));
  EXPECT_FALSE(e.pe.SetBlendMode(static_cast<BlendMode>(4), BlendFactor::ONE, BlendFactor::ZERO, LogicOp::COPY));
  EXPECT_FALSE(e.pe.SetBlendMode(BlendMode::BLEND, static_cast<BlendFactor>(8), BlendFactor::ZERO, LogicOp::COPY));
  EXPECT_FALSE(e.pe.SetBlendMode(BlendMode::LOGIC, BlendFactor::ONE, BlendFactor::ZERO, static_cast<LogicOp>(16)));
  EXPECT_EQ(e.pe.Blend({10, 10, 10, 10}, {30, 30, 30, 30}), (Color8{20, 20, 20, 20}));
}

// DrawPixels has a loop of its own for the usual state; for every format, depth
// function, alpha compare and update setting it must leave the buffer exactly as
// DrawPixel pixel by pixel does, pixels outside the buffer and repeated ones included.
TEST(PixelEngine, DrawingSeveralPixelsAtOnceMatchesDrawingEachInTurn) {
  uint32_t seed = 5;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  const PixelFormat formats[] = {PixelFormat::RGB8_Z24, PixelFormat::RGBA6_Z24, PixelFormat::RGB565_Z16};
  for (int round = 0; round < 60; ++round) {
    Engine batch, single;
    const PixelFormat format = formats[next(3)];
    const auto function = static_cast<CF>(next(8));
    const bool compare = next(4) != 0, update = next(4) != 0, early = next(6) == 0;
    const bool colorUpdate = next(6) != 0, alphaUpdate = next(6) != 0, blend = next(6) == 0;
    const auto alpha = static_cast<CF>(next(8));
    const auto reference = static_cast<uint8_t>(next(256));
    for (Engine* e : {&batch, &single}) {
      ASSERT_TRUE(e->efb->SetPixelFormat(format));
      e->efb->Clear(Color8{10, 20, 30, 40}, DepthAt(128));
      ASSERT_TRUE(e->pe.SetDepthMode(compare, function, update));
      ASSERT_TRUE(e->pe.SetAlphaCompare(alpha, reference, AlphaOp::AND, CF::ALWAYS, 0));
      ASSERT_TRUE(e->pe.SetBlendMode(blend ? BlendMode::BLEND : BlendMode::NONE, BlendFactor::SRCALPHA,
                                     BlendFactor::INVSRCALPHA, LogicOp::COPY));
      e->pe.SetDepthBeforeTexturing(early);
      e->pe.SetColorUpdate(colorUpdate);
      e->pe.SetAlphaUpdate(alphaUpdate);
    }
    constexpr uint32_t kCount = 16;
    PixelAt pixels[kCount];
    Color8 colors[kCount];
    for (uint32_t i = 0; i < kCount; ++i) {
      // A small corner (so that pixels repeat) and now and then one past the edge.
      pixels[i] = PixelAt{next(8) == 0 ? EmbeddedFrameBuffer::kWidth + next(4) : next(4), next(3),
                          DepthAt(next(256)) + next(300)};
      colors[i] = Color8{static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                         static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256))};
    }
    batch.pe.DrawPixels(pixels, colors, kCount);
    for (uint32_t i = 0; i < kCount; ++i) single.pe.DrawPixel(pixels[i].x, pixels[i].y, pixels[i].depth, colors[i]);
    for (uint32_t y = 0; y < 3; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        ASSERT_EQ(batch.efb->ReadColor(x, y), single.efb->ReadColor(x, y)) << "round " << round;
        ASSERT_EQ(batch.efb->ReadDepth(x, y), single.efb->ReadDepth(x, y)) << "round " << round;
      }
    }
  }
}

namespace {

// A pixel engine state for comparing DrawPixels with DrawPixel.
struct DrawState {
  PixelFormat format = PixelFormat::RGB8_Z24;
  BlendMode mode = BlendMode::BLEND;
  BlendFactor source = BlendFactor::SRCALPHA;
  BlendFactor destination = BlendFactor::INVSRCALPHA;
  LogicOp logic = LogicOp::COPY;
  bool depthCompare = false;
  CF depthFunction = CF::ALWAYS;
  bool depthUpdate = false;
  CF alphaFunction = CF::ALWAYS;
  uint8_t alphaReference = 0;
  bool colorUpdate = true;
  bool alphaUpdate = true;
  FogType fog = FogType::NONE;
  bool fogRangeAdjust = false;
};

// Draws the same 64 pixels (over a small corner, so that pixels repeat and blend over
// themselves, one now and then past the edge) with DrawPixels on `batch` and with
// DrawPixel one by one on `single`, after giving both the state and the same picture
// in the corner, and compares the corners. The engines are reused from state to state
// (each sets everything it reads), since making frame buffers is what costs.
// Placed in `Rows`, the pixels come as a rasteriser hands them on: runs along the
// rows of the corner, neighbour after neighbour, now and then one skipped or past the
// edge. Placed in `ScatteredFours`, as the scan of small triangles hands them on: each
// four at four different pixels anywhere in the corner, now and then one past the
// edge or a four with a pixel twice.
enum class Placement { Anywhere, Rows, ScatteredFours };
void ExpectBatchDrawsAsSinglePixels(Engine& batch, Engine& single, const DrawState& s, uint32_t seed,
                                    const std::string& what, Placement placement = Placement::Anywhere) {
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (Engine* e : {&batch, &single}) {
    ASSERT_TRUE(e->efb->SetPixelFormat(s.format));
    ASSERT_TRUE(e->pe.SetDepthMode(s.depthCompare, s.depthFunction, s.depthUpdate));
    ASSERT_TRUE(e->pe.SetAlphaCompare(s.alphaFunction, s.alphaReference, AlphaOp::AND, CF::ALWAYS, 0));
    ASSERT_TRUE(e->pe.SetBlendMode(s.mode, s.source, s.destination, s.logic));
    e->pe.SetColorUpdate(s.colorUpdate);
    e->pe.SetAlphaUpdate(s.alphaUpdate);
    // Fog across the depths drawn; a small projection scale makes the range factors
    // differ from column to column of the corner.
    ASSERT_TRUE(e->pe.SetFog(s.fog, 1.0f, 2.0f, 1.0f, 2.0f, Color8{200, 90, 30, 7}));
    e->pe.SetFogRangeAdjust(s.fogRangeAdjust, 2, MakeFogRangeTable(640, 0.01f));
  }
  uint32_t pictureSeed = seed;
  for (Engine* e : {&batch, &single}) {
    seed = pictureSeed;
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 6; ++x) {
        e->efb->WriteColor(x, y, Color8{static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                                        static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256))});
        // Scattered fours meet stored depths equal to theirs often: few depths.
        e->efb->WriteDepth(x, y, placement == Placement::ScatteredFours ? DepthAt(85 * next(4)) : DepthAt(next(256)));
      }
    }
  }
  constexpr uint32_t kCount = 64;
  PixelAt pixels[kCount];
  Color8 colors[kCount];
  for (uint32_t i = 0; i < kCount; ++i) {
    pixels[i] = PixelAt{next(16) == 0 ? EmbeddedFrameBuffer::kWidth + next(4) : next(6), next(4),
                        DepthAt(next(256)) + next(300)};
    if (placement == Placement::Rows) {
      const uint32_t place = i + i / 10;  // every tenth place skipped
      pixels[i].x = next(24) == 0 ? EmbeddedFrameBuffer::kWidth - 1 + place % 2 : place % 6;
      pixels[i].y = place / 6 % 4;
    }
    if (placement == Placement::ScatteredFours) {
      const uint32_t first = i - i % 4;
      const bool twice = i % 4 == 3 && next(8) == 0;
      const auto taken = [&](uint32_t x, uint32_t y) {
        for (uint32_t k = first; k < i; ++k) {
          if (pixels[k].x == x && pixels[k].y == y) return true;
        }
        return false;
      };
      do {
        pixels[i].x = next(24) == 0 ? EmbeddedFrameBuffer::kWidth + next(4) : next(6);
        pixels[i].y = next(4);
      } while (twice ? !taken(pixels[i].x, pixels[i].y) : taken(pixels[i].x, pixels[i].y));
      pixels[i].depth = next(8) == 0 ? DepthAt(255) + next(300) : DepthAt(85 * next(4));
    }
    // Extremes often: 0 and 255 are where saturation and rounding go wrong.
    const auto component = [&] {
      const uint32_t pick = next(8);
      return static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : next(256));
    };
    colors[i] = Color8{component(), component(), component(), component()};
  }
  batch.pe.DrawPixels(pixels, colors, kCount);
  for (uint32_t i = 0; i < kCount; ++i) single.pe.DrawPixel(pixels[i].x, pixels[i].y, pixels[i].depth, colors[i]);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      ASSERT_EQ(batch.efb->ReadColor(x, y), single.efb->ReadColor(x, y)) << what << " at " << x << ", " << y;
      ASSERT_EQ(batch.efb->ReadDepth(x, y), single.efb->ReadDepth(x, y)) << what << " at " << x << ", " << y;
    }
  }
}

const PixelFormat kEveryPixelFormat[] = {PixelFormat::RGB8_Z24, PixelFormat::RGBA6_Z24, PixelFormat::RGB565_Z16};

}  // namespace

// DrawPixels blends a batch with the factors chosen once; every pair of factors of
// every blend mode, in every format and with each update mask, must give DrawPixel's
// pixels, including blends over pixels the batch has just written.
TEST(PixelEngine, BatchBlendingMatchesPixelByPixelForEveryModeAndFactor) {
  const std::pair<bool, bool> masks[] = {{true, true}, {true, false}, {false, true}};
  uint32_t seed = 11;
  Engine batch, single;
  for (PixelFormat format : kEveryPixelFormat) {
    for (auto [colorUpdate, alphaUpdate] : masks) {
      DrawState s;
      s.format = format;
      s.colorUpdate = colorUpdate;
      s.alphaUpdate = alphaUpdate;
      for (uint32_t source = 0; source < 8; ++source) {
        for (uint32_t destination = 0; destination < 8; ++destination) {
          s.source = static_cast<BlendFactor>(source);
          s.destination = static_cast<BlendFactor>(destination);
          ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed,
                                         "format " + std::to_string(int(format)) + " factors " +
                                             std::to_string(source) + ", " + std::to_string(destination) +
                                             " updates " + std::to_string(colorUpdate) + std::to_string(alphaUpdate));
        }
      }
      for (BlendMode mode : {BlendMode::SUBTRACT, BlendMode::NONE}) {
        s.mode = mode;
        ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed, "format " + std::to_string(int(format)) + " mode " +
                                                      std::to_string(int(mode)));
      }
      s.mode = BlendMode::LOGIC;
      for (uint32_t logic = 0; logic < 16; ++logic) {
        s.logic = static_cast<LogicOp>(logic);
        ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed, "format " + std::to_string(int(format)) + " logic " +
                                                      std::to_string(logic));
      }
    }
  }
}

// The same with every depth function (compare on, update on and off) and every alpha
// compare, under the blend the game's translucent surfaces use and without blending.
TEST(PixelEngine, BatchDrawingMatchesPixelByPixelForEveryDepthAndAlphaCompare) {
  uint32_t seed = 101;
  Engine batch, single;
  for (BlendMode mode : {BlendMode::BLEND, BlendMode::NONE}) {
    for (uint32_t function = 0; function < 8; ++function) {
      for (bool update : {true, false}) {
        DrawState s;
        s.mode = mode;
        s.depthCompare = true;
        s.depthFunction = static_cast<CF>(function);
        s.depthUpdate = update;
        ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed,
                                       "mode " + std::to_string(int(mode)) + " depth function " +
                                           std::to_string(function) + " update " + std::to_string(update));
      }
      DrawState s;
      s.mode = mode;
      s.alphaFunction = static_cast<CF>(function);
      s.alphaReference = 128;
      ExpectBatchDrawsAsSinglePixels(
          batch, single, s, ++seed, "mode " + std::to_string(int(mode)) + " alpha function " + std::to_string(function));
    }
  }
}

// The blend draws neighbouring pixels of a row four or two at a time, the opaque draw four
// at a time: for every pair of factors, both blend modes and no blending, every depth
// function and each update mask, in every format, runs of neighbours must give
// DrawPixel's pixels, including runs of which some pixel fails a test.
TEST(PixelEngine, BatchBlendingOfNeighbouringPixelsMatchesPixelByPixel) {
  uint32_t seed = 503;
  Engine batch, single;
  for (PixelFormat format : kEveryPixelFormat) {
    DrawState s;
    s.format = format;
    const std::string in = "format " + std::to_string(int(format));
    for (uint32_t source = 0; source < 8; ++source) {
      for (uint32_t destination = 0; destination < 8; ++destination) {
        s.source = static_cast<BlendFactor>(source);
        s.destination = static_cast<BlendFactor>(destination);
        ExpectBatchDrawsAsSinglePixels(
            batch, single, s, ++seed,
            in + " factors " + std::to_string(source) + ", " + std::to_string(destination), Placement::Rows);
      }
    }
    const std::pair<bool, bool> masks[] = {{true, true}, {true, false}, {false, true}};
    for (auto [colorUpdate, alphaUpdate] : masks) {
      s.mode = BlendMode::NONE;
      s.colorUpdate = colorUpdate;
      s.alphaUpdate = alphaUpdate;
      s.depthCompare = colorUpdate;
      s.depthFunction = CF::LEQUAL;
      s.depthUpdate = true;
      ExpectBatchDrawsAsSinglePixels(
          batch, single, s, ++seed,
          in + " no blending, updates " + std::to_string(colorUpdate) + std::to_string(alphaUpdate), Placement::Rows);
    }
    s.colorUpdate = s.alphaUpdate = true;
    for (BlendMode mode : {BlendMode::BLEND, BlendMode::SUBTRACT, BlendMode::NONE}) {
      s.mode = mode;
      s.depthCompare = true;
      for (uint32_t function = 0; function < 8; ++function) {
        s.depthFunction = static_cast<CF>(function);
        s.depthUpdate = function % 2 == 0;
        ExpectBatchDrawsAsSinglePixels(
            batch, single, s, ++seed,
            in + " mode " + std::to_string(int(mode)) + " depth function " + std::to_string(function), Placement::Rows);
      }
      s.depthCompare = false;
      s.alphaFunction = CF::GREATER;
      s.alphaReference = 128;
      ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed, in + " mode " + std::to_string(int(mode)) + " alpha",
                                     Placement::Rows);
      s.alphaFunction = CF::ALWAYS;
    }
  }
}

// Fogged batches are fogged first and drawn by the fog-free loops: every fog type, with
// and without range adjustment, under blending, subtraction, no blending and a logic
// operation, in every format, must give DrawPixel's pixels.
TEST(PixelEngine, FoggedBatchesMatchPixelByPixel) {
  const FogType types[] = {FogType::PERSP_LIN, FogType::PERSP_EXP, FogType::PERSP_EXP2, FogType::PERSP_REVEXP,
                           FogType::PERSP_REVEXP2, FogType::ORTHO_LIN, FogType::ORTHO_EXP2};
  uint32_t seed = 907;
  Engine batch, single;
  for (PixelFormat format : kEveryPixelFormat) {
    for (FogType fog : types) {
      for (bool rangeAdjust : {false, true}) {
        for (BlendMode mode : {BlendMode::BLEND, BlendMode::SUBTRACT, BlendMode::NONE, BlendMode::LOGIC}) {
          DrawState s;
          s.format = format;
          s.fog = fog;
          s.fogRangeAdjust = rangeAdjust;
          s.mode = mode;
          s.logic = LogicOp::XOR;
          s.depthCompare = true;
          s.depthFunction = CF::LEQUAL;
          s.depthUpdate = true;
          const std::string what = "format " + std::to_string(int(format)) + " fog " + std::to_string(int(fog)) +
                                   " range " + std::to_string(rangeAdjust) + " mode " + std::to_string(int(mode));
          ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed, what, Placement::Rows);
          ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed, what + " anywhere");
        }
      }
    }
  }
}

// The opaque draw tests four fragments at four different pixels together, wherever
// they lie: for every depth function (compare on and off, update on and off), each
// update mask and an alpha compare, in every format, fours scattered over the corner
// (with some past the edge or at one pixel twice) must give DrawPixel's pixels.
TEST(PixelEngine, OpaqueDrawingOfScatteredFoursMatchesPixelByPixel) {
  uint32_t seed = 907;
  Engine batch, single;
  const std::pair<bool, bool> masks[] = {{true, true}, {true, false}, {false, true}};
  for (PixelFormat format : kEveryPixelFormat) {
    for (auto [colorUpdate, alphaUpdate] : masks) {
      for (uint32_t function = 0; function < 8; ++function) {
        for (const bool compare : {true, false}) {
          for (const bool update : {true, false}) {
            DrawState s;
            s.format = format;
            s.mode = BlendMode::NONE;
            s.colorUpdate = colorUpdate;
            s.alphaUpdate = alphaUpdate;
            s.depthCompare = compare;
            s.depthFunction = static_cast<CF>(function);
            s.depthUpdate = update;
            s.alphaFunction = function == 3 ? CF::GREATER : CF::ALWAYS;
            s.alphaReference = 128;
            ExpectBatchDrawsAsSinglePixels(batch, single, s, ++seed,
                                           "format " + std::to_string(int(format)) + " updates " +
                                               std::to_string(colorUpdate) + std::to_string(alphaUpdate) +
                                               " depth function " + std::to_string(function) + " compare " +
                                               std::to_string(compare) + " update " + std::to_string(update),
                                           Placement::ScatteredFours);
          }
        }
      }
    }
  }
}
