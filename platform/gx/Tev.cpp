#include "platform/gx/Tev.h"

#include <algorithm>

namespace kestrel::gx {
namespace {

// A texel for stages without a texture map: opaque white, so that a stage that
// modulates by the texture passes the other input through.
constexpr Color8 kNoTexel{255, 255, 255, 255};
constexpr Color8 kNoChannel{0, 0, 0, 0};

// The fixed fractions of the konst selections 1, 7/8, 3/4, ..., 1/8 on the 0 to 255
// scale: 1 is 255, k/8 is 32k.
constexpr uint8_t kKonstFractions[8] = {255, 224, 192, 160, 128, 96, 64, 32};

constexpr int32_t kHalf = 128;  // HALF input and the half biases

// Three colour components of an input, in register range.
struct Rgb {
  int32_t c[3];
};

uint8_t ComponentOf(const Color8& color, uint32_t index) {
  switch (index) {
    case 0: return color.r;
    case 1: return color.g;
    case 2: return color.b;
    default: return color.a;
  }
}

Color8 Swap(const Color8& color, const TevSwapTable& table) {
  return {ComponentOf(color, static_cast<uint32_t>(table.red)),
          ComponentOf(color, static_cast<uint32_t>(table.green)),
          ComponentOf(color, static_cast<uint32_t>(table.blue)),
          ComponentOf(color, static_cast<uint32_t>(table.alpha))};
}

int32_t Saturate(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

// Inputs a, b and c are 8 bits wide: a register value outside 0 to 255 (only an
// unclamped stage or a signed register load makes one) is saturated on the way in.
int32_t Narrow(int32_t value) { return Saturate(value, 0, 255); }

Color8 KonstColor(TevKColorSel selection, const Color8* konst) {
  const uint32_t value = static_cast<uint32_t>(selection);
  if (value < 8) {
    const uint8_t f = kKonstFractions[value];
    return {f, f, f, f};
  }
  if (value < 16) return konst[value - 12];
  const uint8_t component = ComponentOf(konst[value & 3], (value - 16) >> 2);
  return {component, component, component, component};
}

uint8_t KonstAlpha(TevKAlphaSel selection, const Color8* konst) {
  const uint32_t value = static_cast<uint32_t>(selection);
  if (value < 8) return kKonstFractions[value];
  return ComponentOf(konst[value & 3], (value - 16) >> 2);
}

// What one stage sees besides the registers.
struct StageSources {
  Color8 texel;
  Color8 raster;
  Color8 konstColor;
  uint8_t konstAlpha;
};

Rgb Replicate(int32_t value) { return {{value, value, value}}; }
Rgb RgbOf(const TevColor& color) { return {{color.r, color.g, color.b}}; }
Rgb RgbOf(const Color8& color) { return {{color.r, color.g, color.b}}; }

Rgb ColorInput(TevColorArg arg, const TevColor* registers, const StageSources& sources) {
  switch (arg) {
    case TevColorArg::CPREV: return RgbOf(registers[0]);
    case TevColorArg::APREV: return Replicate(registers[0].a);
    case TevColorArg::C0: return RgbOf(registers[1]);
    case TevColorArg::A0: return Replicate(registers[1].a);
    case TevColorArg::C1: return RgbOf(registers[2]);
    case TevColorArg::A1: return Replicate(registers[2].a);
    case TevColorArg::C2: return RgbOf(registers[3]);
    case TevColorArg::A2: return Replicate(registers[3].a);
    case TevColorArg::TEXC: return RgbOf(sources.texel);
    case TevColorArg::TEXA: return Replicate(sources.texel.a);
    case TevColorArg::RASC: return RgbOf(sources.raster);
    case TevColorArg::RASA: return Replicate(sources.raster.a);
    case TevColorArg::ONE: return Replicate(255);
    case TevColorArg::HALF: return Replicate(kHalf);
    case TevColorArg::KONST: return RgbOf(sources.konstColor);
    case TevColorArg::ZERO: break;
  }
  return Replicate(0);
}

int32_t AlphaInput(TevAlphaArg arg, const TevColor* registers, const StageSources& sources) {
  switch (arg) {
    case TevAlphaArg::APREV: return registers[0].a;
    case TevAlphaArg::A0: return registers[1].a;
    case TevAlphaArg::A1: return registers[2].a;
    case TevAlphaArg::A2: return registers[3].a;
    case TevAlphaArg::TEXA: return sources.texel.a;
    case TevAlphaArg::RASA: return sources.raster.a;
    case TevAlphaArg::KONST: return sources.konstAlpha;
    case TevAlphaArg::ZERO: break;
  }
  return 0;
}

bool IsValidKColorSel(TevKColorSel selection) {
  const uint32_t value = static_cast<uint32_t>(selection);
  return value < 8 || (value >= 12 && value < 32);
}

bool IsValidKAlphaSel(TevKAlphaSel selection) {
  const uint32_t value = static_cast<uint32_t>(selection);
  return value < 8 || (value >= 16 && value < 32);
}

bool IsValidOperation(TevOp op, TevBias bias, TevScale scale, TevRegister out) {
  return static_cast<uint32_t>(op) <= 1 && static_cast<uint32_t>(bias) <= 2 &&
         static_cast<uint32_t>(scale) <= 3 && static_cast<uint32_t>(out) <= 3;
}

}  // namespace

int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, TevOp op, TevBias bias, TevScale scale,
                   bool clamp) {
  // Everything is counted in 255ths of an 8-bit step so that the interpolation is
  // exact; the result is rounded once, to nearest with halves going up. Inputs
  // outside their ranges are saturated first, which also bounds the arithmetic.
  a = Narrow(a);
  b = Narrow(b);
  c = Narrow(c);
  d = Saturate(d, kTevRegisterMin, kTevRegisterMax);
  const int32_t interpolated = (255 - c) * a + c * b;
  int32_t biasValue = 0;
  if (bias == TevBias::ADDHALF) biasValue = kHalf;
  if (bias == TevBias::SUBHALF) biasValue = -kHalf;
  const int32_t numerator = 255 * d + (op == TevOp::SUB ? -interpolated : interpolated) + 255 * biasValue;
  // Rounded to nearest, halves up: floor(scale x numerator / 255 + 1/2), which is
  // floor(x / 510) for the x below in every scale. The offset keeps the dividend
  // positive (|x| < 2^22 for any register-range d) so that the division is by a
  // constant on an unsigned value.
  int32_t x = 0;
  switch (scale) {
    case TevScale::SCALE_1: x = 2 * numerator + 255; break;
    case TevScale::SCALE_2: x = 4 * numerator + 255; break;
    case TevScale::SCALE_4: x = 8 * numerator + 255; break;
    case TevScale::DIVIDE_2: x = numerator + 255; break;
  }
  constexpr int32_t kOffsetSteps = 16384;
  const int32_t rounded =
      static_cast<int32_t>(static_cast<uint32_t>(x + 510 * kOffsetSteps) / 510u) - kOffsetSteps;
  return clamp ? Saturate(rounded, 0, 255) : Saturate(rounded, kTevRegisterMin, kTevRegisterMax);
}

bool IsValidTevStage(const TevStage& stage) {
  const bool order = (stage.texMap < kTevTextureMaps || stage.texMap == kTevNoTexture) &&
                     (stage.texCoord < kTevTextureCoordinates || stage.texCoord == kTevNoTexture) &&
                     (stage.channel == TevChannel::COLOR0A0 || stage.channel == TevChannel::COLOR1A1 ||
                      stage.channel == TevChannel::COLOR_NULL);
  const bool colorInputs =
      static_cast<uint32_t>(stage.colorA) <= 15 && static_cast<uint32_t>(stage.colorB) <= 15 &&
      static_cast<uint32_t>(stage.colorC) <= 15 && static_cast<uint32_t>(stage.colorD) <= 15;
  const bool alphaInputs =
      static_cast<uint32_t>(stage.alphaA) <= 7 && static_cast<uint32_t>(stage.alphaB) <= 7 &&
      static_cast<uint32_t>(stage.alphaC) <= 7 && static_cast<uint32_t>(stage.alphaD) <= 7;
  return order && colorInputs && alphaInputs &&
         IsValidOperation(stage.colorOp, stage.colorBias, stage.colorScale, stage.colorOut) &&
         IsValidOperation(stage.alphaOp, stage.alphaBias, stage.alphaScale, stage.alphaOut) &&
         IsValidKColorSel(stage.kColorSel) && IsValidKAlphaSel(stage.kAlphaSel) &&
         stage.rasSwap < kTevSwapTables && stage.texSwap < kTevSwapTables;
}

Tev::Tev() {
  using C = ColorComponent;
  m_swapTables[1] = {C::RED, C::RED, C::RED, C::ALPHA};
  m_swapTables[2] = {C::GREEN, C::GREEN, C::GREEN, C::ALPHA};
  m_swapTables[3] = {C::BLUE, C::BLUE, C::BLUE, C::ALPHA};
}

bool Tev::SetStageCount(uint32_t count) {
  if (count < 1 || count > kMaxTevStages) return false;
  m_stageCount = count;
  return true;
}

bool Tev::SetStage(uint32_t index, const TevStage& stage) {
  if (index >= kMaxTevStages || !IsValidTevStage(stage)) return false;
  m_stages[index] = stage;
  return true;
}

void Tev::SetRegister(TevRegister reg, TevColor color) {
  const auto limit = [](int16_t v) {
    return static_cast<int16_t>(Saturate(v, kTevRegisterMin, kTevRegisterMax));
  };
  m_registers[static_cast<uint8_t>(reg) & 3] = {limit(color.r), limit(color.g), limit(color.b),
                                                limit(color.a)};
}

bool Tev::SetKonstColor(uint32_t index, Color8 color) {
  if (index >= kTevKonstColors) return false;
  m_konst[index] = color;
  return true;
}

bool Tev::SetSwapTable(uint32_t index, TevSwapTable table) {
  if (index >= kTevSwapTables) return false;
  const auto valid = [](ColorComponent c) { return static_cast<uint32_t>(c) <= 3; };
  if (!valid(table.red) || !valid(table.green) || !valid(table.blue) || !valid(table.alpha)) return false;
  m_swapTables[index] = table;
  return true;
}

Color8 Tev::Evaluate(const TevInputs& inputs) const {
  TevColor registers[4] = {m_registers[0], m_registers[1], m_registers[2], m_registers[3]};
  TevColor result = registers[0];
  for (uint32_t i = 0; i < m_stageCount; ++i) {
    const TevStage& stage = m_stages[i];
    StageSources sources;
    sources.texel =
        stage.texMap == kTevNoTexture ? kNoTexel : Swap(inputs.textures[i], m_swapTables[stage.texSwap]);
    if (stage.channel == TevChannel::COLOR_NULL)
      sources.raster = kNoChannel;
    else
      sources.raster =
          Swap(inputs.channels[stage.channel == TevChannel::COLOR1A1 ? 1 : 0], m_swapTables[stage.rasSwap]);
    sources.konstColor = KonstColor(stage.kColorSel, m_konst);
    sources.konstAlpha = KonstAlpha(stage.kAlphaSel, m_konst);

    // Every input is read before either output is written.
    const Rgb a = ColorInput(stage.colorA, registers, sources);
    const Rgb b = ColorInput(stage.colorB, registers, sources);
    const Rgb c = ColorInput(stage.colorC, registers, sources);
    const Rgb d = ColorInput(stage.colorD, registers, sources);
    int16_t color[3];
    for (int j = 0; j < 3; ++j)
      color[j] = static_cast<int16_t>(TevCombine(Narrow(a.c[j]), Narrow(b.c[j]), Narrow(c.c[j]), d.c[j],
                                                 stage.colorOp, stage.colorBias, stage.colorScale,
                                                 stage.colorClamp));
    const int32_t alphaA = AlphaInput(stage.alphaA, registers, sources);
    const int32_t alphaB = AlphaInput(stage.alphaB, registers, sources);
    const int32_t alphaC = AlphaInput(stage.alphaC, registers, sources);
    const int32_t alphaD = AlphaInput(stage.alphaD, registers, sources);
    const int16_t alpha =
        static_cast<int16_t>(TevCombine(Narrow(alphaA), Narrow(alphaB), Narrow(alphaC), alphaD, stage.alphaOp,
                                        stage.alphaBias, stage.alphaScale, stage.alphaClamp));

    TevColor& colorOut = registers[static_cast<uint8_t>(stage.colorOut)];
    colorOut.r = color[0];
    colorOut.g = color[1];
    colorOut.b = color[2];
    registers[static_cast<uint8_t>(stage.alphaOut)].a = alpha;
    result = {color[0], color[1], color[2], alpha};
  }
  const auto out = [](int32_t v) { return static_cast<uint8_t>(Saturate(v, 0, 255)); };
  return {out(result.r), out(result.g), out(result.b), out(result.a)};
}

}  // namespace kestrel::gx
