// TEV: the stage arithmetic (bias, scale, clamp, rounding), every input, konst and
// swap selection, register chaining and the stages it refuses. Expected values are
// worked out by hand from the formula scale x (d +- ((255 - c) a + c b) / 255 + bias),
// rounded to nearest with halves up.

#include <gtest/gtest.h>

#include <algorithm>

#include "ColorPrinting.h"
#include "platform/gx/Tev.h"

using namespace kestrel::gx;

namespace {

// The colours of `count` pixels given one set of inputs each, through EvaluateRows
// eight pixels at a time.
void EvaluateBatch(const Tev& tev, const TevInputs* inputs, uint32_t count, Color8* colors) {
  constexpr uint32_t kLanes = 8;
  alignas(16) Color8 channels[2][kLanes] = {};
  alignas(16) Color8 textures[kMaxTevStages][kLanes] = {};
  TevRows rows;
  for (uint32_t c = 0; c < 2; ++c) rows.channels[c] = channels[c];
  for (uint32_t s = 0; s < kMaxTevStages; ++s) rows.textures[s] = textures[s];
  for (uint32_t first = 0; first < count; first += kLanes) {
    const uint32_t n = std::min(kLanes, count - first);
    for (uint32_t l = 0; l < n; ++l) {
      const TevInputs& in = inputs[first + l];
      for (uint32_t c = 0; c < 2; ++c) channels[c][l] = in.channels[c];
      for (uint32_t s = 0; s < kMaxTevStages; ++s) textures[s][l] = in.textures[s];
    }
    tev.EvaluateRows(rows, n, colors + first);
  }
}

// The colours of `count` pixels (at most kLongRow) through one EvaluateRows call.
constexpr uint32_t kLongRow = 48;
void EvaluateRow(const Tev& tev, const TevInputs* inputs, uint32_t count, Color8* colors) {
  alignas(16) Color8 channels[2][kLongRow] = {};
  alignas(16) Color8 textures[kMaxTevStages][kLongRow] = {};
  TevRows rows;
  for (uint32_t c = 0; c < 2; ++c) rows.channels[c] = channels[c];
  for (uint32_t s = 0; s < kMaxTevStages; ++s) rows.textures[s] = textures[s];
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t c = 0; c < 2; ++c) channels[c][i] = inputs[i].channels[c];
    for (uint32_t s = 0; s < kMaxTevStages; ++s) textures[s][i] = inputs[i].textures[s];
  }
  tev.EvaluateRows(rows, count, colors);
}

// A stage that passes input d through unchanged (colour and alpha), with no texture.
TevStage PassStage(TevColorArg color, TevAlphaArg alpha) {
  TevStage stage;
  stage.texMap = kTevNoTexture;
  stage.texCoord = kTevNoTexture;
  stage.colorA = stage.colorB = stage.colorC = TevColorArg::ZERO;
  stage.colorD = color;
  stage.alphaA = stage.alphaB = stage.alphaC = TevAlphaArg::ZERO;
  stage.alphaD = alpha;
  return stage;
}

Color8 EvaluateOne(Tev& tev, const TevStage& stage, const TevInputs& inputs) {
  EXPECT_TRUE(tev.SetStage(0, stage));
  EXPECT_TRUE(tev.SetStageCount(1));
  return tev.Evaluate(inputs);
}

}  // namespace

