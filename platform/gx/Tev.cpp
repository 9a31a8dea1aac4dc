#include "platform/gx/Tev.h"

#include <algorithm>

#include "platform/gx/Color8Lanes.h"
#include "platform/gx/HostSimd.h"
#include "platform/gx/TevSlots.h"

namespace kestrel::gx {

using namespace tev_slots;

namespace {

// The fixed fractions of the konst selections 1, 7/8, 3/4, ..., 1/8 on the 0 to 255
// scale: 1 is 255, k/8 is 32k.
constexpr uint8_t kKonstFractions[8] = {255, 224, 192, 160, 128, 96, 64, 32};

constexpr int32_t kHalf = 128;  // HALF input and the half biases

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

// A stage's operation, bias, scale and clamp as the constants of the arithmetic.
struct Arithmetic {
  int32_t sign;      // +1 for ADD, -1 for SUB
  int32_t biasTerm;  // 255 x bias
  int32_t mult;      // 2 x scale (1 for DIVIDE_2)
  int32_t low;       // result range
  int32_t high;
};

Arithmetic Resolve(TevOp op, TevBias bias, TevScale scale, bool clamp) {
  Arithmetic r{};
  r.sign = op == TevOp::SUB ? -1 : 1;
  int32_t biasValue = 0;
  if (bias == TevBias::ADDHALF) biasValue = kHalf;
  if (bias == TevBias::SUBHALF) biasValue = -kHalf;
  r.biasTerm = 255 * biasValue;
  switch (scale) {
    case TevScale::SCALE_1: r.mult = 2; break;
    case TevScale::SCALE_2: r.mult = 4; break;
    case TevScale::SCALE_4: r.mult = 8; break;
    case TevScale::DIVIDE_2: r.mult = 1; break;
  }
  r.low = clamp ? 0 : kTevRegisterMin;
  r.high = clamp ? 255 : kTevRegisterMax;
  return r;
}

// TevCombine for inputs already in range, with the stage's constants resolved.
inline int32_t CombineResolved(int32_t a, int32_t b, int32_t c, int32_t d, int32_t sign, int32_t biasTerm,
                               int32_t mult, int32_t low, int32_t high) {
  // Everything is counted in 255ths of an 8-bit step so that the interpolation is
  // exact; the result is rounded once, to nearest with halves going up.
  const int32_t interpolated = (255 - c) * a + c * b;
  const int32_t numerator = 255 * d + sign * interpolated + biasTerm;
  // floor(scale x numerator / 255 + 1/2) is floor(x / 510), x = 2 scale numerator +
  // 255. The offset keeps the dividend positive (|x| < 2^22 for register-range
  // inputs) so that the division is by a constant on an unsigned value.
  const int32_t x = mult * numerator + 255;
  constexpr int32_t kOffsetSteps = 16384;
  const int32_t rounded =
      static_cast<int32_t>(static_cast<uint32_t>(x + 510 * kOffsetSteps) / 510u) - kOffsetSteps;
  return Saturate(rounded, low, high);
}

inline int32_t Combine(int32_t a, int32_t b, int32_t c, int32_t d, TevOp op, TevBias bias, TevScale scale,
                       bool clamp) {
  const Arithmetic r = Resolve(op, bias, scale, clamp);
  return CombineResolved(a, b, c, d, r.sign, r.biasTerm, r.mult, r.low, r.high);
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
  const bool comparison = bias == TevBias::COMPARE;
  return static_cast<uint32_t>(op) <= 1 && static_cast<uint32_t>(bias) <= 3 &&
         static_cast<uint32_t>(scale) <= 3 && static_cast<uint32_t>(out) <= 3 &&
         (!comparison || scale == TevScale::DIVIDE_2);
}

// A comparison's result: d plus c where the comparison holds, saturated as the
// stage says.
inline int32_t CompareResolved(int32_t a, int32_t b, int32_t c, int32_t d, uint8_t compare, int32_t low,
                               int32_t high) {
  const bool holds = compare == 1 ? a > b : a == b;
  return Saturate(d + (holds ? c : 0), low, high);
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
  m_dirty = true;
  return true;
}

bool Tev::SetStage(uint32_t index, const TevStage& stage) {
  if (index >= kMaxTevStages || !IsValidTevStage(stage)) return false;
  m_stages[index] = stage;
  m_dirty = true;
  return true;
}

void Tev::SetRegister(TevRegister reg, TevColor color) {
  const auto limit = [](int16_t v) {
    return static_cast<int16_t>(Saturate(v, kTevRegisterMin, kTevRegisterMax));
  };
  m_registers[static_cast<uint8_t>(reg) & 3] = {limit(color.r), limit(color.g), limit(color.b),
                                                limit(color.a)};
  m_dirty = true;
}

bool Tev::SetKonstColor(uint32_t index, Color8 color) {
  if (index >= kTevKonstColors) return false;
  m_konst[index] = color;
  m_dirty = true;
  return true;
}

bool Tev::SetSwapTable(uint32_t index, TevSwapTable table) {
  if (index >= kTevSwapTables) return false;
  const auto valid = [](ColorComponent c) { return static_cast<uint32_t>(c) <= 3; };
  if (!valid(table.red) || !valid(table.green) || !valid(table.blue) || !valid(table.alpha)) return false;
  m_swapTables[index] = table;
  m_dirty = true;
  return true;
}

void Tev::Compile() const {
  static_assert(sizeof m_initialValues == sizeof(int32_t) * 4 * kSlotCount);
  int32_t* v = m_initialValues;
  std::fill_n(v, 4 * kSlotCount, 0);
  for (int r = 0; r < 4; ++r) {
    v[4 * r + 0] = m_registers[r].r;
    v[4 * r + 1] = m_registers[r].g;
    v[4 * r + 2] = m_registers[r].b;
    v[4 * r + 3] = m_registers[r].a;
  }
  std::fill_n(v + 4 * kOne, 4, 255);
  std::fill_n(v + 4 * kHalfSlot, 4, kHalf);

  for (uint32_t i = 0; i < m_stageCount; ++i) {
    const TevStage& stage = m_stages[i];
    CompiledStage& cs = m_compiled[i];
    bool reads[kSlotCount] = {};
    const TevColorArg colorArgs[4] = {stage.colorA, stage.colorB, stage.colorC, stage.colorD};
    const TevAlphaArg alphaArgs[4] = {stage.alphaA, stage.alphaB, stage.alphaC, stage.alphaD};
    for (int k = 0; k < 4; ++k) {
      const ColorSource source = kColorSources[static_cast<uint8_t>(colorArgs[k])];
      reads[source.slot] = true;
      for (int j = 0; j < 3; ++j) cs.in[k][j] = static_cast<uint8_t>(4 * source.slot + (source.alpha ? 3 : j));
      const uint8_t slot = kAlphaSources[static_cast<uint8_t>(alphaArgs[k])];
      reads[slot] = true;
      cs.in[k][3] = static_cast<uint8_t>(4 * slot + 3);
    }
    cs.colorOut = static_cast<uint8_t>(4 * static_cast<uint8_t>(stage.colorOut));
    cs.alphaOut = static_cast<uint8_t>(4 * static_cast<uint8_t>(stage.alphaOut) + 3);
    cs.readsTexel = reads[kTexel];
    cs.readsRaster = reads[kRaster];
    cs.readsKonst = reads[kKonst];
    cs.hasTexture = stage.texMap != kTevNoTexture;
    cs.rasterNull = stage.channel == TevChannel::COLOR_NULL;
    cs.channel = stage.channel == TevChannel::COLOR1A1 ? 1 : 0;
    const TevSwapTable& texSwap = m_swapTables[stage.texSwap];
    const TevSwapTable& rasSwap = m_swapTables[stage.rasSwap];
    const ColorComponent texOrder[4] = {texSwap.red, texSwap.green, texSwap.blue, texSwap.alpha};
    const ColorComponent rasOrder[4] = {rasSwap.red, rasSwap.green, rasSwap.blue, rasSwap.alpha};
    for (int k = 0; k < 4; ++k) {
      cs.texSwap[k] = static_cast<uint8_t>(texOrder[k]);
      cs.rasSwap[k] = static_cast<uint8_t>(rasOrder[k]);
    }
    LoadKonst(cs.konst, stage.kColorSel, stage.kAlphaSel, m_konst);
    const Arithmetic color = Resolve(stage.colorOp, stage.colorBias, stage.colorScale, stage.colorClamp);
    const Arithmetic alpha = Resolve(stage.alphaOp, stage.alphaBias, stage.alphaScale, stage.alphaClamp);
    const auto compare = [](TevOp op, TevBias bias) -> uint8_t {
      if (bias != TevBias::COMPARE) return 0;
      return op == TevOp::ADD ? 1 : 2;
    };
    for (int j = 0; j < 4; ++j) {
      const Arithmetic& lane = j < 3 ? color : alpha;
      cs.compare[j] = j < 3 ? compare(stage.colorOp, stage.colorBias) : compare(stage.alphaOp, stage.alphaBias);
      cs.sign[j] = lane.sign;
      cs.bias[j] = lane.biasTerm;
      cs.mult[j] = lane.mult;
      cs.low[j] = lane.low;
      cs.high[j] = lane.high;
      const bool zeroInputs = cs.in[0][j] / 4 == kZero && cs.in[1][j] / 4 == kZero && cs.in[2][j] / 4 == kZero;
      cs.passesD[j] = zeroInputs && cs.compare[j] == 0 && lane.mult == 2 && lane.biasTerm == 0;
      cs.multipliesBC[j] = cs.in[0][j] / 4 == kZero && cs.in[3][j] / 4 == kZero && cs.compare[j] == 0 &&
                           lane.sign == 1 && lane.mult == 2 && lane.biasTerm == 0;
    }
  }
  bool written[4 * kTexel] = {};
  for (uint32_t i = 0; i < m_stageCount; ++i) {
    for (uint32_t j = 0; j < 3; ++j) written[m_compiled[i].colorOut + j] = true;
    written[m_compiled[i].alphaOut] = true;
  }
  m_writtenRowCount = 0;
  for (uint32_t row = 0; row < 4 * kTexel; ++row) {
    if (written[row]) m_writtenRows[m_writtenRowCount++] = static_cast<uint8_t>(row);
  }
  static_assert(sizeof m_initialLanes == sizeof(int16_t) * 8 * 4 * kSlotCount);
  for (uint32_t i = 0; i < 4 * kSlotCount; ++i) std::fill_n(m_initialLanes[i], 8, static_cast<int16_t>(v[i]));
  m_dirty = false;
}

Color8 Tev::Evaluate(const TevInputs& inputs) const {
  if (m_dirty) Compile();
  // Every value an input can name, slot by slot (four components each); a stage
  // loads only the sources it reads, before reading any of them.
  int32_t v[4 * kSlotCount];
  std::copy_n(m_initialValues, 4 * kSlotCount, v);
  int32_t result[4] = {v[0], v[1], v[2], v[3]};

  for (uint32_t i = 0; i < m_stageCount; ++i) {
    const CompiledStage& cs = m_compiled[i];
    if (cs.readsTexel) {
      // A stage without a texture map reads opaque white, so that modulating by it
      // passes the other input through.
      if (!cs.hasTexture) {
        std::fill_n(v + 4 * kTexel, 4, 255);
      } else {
        const Color8& t = inputs.textures[i];
        const uint8_t components[4] = {t.r, t.g, t.b, t.a};
        for (int k = 0; k < 4; ++k) v[4 * kTexel + k] = components[cs.texSwap[k]];
      }
    }
    if (cs.readsRaster) {
      // No channel reads zero.
      if (cs.rasterNull) {
        std::fill_n(v + 4 * kRaster, 4, 0);
      } else {
        const Color8& r = inputs.channels[cs.channel];
        const uint8_t components[4] = {r.r, r.g, r.b, r.a};
        for (int k = 0; k < 4; ++k) v[4 * kRaster + k] = components[cs.rasSwap[k]];
      }
    }
    if (cs.readsKonst) std::copy_n(cs.konst, 4, v + 4 * kKonst);

    // Every input is read before either output is written.
    int32_t in[4][4];
    for (int j = 0; j < 4; ++j) {
      in[0][j] = Narrow(v[cs.in[0][j]]);
      in[1][j] = Narrow(v[cs.in[1][j]]);
      in[2][j] = Narrow(v[cs.in[2][j]]);
      in[3][j] = v[cs.in[3][j]];
    }
    int32_t out[4];
    for (int j = 0; j < 4; ++j)
      out[j] = cs.compare[j] != 0
                   ? CompareResolved(in[0][j], in[1][j], in[2][j], in[3][j], cs.compare[j], cs.low[j], cs.high[j])
                   : CombineResolved(in[0][j], in[1][j], in[2][j], in[3][j], cs.sign[j], cs.bias[j], cs.mult[j],
                                     cs.low[j], cs.high[j]);
    std::copy_n(out, 3, v + cs.colorOut);
    v[cs.alphaOut] = out[3];
    std::copy_n(out, 4, result);
  }
  const auto pixel = [](int32_t value) { return static_cast<uint8_t>(Saturate(value, 0, 255)); };
  return {pixel(result[0]), pixel(result[1]), pixel(result[2]), pixel(result[3])};
}

namespace {

// Pixel i's inputs from rows laid out by source.
[[maybe_unused]] TevInputs InputsAt(const TevRows& rows, uint32_t i) {
  TevInputs in;
  for (uint32_t c = 0; c < 2; ++c) in.channels[c] = rows.channels[c][i];
  for (uint32_t s = 0; s < kMaxTevStages; ++s) {
    if (rows.textures[s] != nullptr) in.textures[s] = rows.textures[s][i];
  }
  return in;
}

}  // namespace

#if defined(__SSE2__)
namespace {

// CombineResolved for eight pixels: a, b and c already narrowed to 0-255, d at full
// register range, all as 16-bit lanes; the result saturated to [low, high].
//
// Worked in 16 bits throughout. With I = (255 - c) a + c b (at most 65025) split as
// I = 255 Iq + Ir (0 <= Ir < 255) and the bias term 255 bv, the numerator is
// 255 M +- Ir with M = d +- Iq + bv, and the rounded result
// floor((mult (255 M +- Ir) + 255) / 510) is K + floor((255 (p + 1) +- mult Ir) / 510)
// where mult M = 2 K + p (p is 0 or 1). Every step stays inside 16 bits (|mult M| <
// 11300, the last quotient's dividend lies in [-1777, 2542]); the two divisions are
// by constants, exact over those ranges by multiplying: x / 255 = (x 0x8081) >> 23
// for x < 2^16, and y / 510 = (y 8225) >> 22 for 0 <= y < 4600.
inline __m128i CombineLanes(__m128i a, __m128i b, __m128i c, __m128i d, int32_t sign, int32_t biasTerm,
                            int32_t mult, int32_t low, int32_t high) {
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), c);
  // Each product is at most 65025 and so is their sum: exact as unsigned 16 bits.
  const __m128i interpolated = _mm_add_epi16(_mm_mullo_epi16(inverse, a), _mm_mullo_epi16(c, b));
  const __m128i quotient = _mm_srli_epi16(_mm_mulhi_epu16(interpolated, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
  const __m128i remainder = _mm_sub_epi16(interpolated, _mm_mullo_epi16(quotient, _mm_set1_epi16(255)));
  const __m128i shift = _mm_cvtsi32_si128(mult == 1 ? 0 : mult == 2 ? 1 : mult == 4 ? 2 : 3);
  const __m128i biased = _mm_add_epi16(d, _mm_set1_epi16(static_cast<int16_t>(biasTerm / 255)));
  const __m128i m = sign < 0 ? _mm_sub_epi16(biased, quotient) : _mm_add_epi16(biased, quotient);
  const __m128i scaled = _mm_sll_epi16(m, shift);
  const __m128i whole = _mm_srai_epi16(scaled, 1);
  const __m128i odd = _mm_and_si128(scaled, _mm_set1_epi16(1));
  // 255 (p + 1) + 2040, so that the dividend is never negative; the 4 comes off below.
  const __m128i base = _mm_add_epi16(_mm_mullo_epi16(odd, _mm_set1_epi16(255)), _mm_set1_epi16(255 + 2040));
  const __m128i part = _mm_sll_epi16(remainder, shift);
  const __m128i dividend = sign < 0 ? _mm_sub_epi16(base, part) : _mm_add_epi16(base, part);
  const __m128i fraction = _mm_srli_epi16(_mm_mulhi_epu16(dividend, _mm_set1_epi16(8225)), 6);
  const __m128i rounded = _mm_add_epi16(_mm_sub_epi16(whole, _mm_set1_epi16(4)), fraction);
  return _mm_min_epi16(_mm_max_epi16(rounded, _mm_set1_epi16(static_cast<int16_t>(low))),
                       _mm_set1_epi16(static_cast<int16_t>(high)));
}

// CombineResolved for eight pixels of a stage that only multiplies: a and d zero, added
// without bias or scale. The result floor((2 b c + 255) / 510) is b c / 255 rounded to
// nearest, which (x + 128 + ((x + 128) >> 8)) >> 8 gives exactly for x = b c <= 65025,
// in unsigned 16-bit lanes.
inline __m128i MultiplyLanes(__m128i b, __m128i c) {
  const __m128i product = _mm_add_epi16(_mm_mullo_epi16(b, c), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
}

// CompareResolved for eight pixels: d plus c in the lanes where a > b (compare 1) or
// a == b (compare 2), saturated to [low, high]. a, b and c are 0-255 and d within the
// register range, so the sum stays inside 16 bits.
inline __m128i CompareLanes(__m128i a, __m128i b, __m128i c, __m128i d, uint8_t compare, int32_t low,
                            int32_t high) {
  const __m128i holds = compare == 1 ? _mm_cmpgt_epi16(a, b) : _mm_cmpeq_epi16(a, b);
  const __m128i sum = _mm_add_epi16(d, _mm_and_si128(c, holds));
  return _mm_min_epi16(_mm_max_epi16(sum, _mm_set1_epi16(static_cast<int16_t>(low))),
                       _mm_set1_epi16(static_cast<int16_t>(high)));
}

inline __m128i NarrowLanes(__m128i v) {
  return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

}  // namespace

void Tev::EvaluateRows(const TevRows& rows, uint32_t count, Color8* colors) const {
  if (m_dirty) Compile();
  // Sixteen pixels at a time where the host can; the rest eight at a time.
  const uint32_t wide = HostHasAvx2() ? EvaluateSixteens(rows, count, colors) : 0;
  // Evaluate's arithmetic on eight pixels at once, one 16-bit lane each (every value
  // lies in the register range): the same integers as the scalar form, see
  // CombineLanes.
  constexpr uint32_t kLanes = 8;
  // Registers start each pixel at their set values: the rows a stage writes are set
  // again for every eight pixels, the others keep them. The sources are loaded by
  // each stage that reads them, before it reads them, and the constants never change.
  __m128i v[4 * kSlotCount];
  for (uint32_t i = 0; i < 4 * kSlotCount; ++i) v[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(m_initialLanes[i]));
  for (uint32_t first = wide; first < count; first += kLanes) {
    const uint32_t n = std::min(kLanes, count - first);
    if (first != 0) {
      for (uint32_t r = 0; r < m_writtenRowCount; ++r) {
        const uint8_t row = m_writtenRows[r];
        v[row] = _mm_load_si128(reinterpret_cast<const __m128i*>(m_initialLanes[row]));
      }
    }
    __m128i out[4] = {v[0], v[1], v[2], v[3]};
    for (uint32_t i = 0; i < m_stageCount; ++i) {
      const CompiledStage& cs = m_compiled[i];
      if (cs.readsTexel) {
        if (!cs.hasTexture) {
          for (uint32_t k = 0; k < 4; ++k) v[4 * kTexel + k] = _mm_set1_epi16(255);
        } else {
          __m128i texels[4];
          LoadColorRows(rows.textures[i] + first, texels);
          for (uint32_t k = 0; k < 4; ++k) v[4 * kTexel + k] = texels[cs.texSwap[k]];
        }
      }
      if (cs.readsRaster) {
        if (cs.rasterNull) {
          for (uint32_t k = 0; k < 4; ++k) v[4 * kRaster + k] = _mm_setzero_si128();
        } else {
          __m128i raster[4];
          LoadColorRows(rows.channels[cs.channel] + first, raster);
          for (uint32_t k = 0; k < 4; ++k) v[4 * kRaster + k] = raster[cs.rasSwap[k]];
        }
      }
      if (cs.readsKonst) {
        for (uint32_t k = 0; k < 4; ++k) v[4 * kKonst + k] = _mm_set1_epi16(static_cast<int16_t>(cs.konst[k]));
      }
      // Every input is read before either output is written.
      for (uint32_t j = 0; j < 4; ++j) {
        // With a, b and c zero, (2 x 255 d + 255) / 510 rounds down to d.
        if (cs.passesD[j]) {
          out[j] = _mm_min_epi16(_mm_max_epi16(v[cs.in[3][j]], _mm_set1_epi16(static_cast<int16_t>(cs.low[j]))),
                                 _mm_set1_epi16(static_cast<int16_t>(cs.high[j])));
          continue;
        }
        if (cs.multipliesBC[j]) {
          out[j] = MultiplyLanes(NarrowLanes(v[cs.in[1][j]]), NarrowLanes(v[cs.in[2][j]]));
          continue;
        }
        if (cs.compare[j] != 0) {
          out[j] = CompareLanes(NarrowLanes(v[cs.in[0][j]]), NarrowLanes(v[cs.in[1][j]]), NarrowLanes(v[cs.in[2][j]]),
                                v[cs.in[3][j]], cs.compare[j], cs.low[j], cs.high[j]);
          continue;
        }
        out[j] = CombineLanes(NarrowLanes(v[cs.in[0][j]]), NarrowLanes(v[cs.in[1][j]]), NarrowLanes(v[cs.in[2][j]]),
                              v[cs.in[3][j]], cs.sign[j], cs.bias[j], cs.mult[j], cs.low[j], cs.high[j]);
      }
      for (uint32_t j = 0; j < 3; ++j) v[cs.colorOut + j] = out[j];
      v[cs.alphaOut] = out[3];
    }
    if (n == kLanes) {
      RowsToColors(out, colors + first);
      continue;
    }
    Color8 pixels[kLanes];
    RowsToColors(out, pixels);
    std::copy_n(pixels, n, colors + first);
  }
}

#else

void Tev::EvaluateRows(const TevRows& rows, uint32_t count, Color8* colors) const {
  for (uint32_t i = 0; i < count; ++i) colors[i] = Evaluate(InputsAt(rows, i));
}

#endif

}  // namespace kestrel::gx
