#include "platform/gx/Tev.h"

#include <algorithm>

namespace kestrel::gx {
namespace {

// The fixed fractions of the konst selections 1, 7/8, 3/4, ..., 1/8 on the 0 to 255
// scale: 1 is 255, k/8 is 32k.
constexpr uint8_t kKonstFractions[8] = {255, 224, 192, 160, 128, 96, 64, 32};

constexpr int32_t kHalf = 128;  // HALF input and the half biases

// While a pixel is evaluated, every value an input can name lies in one slot of four
// components (red, green, blue, alpha): an input is a slot and, for the A* colour
// inputs, the slot's alpha in all three colour components.
enum Slot : uint8_t {
  kPrev, kReg0, kReg1, kReg2,  // registers
  kTexel, kRaster, kKonst,     // this stage's sources
  kOne, kHalfSlot, kZero,      // constants
  kSlotCount
};

struct ColorSource {
  uint8_t slot;
  bool alpha;  // the slot's alpha in all three components
};

// The slot each TevColorArg and each TevAlphaArg reads, indexed by its number.
constexpr ColorSource kColorSources[16] = {
    {kPrev, false}, {kPrev, true},      {kReg0, false},  {kReg0, true},  {kReg1, false},   {kReg1, true},
    {kReg2, false}, {kReg2, true},      {kTexel, false}, {kTexel, true}, {kRaster, false}, {kRaster, true},
    {kOne, false},  {kHalfSlot, false}, {kKonst, false}, {kZero, false},
};
constexpr uint8_t kAlphaSources[8] = {kPrev, kReg0, kReg1, kReg2, kTexel, kRaster, kKonst, kZero};

int32_t Saturate(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

// Inputs a, b and c are 8 bits wide: a register value outside 0 to 255 (only an
// unclamped stage or a signed register load makes one) is saturated on the way in.
int32_t Narrow(int32_t value) { return Saturate(value, 0, 255); }

// TevCombine for inputs already in range.
inline int32_t Combine(int32_t a, int32_t b, int32_t c, int32_t d, TevOp op, TevBias bias, TevScale scale,
                       bool clamp) {
  // Everything is counted in 255ths of an 8-bit step so that the interpolation is
  // exact; the result is rounded once, to nearest with halves going up.
  const int32_t interpolated = (255 - c) * a + c * b;
  int32_t biasValue = 0;
  if (bias == TevBias::ADDHALF) biasValue = kHalf;
  if (bias == TevBias::SUBHALF) biasValue = -kHalf;
  const int32_t numerator = 255 * d + (op == TevOp::SUB ? -interpolated : interpolated) + 255 * biasValue;
  // floor(scale x numerator / 255 + 1/2) is floor(x / 510) for the x below in every
  // scale. The offset keeps the dividend positive (|x| < 2^22 for register-range
  // inputs) so that the division is by a constant on an unsigned value.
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

void LoadSwapped(int32_t* slot, const Color8& color, const TevSwapTable& table) {
  const uint8_t components[4] = {color.r, color.g, color.b, color.a};
  slot[0] = components[static_cast<uint8_t>(table.red)];
  slot[1] = components[static_cast<uint8_t>(table.green)];
  slot[2] = components[static_cast<uint8_t>(table.blue)];
  slot[3] = components[static_cast<uint8_t>(table.alpha)];
}

uint8_t KonstComponent(const Color8* konst, uint32_t selection) {
  // Selections 16 to 31: component (selection - 16) / 4 of konst colour selection % 4.
  const Color8& color = konst[selection & 3];
  const uint8_t components[4] = {color.r, color.g, color.b, color.a};
  return components[(selection - 16) >> 2];
}

void LoadKonst(int32_t* slot, TevKColorSel colorSelection, TevKAlphaSel alphaSelection, const Color8* konst) {
  const uint32_t c = static_cast<uint32_t>(colorSelection);
  if (c < 8) {
    slot[0] = slot[1] = slot[2] = kKonstFractions[c];
  } else if (c < 16) {
    const Color8& color = konst[c - 12];
    slot[0] = color.r;
    slot[1] = color.g;
    slot[2] = color.b;
  } else {
    slot[0] = slot[1] = slot[2] = KonstComponent(konst, c);
  }
  const uint32_t a = static_cast<uint32_t>(alphaSelection);
  slot[3] = a < 8 ? kKonstFractions[a] : KonstComponent(konst, a);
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
  return Combine(Narrow(a), Narrow(b), Narrow(c), Saturate(d, kTevRegisterMin, kTevRegisterMax), op, bias,
                 scale, clamp);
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
  int32_t slots[kSlotCount][4] = {};
  for (int r = 0; r < 4; ++r) {
    slots[r][0] = m_registers[r].r;
    slots[r][1] = m_registers[r].g;
    slots[r][2] = m_registers[r].b;
    slots[r][3] = m_registers[r].a;
  }
  for (int j = 0; j < 4; ++j) {
    slots[kOne][j] = 255;
    slots[kHalfSlot][j] = kHalf;
  }
  int32_t result[4] = {slots[kPrev][0], slots[kPrev][1], slots[kPrev][2], slots[kPrev][3]};

  for (uint32_t i = 0; i < m_stageCount; ++i) {
    const TevStage& stage = m_stages[i];
    // A stage without a texture map reads opaque white, so that modulating by it
    // passes the other input through; no channel reads zero.
    if (stage.texMap == kTevNoTexture)
      std::fill_n(slots[kTexel], 4, 255);
    else
      LoadSwapped(slots[kTexel], inputs.textures[i], m_swapTables[stage.texSwap]);
    if (stage.channel == TevChannel::COLOR_NULL)
      std::fill_n(slots[kRaster], 4, 0);
    else
      LoadSwapped(slots[kRaster], inputs.channels[stage.channel == TevChannel::COLOR1A1 ? 1 : 0],
                  m_swapTables[stage.rasSwap]);
    LoadKonst(slots[kKonst], stage.kColorSel, stage.kAlphaSel, m_konst);

    // Every input is read before either output is written.
    const ColorSource a = kColorSources[static_cast<uint8_t>(stage.colorA)];
    const ColorSource b = kColorSources[static_cast<uint8_t>(stage.colorB)];
    const ColorSource c = kColorSources[static_cast<uint8_t>(stage.colorC)];
    const ColorSource d = kColorSources[static_cast<uint8_t>(stage.colorD)];
    int32_t out[4];
    for (int j = 0; j < 3; ++j)
      out[j] = Combine(Narrow(slots[a.slot][a.alpha ? 3 : j]), Narrow(slots[b.slot][b.alpha ? 3 : j]),
                       Narrow(slots[c.slot][c.alpha ? 3 : j]), slots[d.slot][d.alpha ? 3 : j], stage.colorOp,
                       stage.colorBias, stage.colorScale, stage.colorClamp);
    out[3] = Combine(Narrow(slots[kAlphaSources[static_cast<uint8_t>(stage.alphaA)]][3]),
                     Narrow(slots[kAlphaSources[static_cast<uint8_t>(stage.alphaB)]][3]),
                     Narrow(slots[kAlphaSources[static_cast<uint8_t>(stage.alphaC)]][3]),
                     slots[kAlphaSources[static_cast<uint8_t>(stage.alphaD)]][3], stage.alphaOp,
                     stage.alphaBias, stage.alphaScale, stage.alphaClamp);

    int32_t* colorOut = slots[static_cast<uint8_t>(stage.colorOut)];
    std::copy_n(out, 3, colorOut);
    slots[static_cast<uint8_t>(stage.alphaOut)][3] = out[3];
    std::copy_n(out, 4, result);
  }
  const auto pixel = [](int32_t v) { return static_cast<uint8_t>(Saturate(v, 0, 255)); };
  return {pixel(result[0]), pixel(result[1]), pixel(result[2]), pixel(result[3])};
}

}  // namespace kestrel::gx