TEST(Tev, CombineRoundsScalesBiasesAndClamps) {
  struct Case {
    int32_t a, b, c, d;
    TevOp op;
    TevBias bias;
    TevScale scale;
    bool clamp;
    int32_t expected;
  };
  using O = TevOp;
  using B = TevBias;
  using S = TevScale;
  const Case cases[] = {
      // Interpolation: exact in 255ths, rounded once.
      {0, 255, 128, 0, O::ADD, B::ZERO, S::SCALE_1, true, 128},
      {0, 128, 128, 0, O::ADD, B::ZERO, S::SCALE_1, true, 64},    // 16384 / 255 = 64.25
      {0, 200, 100, 0, O::ADD, B::ZERO, S::SCALE_1, true, 78},    // 20000 / 255 = 78.43
      {100, 200, 255, 0, O::ADD, B::ZERO, S::SCALE_1, true, 200},  // c = 255 takes b whole
      {100, 200, 0, 0, O::ADD, B::ZERO, S::SCALE_1, true, 100},    // c = 0 takes a whole
      {60, 200, 51, 0, O::ADD, B::ZERO, S::SCALE_1, true, 88},     // (204 x 60 + 51 x 200) / 255 = 88
      // Add and subtract, clamped to 0..255 or kept in the register range.
      {0, 100, 255, 200, O::ADD, B::ZERO, S::SCALE_1, true, 255},
      {0, 100, 255, 200, O::ADD, B::ZERO, S::SCALE_1, false, 300},
      {0, 100, 255, 50, O::SUB, B::ZERO, S::SCALE_1, true, 0},
      {0, 100, 255, 50, O::SUB, B::ZERO, S::SCALE_1, false, -50},
      {0, 255, 255, -100, O::ADD, B::ZERO, S::SCALE_1, true, 155},
      // Bias is +-128 before the scale.
      {0, 0, 0, 10, O::ADD, B::ADDHALF, S::SCALE_1, true, 138},
      {0, 0, 0, 10, O::ADD, B::SUBHALF, S::SCALE_1, true, 0},
      {0, 0, 0, 10, O::ADD, B::SUBHALF, S::SCALE_1, false, -118},
      {0, 0, 0, 100, O::ADD, B::ADDHALF, S::SCALE_2, false, 456},
      // Scales.
      {0, 0, 0, 100, O::ADD, B::ZERO, S::SCALE_2, true, 200},
      {0, 0, 0, 60, O::ADD, B::ZERO, S::SCALE_4, true, 240},
      {0, 0, 0, 100, O::ADD, B::ZERO, S::SCALE_4, true, 255},
      {0, 0, 0, 100, O::ADD, B::ZERO, S::SCALE_4, false, 400},
      {0, 0, 0, 200, O::ADD, B::ZERO, S::DIVIDE_2, true, 100},
      {0, 64, 255, 0, O::ADD, B::ZERO, S::SCALE_2, true, 128},
      // Halves round up, also below zero.
      {0, 0, 0, 201, O::ADD, B::ZERO, S::DIVIDE_2, true, 101},
      {0, 0, 0, 1, O::ADD, B::ZERO, S::DIVIDE_2, true, 1},
      {0, 1, 255, 0, O::SUB, B::ZERO, S::DIVIDE_2, false, 0},
      {0, 3, 255, 0, O::SUB, B::ZERO, S::DIVIDE_2, false, -1},
      // Unclamped results saturate at the 11-bit register range.
      {0, 255, 255, 1023, O::ADD, B::ZERO, S::SCALE_1, false, 1023},
      {0, 255, 255, -1024, O::SUB, B::ZERO, S::SCALE_1, false, -1024},
      {0, 0, 0, 1000, O::ADD, B::ZERO, S::SCALE_4, false, 1023},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TevCombine(c.a, c.b, c.c, c.d, c.op, c.bias, c.scale, c.clamp), c.expected)
        << "a " << c.a << " b " << c.b << " c " << c.c << " d " << c.d << " op " << int(c.op) << " bias "
        << int(c.bias) << " scale " << int(c.scale) << " clamp " << c.clamp;
}

TEST(Tev, EveryColorAndAlphaInputReadsItsSource) {
  Tev tev;
  tev.SetRegister(TevRegister::PREV, {10, 20, 30, 40});
  tev.SetRegister(TevRegister::REG0, {50, 60, 70, 80});
  tev.SetRegister(TevRegister::REG1, {90, 100, 110, 120});
  tev.SetRegister(TevRegister::REG2, {130, 140, 150, 160});
  tev.SetKonstColor(0, {1, 2, 3, 4});
  TevInputs inputs;
  inputs.channels[0] = {55, 66, 77, 88};
  inputs.textures[0] = {11, 22, 33, 44};

  struct ColorCase {
    TevColorArg arg;
    uint8_t r, g, b;
  };
  const ColorCase colorCases[] = {
      {TevColorArg::CPREV, 10, 20, 30},  {TevColorArg::APREV, 40, 40, 40},  {TevColorArg::C0, 50, 60, 70},
      {TevColorArg::A0, 80, 80, 80},     {TevColorArg::C1, 90, 100, 110},   {TevColorArg::A1, 120, 120, 120},
      {TevColorArg::C2, 130, 140, 150},  {TevColorArg::A2, 160, 160, 160},  {TevColorArg::TEXC, 11, 22, 33},
      {TevColorArg::TEXA, 44, 44, 44},   {TevColorArg::RASC, 55, 66, 77},   {TevColorArg::RASA, 88, 88, 88},
      {TevColorArg::ONE, 255, 255, 255}, {TevColorArg::HALF, 128, 128, 128}, {TevColorArg::KONST, 1, 2, 3},
      {TevColorArg::ZERO, 0, 0, 0},
  };
  for (const ColorCase& c : colorCases) {
    for (int slot = 0; slot < 2; ++slot) {
      // As input d (passed through) and as input b with c = ONE (through the 8-bit path).
      TevStage stage = PassStage(c.arg, TevAlphaArg::ZERO);
      stage.texMap = 0;
      if (slot == 1) {
        stage.colorD = TevColorArg::ZERO;
        stage.colorB = c.arg;
        stage.colorC = TevColorArg::ONE;
      }
      const Color8 out = EvaluateOne(tev, stage, inputs);
      EXPECT_EQ(out, (Color8{c.r, c.g, c.b, 0})) << "colour input " << int(c.arg) << " slot " << slot;
    }
  }

  struct AlphaCase {
    TevAlphaArg arg;
    uint8_t a;
  };
  const AlphaCase alphaCases[] = {
      {TevAlphaArg::APREV, 40}, {TevAlphaArg::A0, 80},   {TevAlphaArg::A1, 120},    {TevAlphaArg::A2, 160},
      {TevAlphaArg::TEXA, 44},  {TevAlphaArg::RASA, 88}, {TevAlphaArg::KONST, 255}, {TevAlphaArg::ZERO, 0},
  };
  for (const AlphaCase& c : alphaCases) {
    TevStage stage = PassStage(TevColorArg::ZERO, c.arg);
    stage.texMap = 0;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs).a, c.a) << "alpha input " << int(c.arg);
  }
}

TEST(Tev, DefaultStageModulatesTextureByRasterisedColour) {
  Tev tev;
  TevInputs inputs;
  inputs.textures[0] = {200, 100, 50, 255};
  inputs.channels[0] = {128, 255, 0, 128};
  // 200 x 128 / 255 = 100.39; 100 x 255 / 255; 0; 255 x 128 / 255.
  EXPECT_EQ(tev.Evaluate(inputs), (Color8{100, 100, 0, 128}));
}

TEST(Tev, KonstSelectionsPickFractionsColoursAndComponents) {
  Tev tev;
  const Color8 konst[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
  for (uint32_t k = 0; k < 4; ++k) ASSERT_TRUE(tev.SetKonstColor(k, konst[k]));
  EXPECT_FALSE(tev.SetKonstColor(4, {}));
  TevInputs inputs;

  struct ColorCase {
    TevKColorSel sel;
    uint8_t r, g, b;
  };
  using K = TevKColorSel;
  const ColorCase colorCases[] = {
      {K::KCSEL_1, 255, 255, 255},   {K::KCSEL_7_8, 224, 224, 224}, {K::KCSEL_3_4, 192, 192, 192},
      {K::KCSEL_5_8, 160, 160, 160}, {K::KCSEL_1_2, 128, 128, 128}, {K::KCSEL_3_8, 96, 96, 96},
      {K::KCSEL_1_4, 64, 64, 64},    {K::KCSEL_1_8, 32, 32, 32},    {K::KCSEL_K0, 10, 20, 30},
      {K::KCSEL_K1, 50, 60, 70},     {K::KCSEL_K2, 90, 100, 110},   {K::KCSEL_K3, 130, 140, 150},
      {K::KCSEL_K1_R, 50, 50, 50},   {K::KCSEL_K2_G, 100, 100, 100}, {K::KCSEL_K3_B, 150, 150, 150},
      {K::KCSEL_K0_A, 40, 40, 40},   {K::KCSEL_K3_A, 160, 160, 160},
  };
  for (const ColorCase& c : colorCases) {
    TevStage stage = PassStage(TevColorArg::KONST, TevAlphaArg::ZERO);
    stage.kColorSel = c.sel;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs), (Color8{c.r, c.g, c.b, 0})) << "kcsel " << int(c.sel);
  }

  struct AlphaCase {
    TevKAlphaSel sel;
    uint8_t a;
  };
  using A = TevKAlphaSel;
  const AlphaCase alphaCases[] = {
      {A::KASEL_1, 255},    {A::KASEL_7_8, 224},  {A::KASEL_1_2, 128},  {A::KASEL_1_8, 32},
      {A::KASEL_K0_R, 10},  {A::KASEL_K1_G, 60},  {A::KASEL_K2_B, 110}, {A::KASEL_K0_A, 40},
      {A::KASEL_K1_A, 80},  {A::KASEL_K2_A, 120}, {A::KASEL_K3_A, 160},
  };
  for (const AlphaCase& c : alphaCases) {
    TevStage stage = PassStage(TevColorArg::ZERO, TevAlphaArg::KONST);
    stage.kAlphaSel = c.sel;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs).a, c.a) << "kasel " << int(c.sel);
  }
}

TEST(Tev, SwapTablesReorderTexelAndRasterisedColourSeparately) {
  Tev tev;
  using C = ColorComponent;
  // The split-palette tables the game loads into 1 and 2.
  ASSERT_TRUE(tev.SetSwapTable(1, {C::RED, C::GREEN, C::GREEN, C::ALPHA}));
  ASSERT_TRUE(tev.SetSwapTable(2, {C::GREEN, C::ALPHA, C::RED, C::GREEN}));
  EXPECT_FALSE(tev.SetSwapTable(4, {}));
  EXPECT_EQ(tev.SwapTable(3), (TevSwapTable{C::BLUE, C::BLUE, C::BLUE, C::ALPHA}));  // power-on BBBA

  TevInputs inputs;
  inputs.textures[0] = {11, 22, 33, 44};
  inputs.channels[0] = {55, 66, 77, 88};
  struct Case {
    uint8_t table;
    Color8 swapped;  // of {11, 22, 33, 44}
  };
  const Case cases[] = {
      {0, {11, 22, 33, 44}}, {1, {11, 22, 22, 44}}, {2, {22, 44, 11, 22}}, {3, {33, 33, 33, 44}},
  };
  for (const Case& c : cases) {
    // The texel through texture swap `table` while the raster swap stays 0, and the
    // other way round.
    TevStage stage = PassStage(TevColorArg::TEXC, TevAlphaArg::TEXA);
    stage.texMap = 0;
    stage.texSwap = c.table;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs), c.swapped) << "texture swap " << int(c.table);

    inputs.channels[1] = {11, 22, 33, 44};
    stage = PassStage(TevColorArg::RASC, TevAlphaArg::RASA);
    stage.channel = TevChannel::COLOR1A1;
    stage.rasSwap = c.table;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs), c.swapped) << "raster swap " << int(c.table);
  }
}

TEST(Tev, ChannelAndTextureChoicesOfAStage) {
  Tev tev;
  TevInputs inputs;
  inputs.channels[0] = {1, 2, 3, 4};
  inputs.channels[1] = {5, 6, 7, 8};
  inputs.textures[0] = {9, 10, 11, 12};
  struct Case {
    TevChannel channel;
    uint8_t texMap;
    Color8 rasterised, texel;
  };
  const Case cases[] = {
      {TevChannel::COLOR0A0, 0, {1, 2, 3, 4}, {9, 10, 11, 12}},
      {TevChannel::COLOR1A1, 3, {5, 6, 7, 8}, {9, 10, 11, 12}},
      // No channel reads zero; no texture map reads opaque white.
      {TevChannel::COLOR_NULL, kTevNoTexture, {0, 0, 0, 0}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    TevStage stage = PassStage(TevColorArg::RASC, TevAlphaArg::RASA);
    stage.channel = c.channel;
    stage.texMap = c.texMap;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs), c.rasterised) << "channel " << int(c.channel);
    stage.colorD = TevColorArg::TEXC;
    stage.alphaD = TevAlphaArg::TEXA;
    EXPECT_EQ(EvaluateOne(tev, stage, inputs), c.texel) << "map " << int(c.texMap);
  }
}

TEST(Tev, StagesChainThroughOutputRegistersAndTheLastStageGivesThePixel) {
  Tev tev;
  tev.SetRegister(TevRegister::REG0, {300, -20, 100, 0});
  TevInputs inputs;
  inputs.textures[2] = {40, 80, 120, 200};  // stage 2's texel
  inputs.channels[0] = {255, 128, 0, 255};

  // Stage 0: REG0 halved, unclamped, into REG1 (colour) and REG2 (alpha 0 + 255/2).
  TevStage s0 = PassStage(TevColorArg::C0, TevAlphaArg::ZERO);
  s0.colorScale = TevScale::DIVIDE_2;
  s0.colorClamp = false;
  s0.colorOut = TevRegister::REG1;
  s0.alphaBias = TevBias::ADDHALF;
  s0.alphaOut = TevRegister::REG2;
  // Stage 1: C1 + 128 (its -10 survives unclamped), alpha from REG2; into PREV.
  TevStage s1 = PassStage(TevColorArg::C1, TevAlphaArg::A2);
  s1.colorBias = TevBias::ADDHALF;
  // Stage 2: lerp from texel to rasterised colour by PREV, written to REG0: the
  // pixel is the last stage's result whatever register it writes.
  TevStage s2;
  s2.texMap = 5;
  s2.colorA = TevColorArg::TEXC;
  s2.colorB = TevColorArg::RASC;
  s2.colorC = TevColorArg::CPREV;
  s2.colorD = TevColorArg::ZERO;
  s2.alphaA = TevAlphaArg::ZERO;
  s2.alphaB = TevAlphaArg::TEXA;
  s2.alphaC = TevAlphaArg::APREV;
  s2.alphaD = TevAlphaArg::ZERO;
  s2.colorOut = s2.alphaOut = TevRegister::REG0;
  ASSERT_TRUE(tev.SetStage(0, s0));
  ASSERT_TRUE(tev.SetStage(1, s1));
  ASSERT_TRUE(tev.SetStage(2, s2));
  ASSERT_TRUE(tev.SetStageCount(2));
  // After stage 1: PREV = (150 + 128 -> 255, -10 + 128, 50 + 128, 128).
  EXPECT_EQ(tev.Evaluate(inputs), (Color8{255, 118, 178, 128}));
  ASSERT_TRUE(tev.SetStageCount(3));
  // Stage 2, c = PREV: r 255 -> rasterised 255; g (137 x 80 + 118 x 128) / 255 = 102.2;
  // b (77 x 120 + 178 x 0) / 255 = 36.2; a 200 x 128 / 255 = 100.4.
  EXPECT_EQ(tev.Evaluate(inputs), (Color8{255, 102, 36, 100}));
  // Registers are per pixel: the start values are untouched.
  EXPECT_EQ(tev.Register(TevRegister::REG0), (TevColor{300, -20, 100, 0}));
  EXPECT_EQ(tev.Register(TevRegister::REG1), (TevColor{0, 0, 0, 0}));
}

TEST(Tev, RegisterValuesOutsideEightBitsSaturateAsInputsABC) {
  Tev tev;
  tev.SetRegister(TevRegister::REG0, {300, -20, 100, 400});
  TevInputs inputs;
  // b = C0 with c = ONE: 300 reads as 255 and -20 as 0 (not their low 8 bits).
  TevStage stage = PassStage(TevColorArg::ZERO, TevAlphaArg::ZERO);
  stage.colorB = TevColorArg::C0;
  stage.colorC = TevColorArg::ONE;
  stage.alphaB = TevAlphaArg::A0;
  stage.alphaC = TevAlphaArg::KONST;  // KASEL_1
  EXPECT_EQ(EvaluateOne(tev, stage, inputs), (Color8{255, 0, 100, 255}));
  // As c: 300 takes b whole, -20 takes a whole.
  stage = PassStage(TevColorArg::ZERO, TevAlphaArg::ZERO);
  stage.colorA = TevColorArg::HALF;
  stage.colorB = TevColorArg::ONE;
  stage.colorC = TevColorArg::C0;
  EXPECT_EQ(EvaluateOne(tev, stage, inputs), (Color8{255, 128, 178, 0}));  // (155 x 128 + 100 x 255) / 255
}

TEST(Tev, RegisterLoadsSaturateToElevenBits) {
  Tev tev;
  tev.SetRegister(TevRegister::REG2, {2000, -2000, 1023, -1024});
  EXPECT_EQ(tev.Register(TevRegister::REG2), (TevColor{1023, -1024, 1023, -1024}));
}

// The per-component comparisons: d + (a > b ? c : 0), or a == b, saturated as the
// stage clamps; scale DIVIDE_2 names them, the wider comparisons are refused. A batch
// with a comparing stage gives each pixel Evaluate's colour.
TEST(Tev, ComparisonStagesKeepCWhereTheComparisonHolds) {
  const struct {
    const char* what;
    TevOp op;
    uint8_t texelAlpha;  // a
    uint8_t expected;    // alpha out: c (the texel alpha) where it holds, d (10) added
  } cases[] = {
      {"240 is not above 240", TevOp::ADD, 240, 10},
      {"241 is above 240", TevOp::ADD, 241, 241 + 10},
      {"255 saturates with d", TevOp::ADD, 255, 255},
      {"equal keeps", TevOp::SUB, 240, 240 + 10},
      {"unequal drops", TevOp::SUB, 239, 10},
  };
  for (const auto& c : cases) {
    Tev tev;
    TevStage stage;
    stage.alphaA = TevAlphaArg::TEXA;
    stage.alphaB = TevAlphaArg::KONST;
    stage.alphaC = TevAlphaArg::TEXA;
    stage.alphaD = TevAlphaArg::A0;
    stage.alphaOp = c.op;
    stage.alphaBias = TevBias::COMPARE;
    stage.alphaScale = TevScale::DIVIDE_2;
    stage.kAlphaSel = TevKAlphaSel::KASEL_K0_A;
    // Colour: texel red above green keeps blue, per component.
    stage.colorA = TevColorArg::TEXC;
    stage.colorB = TevColorArg::KONST;
    stage.colorC = TevColorArg::TEXC;
    stage.colorD = TevColorArg::ZERO;
    stage.colorOp = c.op;
    stage.colorBias = TevBias::COMPARE;
    stage.colorScale = TevScale::DIVIDE_2;
    stage.kColorSel = TevKColorSel::KCSEL_K0;
    ASSERT_TRUE(tev.SetKonstColor(0, Color8{100, 100, 100, 240}));
    tev.SetRegister(TevRegister::REG0, TevColor{0, 0, 0, 10});
    TevInputs in{};
    in.textures[0] = Color8{101, 100, 99, c.texelAlpha};
    const Color8 one = EvaluateOne(tev, stage, in);
    EXPECT_EQ(one.a, c.expected) << c.what;
    const Color8 colour = c.op == TevOp::ADD ? Color8{101, 0, 0, c.expected} : Color8{0, 100, 0, c.expected};
    EXPECT_EQ(one, colour) << c.what;
    TevInputs batch[9];
    for (TevInputs& b : batch) b = in;
    Color8 out[9];
    EvaluateBatch(tev, batch, 9, out);
    for (const Color8& o : out) EXPECT_EQ(o, one) << c.what;
  }
  TevStage wide;
  wide.alphaBias = TevBias::COMPARE;
  wide.alphaScale = TevScale::SCALE_1;  // the 8-bit red comparison
  EXPECT_FALSE(IsValidTevStage(wide));
}

TEST(Tev, StagesAndCountsOutsideTheBuiltSetAreRefused) {
  Tev tev;
  const TevStage good;
  EXPECT_TRUE(IsValidTevStage(good));
  struct Case {
    const char* what;
    void (*spoil)(TevStage&);
  };
  const Case cases[] = {
      {"comparison operation", [](TevStage& s) { s.colorOp = static_cast<TevOp>(8); }},
      {"alpha comparison", [](TevStage& s) { s.alphaOp = static_cast<TevOp>(14); }},
      {"bias 3", [](TevStage& s) { s.colorBias = static_cast<TevBias>(3); }},
      {"scale 4", [](TevStage& s) { s.alphaScale = static_cast<TevScale>(4); }},
      {"colour input 16", [](TevStage& s) { s.colorC = static_cast<TevColorArg>(16); }},
      {"alpha input 8", [](TevStage& s) { s.alphaB = static_cast<TevAlphaArg>(8); }},
      {"register 4", [](TevStage& s) { s.colorOut = static_cast<TevRegister>(4); }},
      {"kcsel gap", [](TevStage& s) { s.kColorSel = static_cast<TevKColorSel>(8); }},
      {"kcsel 32", [](TevStage& s) { s.kColorSel = static_cast<TevKColorSel>(32); }},
      {"kasel K0", [](TevStage& s) { s.kAlphaSel = static_cast<TevKAlphaSel>(12); }},
      {"swap 4", [](TevStage& s) { s.texSwap = 4; }},
      {"map 8", [](TevStage& s) { s.texMap = 8; }},
      {"coordinate 8", [](TevStage& s) { s.texCoord = 8; }},
      {"channel COLOR0", [](TevStage& s) { s.channel = static_cast<TevChannel>(0); }},
  };
  TevStage kept = good;
  kept.colorA = TevColorArg::HALF;
  ASSERT_TRUE(tev.SetStage(2, kept));
  for (const Case& c : cases) {
    TevStage stage = good;
    c.spoil(stage);
    EXPECT_FALSE(IsValidTevStage(stage)) << c.what;
    EXPECT_FALSE(tev.SetStage(2, stage)) << c.what;
    EXPECT_EQ(tev.Stage(2).colorA, TevColorArg::HALF) << c.what;
  }
  EXPECT_FALSE(tev.SetStage(16, good));
  EXPECT_FALSE(tev.SetStageCount(0));
  EXPECT_FALSE(tev.SetStageCount(17));
  EXPECT_EQ(tev.StageCount(), 1u);
  EXPECT_TRUE(tev.SetStageCount(16));
}

// EvaluateRows works several pixels side by side (with SIMD where the host has it:
// eight, or sixteen with AVX2); it must give exactly Evaluate's colour for every pixel,
// whatever the stages, the register values (out-of-range ones included) and the batch
// size.
TEST(Tev, BatchEvaluationGivesEachPixelsOwnColour) {
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  constexpr uint8_t kKColor[] = {0, 3, 7, 12, 15, 16, 21, 27, 31};
  constexpr uint8_t kKAlpha[] = {0, 5, 16, 22, 29, 31};
  for (int round = 0; round < 400; ++round) {
    Tev tev;
    ASSERT_TRUE(tev.SetStageCount(1 + next(4)));
    for (uint32_t s = 0; s < tev.StageCount(); ++s) {
      TevStage st;
      st.texMap = next(4) == 0 ? kTevNoTexture : static_cast<uint8_t>(next(8));
      st.channel = next(5) == 0 ? TevChannel::COLOR_NULL : (next(2) ? TevChannel::COLOR1A1 : TevChannel::COLOR0A0);
      st.colorA = static_cast<TevColorArg>(next(16));
      st.colorB = static_cast<TevColorArg>(next(16));
      st.colorC = static_cast<TevColorArg>(next(16));
      st.colorD = static_cast<TevColorArg>(next(16));
      st.colorOp = static_cast<TevOp>(next(2));
      st.colorBias = static_cast<TevBias>(next(3));
      st.colorScale = static_cast<TevScale>(next(4));
      st.colorClamp = next(2) != 0;
      st.colorOut = static_cast<TevRegister>(next(4));
      st.alphaA = static_cast<TevAlphaArg>(next(8));
      st.alphaB = static_cast<TevAlphaArg>(next(8));
      st.alphaC = static_cast<TevAlphaArg>(next(8));
      st.alphaD = static_cast<TevAlphaArg>(next(8));
      st.alphaOp = static_cast<TevOp>(next(2));
      st.alphaBias = static_cast<TevBias>(next(3));
      st.alphaScale = static_cast<TevScale>(next(4));
      st.alphaClamp = next(2) != 0;
      st.alphaOut = static_cast<TevRegister>(next(4));
      st.kColorSel = static_cast<TevKColorSel>(kKColor[next(sizeof kKColor)]);
      st.kAlphaSel = static_cast<TevKAlphaSel>(kKAlpha[next(sizeof kKAlpha)]);
      st.rasSwap = static_cast<uint8_t>(next(4));
      st.texSwap = static_cast<uint8_t>(next(4));
      ASSERT_TRUE(tev.SetStage(s, st));
    }
    for (uint32_t r = 0; r < 4; ++r) {
      const auto component = [&] { return static_cast<int16_t>(static_cast<int32_t>(next(2048)) - 1024); };
      tev.SetRegister(static_cast<TevRegister>(r), TevColor{component(), component(), component(), component()});
    }
    const auto color = [&] {
      return Color8{static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                    static_cast<uint8_t>(next(256))};
    };
    for (uint32_t k = 0; k < kTevKonstColors; ++k) tev.SetKonstColor(k, color());
    TevInputs inputs[kLongRow];
    for (TevInputs& in : inputs) {
      for (Color8& c : in.channels) c = color();
      for (Color8& c : in.textures) c = color();
    }
    const uint32_t count = 1 + next(16);
    Color8 batch[16];
    EvaluateBatch(tev, inputs, count, batch);
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(batch[i], tev.Evaluate(inputs[i])) << "round " << round << ", pixel " << i;
    }
    // A long row in one call, worked sixteen pixels at a time where the host has AVX2.
    const uint32_t longCount = 1 + next(kLongRow);
    Color8 longRow[kLongRow];
    EvaluateRow(tev, inputs, longCount, longRow);
    for (uint32_t i = 0; i < longCount; ++i) {
      ASSERT_EQ(longRow[i], tev.Evaluate(inputs[i])) << "round " << round << ", pixel " << i << " of a long row";
    }
  }
}

// A stage whose a, b and c are all zero passes d on (scaled, biased and saturated as
// any stage): side by side or alone, every scale, bias and clamp gives the same
// colour, d at the register limits and beyond the 8-bit range included.
TEST(Tev, StagesPassingDOnGiveTheSameColourSideBySide) {
  const int16_t values[] = {-1024, -300, -1, 0, 1, 127, 128, 255, 256, 700, 1023};
  for (int scale = 0; scale < 4; ++scale) {
    for (int bias = 0; bias < 3; ++bias) {
      for (bool clamp : {false, true}) {
        Tev tev;
        ASSERT_TRUE(tev.SetStageCount(2));
        TevStage pass;
        pass.texMap = kTevNoTexture;
        pass.colorA = pass.colorB = pass.colorC = TevColorArg::ZERO;
        pass.colorD = TevColorArg::C0;
        pass.alphaA = pass.alphaB = pass.alphaC = TevAlphaArg::ZERO;
        pass.alphaD = TevAlphaArg::A0;
        pass.colorScale = pass.alphaScale = static_cast<TevScale>(scale);
        pass.colorBias = pass.alphaBias = static_cast<TevBias>(bias);
        pass.colorClamp = pass.alphaClamp = clamp;
        pass.colorOut = pass.alphaOut = TevRegister::REG1;
        ASSERT_TRUE(tev.SetStage(0, pass));
        // The second stage adds half to the first's result, so that the pixel shows
        // where it was saturated.
        TevStage show;
        show.texMap = kTevNoTexture;
        show.colorA = TevColorArg::ZERO, show.colorB = TevColorArg::ONE, show.colorC = TevColorArg::HALF;
        show.colorD = TevColorArg::C1;
        show.alphaA = TevAlphaArg::ZERO, show.alphaB = TevAlphaArg::ZERO, show.alphaC = TevAlphaArg::ZERO;
        show.alphaD = TevAlphaArg::A1;
        show.alphaBias = TevBias::ADDHALF;
        ASSERT_TRUE(tev.SetStage(1, show));
        for (int16_t value : values) {
          tev.SetRegister(TevRegister::REG0, TevColor{value, value, static_cast<int16_t>(-value), value});
          TevInputs inputs[3] = {};
          Color8 batch[3];
          EvaluateBatch(tev, inputs, 3, batch);
          for (const Color8& color : batch) {
            ASSERT_EQ(color, tev.Evaluate(inputs[0])) << "scale " << scale << " bias " << bias << " value " << value;
          }
        }
      }
    }
  }
}

// Comparing stages are worked side by side too: mixed with ordinary stages, both
// comparisons on colour and alpha, with a and b often equal or one apart and d at the
// register limits, every pixel of a batch must get Evaluate's colour.
TEST(Tev, ComparingStagesSideBySideGiveEachPixelsOwnColour) {
  uint32_t seed = 23;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (int round = 0; round < 300; ++round) {
    Tev tev;
    ASSERT_TRUE(tev.SetStageCount(1 + next(3)));
    for (uint32_t s = 0; s < tev.StageCount(); ++s) {
      TevStage st;
      st.texMap = static_cast<uint8_t>(next(8));
      st.colorA = static_cast<TevColorArg>(next(16));
      st.colorB = static_cast<TevColorArg>(next(16));
      st.colorC = static_cast<TevColorArg>(next(16));
      st.colorD = static_cast<TevColorArg>(next(16));
      st.alphaA = static_cast<TevAlphaArg>(next(8));
      st.alphaB = static_cast<TevAlphaArg>(next(8));
      st.alphaC = static_cast<TevAlphaArg>(next(8));
      st.alphaD = static_cast<TevAlphaArg>(next(8));
      st.colorClamp = next(2) != 0;
      st.alphaClamp = next(2) != 0;
      st.colorOut = static_cast<TevRegister>(next(4));
      st.alphaOut = static_cast<TevRegister>(next(4));
      st.kColorSel = TevKColorSel::KCSEL_K0;
      st.kAlphaSel = TevKAlphaSel::KASEL_K0_A;
      // Mostly comparing stages (greater or equal), now and then an ordinary one.
      const bool colorCompares = next(4) != 0, alphaCompares = next(4) != 0;
      st.colorOp = static_cast<TevOp>(next(2));
      st.alphaOp = static_cast<TevOp>(next(2));
      st.colorBias = colorCompares ? TevBias::COMPARE : static_cast<TevBias>(next(3));
      st.alphaBias = alphaCompares ? TevBias::COMPARE : static_cast<TevBias>(next(3));
      st.colorScale = colorCompares ? TevScale::DIVIDE_2 : static_cast<TevScale>(next(4));
      st.alphaScale = alphaCompares ? TevScale::DIVIDE_2 : static_cast<TevScale>(next(4));
      ASSERT_TRUE(tev.SetStage(s, st));
    }
    for (uint32_t r = 0; r < 4; ++r) {
      const auto component = [&] {
        const int16_t limits[] = {-1024, -1, 0, 255, 256, 1023};
        return next(3) == 0 ? limits[next(6)] : static_cast<int16_t>(next(256));
      };
      tev.SetRegister(static_cast<TevRegister>(r), TevColor{component(), component(), component(), component()});
    }
    // Texels and konst near one another, so that the comparisons go both ways.
    const uint8_t centre = static_cast<uint8_t>(next(256));
    const auto near = [&] {
      return static_cast<uint8_t>(std::clamp<int>(centre + static_cast<int>(next(3)) - 1, 0, 255));
    };
    const auto color = [&] { return Color8{near(), near(), near(), near()}; };
    tev.SetKonstColor(0, color());
    TevInputs inputs[16];
    for (TevInputs& in : inputs) {
      for (Color8& c : in.channels) c = color();
      for (Color8& c : in.textures) c = color();
    }
    const uint32_t count = 1 + next(16);
    Color8 batch[16];
    EvaluateBatch(tev, inputs, count, batch);
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(batch[i], tev.Evaluate(inputs[i])) << "round " << round << ", pixel " << i;
    }
  }
}

// A stage that only multiplies (a and d zero, added without bias or scale: the
// modulate stages) has a short form side by side; over every product of an 8-bit b and
// c, and with register inputs outside 0 to 255 that the stage narrows, each pixel must
// get Evaluate's colour, with the clamp on and off.
TEST(Tev, MultiplyingStagesSideBySideGiveEachPixelsOwnColour) {
  const int16_t registerValues[] = {-1024, -1, 0, 1, 128, 254, 255, 256, 1023};
  for (bool clamp : {true, false}) {
    for (int16_t registerValue : registerValues) {
      Tev tev;
      ASSERT_TRUE(tev.SetStageCount(2));
      TevStage modulate;  // texel times rasterised colour
      modulate.colorA = TevColorArg::ZERO, modulate.colorB = TevColorArg::TEXC;
      modulate.colorC = TevColorArg::RASC, modulate.colorD = TevColorArg::ZERO;
      modulate.alphaA = TevAlphaArg::ZERO, modulate.alphaB = TevAlphaArg::TEXA;
      modulate.alphaC = TevAlphaArg::RASA, modulate.alphaD = TevAlphaArg::ZERO;
      modulate.colorClamp = modulate.alphaClamp = clamp;
      ASSERT_TRUE(tev.SetStage(0, modulate));
      TevStage byRegister = modulate;  // the previous result times a register
      byRegister.texMap = kTevNoTexture;
      byRegister.colorB = TevColorArg::CPREV, byRegister.colorC = TevColorArg::C0;
      byRegister.alphaB = TevAlphaArg::APREV, byRegister.alphaC = TevAlphaArg::A0;
      ASSERT_TRUE(tev.SetStage(1, byRegister));
      tev.SetRegister(TevRegister::REG0, TevColor{registerValue, 255, 77, registerValue});
      TevInputs inputs[16];
      for (uint32_t b = 0; b < 256; b += 16) {
        for (uint32_t c = 0; c < 256; ++c) {
          TevInputs& in = inputs[c % 16];
          in.textures[0] = Color8{static_cast<uint8_t>(b + c % 16), static_cast<uint8_t>(255 - c),
                                  static_cast<uint8_t>(c), static_cast<uint8_t>(b)};
          in.channels[0] = Color8{static_cast<uint8_t>(c), static_cast<uint8_t>(b), 255, static_cast<uint8_t>(c)};
          if (c % 16 != 15) continue;
          Color8 batch[16];
          EvaluateBatch(tev, inputs, 16, batch);
          for (uint32_t i = 0; i < 16; ++i) {
            ASSERT_EQ(batch[i], tev.Evaluate(inputs[i])) << "clamp " << clamp << ", register " << registerValue
                                                         << ", b " << b << ", pixel " << i;
          }
        }
      }
    }
  }
}
