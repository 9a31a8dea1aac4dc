#pragma once
// TEV, the texture environment: up to 16 stages that combine the rasterised colour
// channels, the texels sampled for each stage, four colour registers and four konst
// colours into the colour of a pixel, which goes on to the pixel engine.
//
// Each stage computes, per colour component and for alpha,
//   out = scale x (d +- ((1 - c) a + c b) + bias), clamped when told to,
// and writes its output register. The rasteriser fills a TevInputs per pixel (the
// two colour channels, one texel per stage that has a texture map) and calls
// Evaluate (EvaluateRows for several pixels). GX.md in this folder gives the exact
// integer precision.
//
// Enumerators are numbered as the GPU numbers them; their names are the GX names less
// the prefix (GX_CC_, GX_CA_, GX_TEV_, GX_TB_, GX_CS_, GX_TEV_KCSEL_, GX_TEV_KASEL_).
//
// Threads: a Tev belongs to whoever draws with it (the command processor's thread);
// nothing in it is locked. Evaluate remakes a cached form of the settings after a
// change, so even the const calls are for the owning thread only.

#include <cstdint>

#include "platform/gx/Color8.h"
#include "platform/gx/TextureFormats.h"

namespace kestrel::gx {

// Colour inputs a, b, c and d of a stage. The A* inputs give the register's alpha in
// all three colour components.
enum class TevColorArg : uint8_t {
  CPREV = 0, APREV = 1, C0 = 2, A0 = 3, C1 = 4, A1 = 5, C2 = 6, A2 = 7,
  TEXC = 8, TEXA = 9, RASC = 10, RASA = 11, ONE = 12, HALF = 13, KONST = 14, ZERO = 15,
};

// Alpha inputs a, b, c and d of a stage.
enum class TevAlphaArg : uint8_t {
  APREV = 0, A0 = 1, A1 = 2, A2 = 3, TEXA = 4, RASA = 5, KONST = 6, ZERO = 7,
};

// With the COMPARE bias the operation is a comparison: GT (as ADD) or EQ (as SUB),
// per component of a, b (scale DIVIDE_2, the only comparison TEV does here; the
// wider ones are refused, see Tev::SetStage): out = d + (a > b, or a == b ? c : 0).
enum class TevOp : uint8_t { ADD = 0, SUB = 1 };
enum class TevBias : uint8_t { ZERO = 0, ADDHALF = 1, SUBHALF = 2, COMPARE = 3 };
enum class TevScale : uint8_t { SCALE_1 = 0, SCALE_2 = 1, SCALE_4 = 2, DIVIDE_2 = 3 };

// Output (and input) registers.
enum class TevRegister : uint8_t { PREV = 0, REG0 = 1, REG1 = 2, REG2 = 3 };

// What a stage's KONST colour input reads: a fixed fraction in all three components,
// konst colour k, or one component of konst colour k in all three.
enum class TevKColorSel : uint8_t {
  KCSEL_1 = 0, KCSEL_7_8 = 1, KCSEL_3_4 = 2, KCSEL_5_8 = 3,
  KCSEL_1_2 = 4, KCSEL_3_8 = 5, KCSEL_1_4 = 6, KCSEL_1_8 = 7,
  KCSEL_K0 = 12, KCSEL_K1 = 13, KCSEL_K2 = 14, KCSEL_K3 = 15,
  KCSEL_K0_R = 16, KCSEL_K1_R = 17, KCSEL_K2_R = 18, KCSEL_K3_R = 19,
  KCSEL_K0_G = 20, KCSEL_K1_G = 21, KCSEL_K2_G = 22, KCSEL_K3_G = 23,
  KCSEL_K0_B = 24, KCSEL_K1_B = 25, KCSEL_K2_B = 26, KCSEL_K3_B = 27,
  KCSEL_K0_A = 28, KCSEL_K1_A = 29, KCSEL_K2_A = 30, KCSEL_K3_A = 31,
};

// What a stage's KONST alpha input reads: a fixed fraction or one component of konst
// colour k.
enum class TevKAlphaSel : uint8_t {
  KASEL_1 = 0, KASEL_7_8 = 1, KASEL_3_4 = 2, KASEL_5_8 = 3,
  KASEL_1_2 = 4, KASEL_3_8 = 5, KASEL_1_4 = 6, KASEL_1_8 = 7,
  KASEL_K0_R = 16, KASEL_K1_R = 17, KASEL_K2_R = 18, KASEL_K3_R = 19,
  KASEL_K0_G = 20, KASEL_K1_G = 21, KASEL_K2_G = 22, KASEL_K3_G = 23,
  KASEL_K0_B = 24, KASEL_K1_B = 25, KASEL_K2_B = 26, KASEL_K3_B = 27,
  KASEL_K0_A = 28, KASEL_K1_A = 29, KASEL_K2_A = 30, KASEL_K3_A = 31,
};

// The rasterised colour a stage reads (GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_NULL).
enum class TevChannel : uint8_t { COLOR0A0 = 4, COLOR1A1 = 5, COLOR_NULL = 0xFF };

// A component of a colour, as swap tables name them.
enum class ColorComponent : uint8_t { RED = 0, GREEN = 1, BLUE = 2, ALPHA = 3 };

// A swap table: which component of the source feeds each component a stage reads.
struct TevSwapTable {
  ColorComponent red = ColorComponent::RED;
  ColorComponent green = ColorComponent::GREEN;
  ColorComponent blue = ColorComponent::BLUE;
  ColorComponent alpha = ColorComponent::ALPHA;
  friend bool operator==(const TevSwapTable&, const TevSwapTable&) = default;
};

// A register's colour: signed, 11 bits a component (-1024 to 1023, 255 = 1.0).
struct TevColor {
  int16_t r = 0;
  int16_t g = 0;
  int16_t b = 0;
  int16_t a = 0;
  friend bool operator==(const TevColor&, const TevColor&) = default;
};

inline constexpr uint32_t kMaxTevStages = 16;
inline constexpr uint32_t kTevKonstColors = 4;
inline constexpr uint32_t kTevSwapTables = 4;
inline constexpr int32_t kTevRegisterMin = -1024;
inline constexpr int32_t kTevRegisterMax = 1023;
// A stage's texture map or coordinate when it has none (GX_TEXMAP_NULL,
// GX_TEXCOORD_NULL).
inline constexpr uint8_t kTevNoTexture = 0xFF;
inline constexpr uint8_t kTevTextureMaps = 8;
inline constexpr uint8_t kTevTextureCoordinates = 8;

// One stage's settings. The defaults are the graphics library's default stage:
// texture colour times rasterised colour, texture alpha times rasterised alpha.
struct TevStage {
  // Order: which texture coordinate and map feed the stage (the rasteriser samples
  // them; TEV only asks whether there is a map) and which colour channel.
  uint8_t texCoord = 0;
  uint8_t texMap = 0;
  TevChannel channel = TevChannel::COLOR0A0;

  TevColorArg colorA = TevColorArg::ZERO;
  TevColorArg colorB = TevColorArg::TEXC;
  TevColorArg colorC = TevColorArg::RASC;
  TevColorArg colorD = TevColorArg::ZERO;
  TevOp colorOp = TevOp::ADD;
  TevBias colorBias = TevBias::ZERO;
  TevScale colorScale = TevScale::SCALE_1;
  bool colorClamp = true;
  TevRegister colorOut = TevRegister::PREV;

  TevAlphaArg alphaA = TevAlphaArg::ZERO;
  TevAlphaArg alphaB = TevAlphaArg::TEXA;
  TevAlphaArg alphaC = TevAlphaArg::RASA;
  TevAlphaArg alphaD = TevAlphaArg::ZERO;
  TevOp alphaOp = TevOp::ADD;
  TevBias alphaBias = TevBias::ZERO;
  TevScale alphaScale = TevScale::SCALE_1;
  bool alphaClamp = true;
  TevRegister alphaOut = TevRegister::PREV;

  TevKColorSel kColorSel = TevKColorSel::KCSEL_K0;
  TevKAlphaSel kAlphaSel = TevKAlphaSel::KASEL_1;
  uint8_t rasSwap = 0;  // swap table for the rasterised colour
  uint8_t texSwap = 0;  // swap table for the texel
};

// Whether every field of the stage names something TEV does: inputs, operations ADD
// and SUB, biases, scales, per-component comparisons, registers, konst selections, swap tables 0 to 3, texture
// maps and coordinates 0 to 7 or none, and the three channels.
bool IsValidTevStage(const TevStage& stage);

// The per-pixel inputs. `textures[i]` is the texel that stage i's texture coordinate
// and map gave; it is read only for stages that have a map.
struct TevInputs {
  Color8 channels[2];  // COLOR0A0, COLOR1A1 as rasterised
  Color8 textures[kMaxTevStages];
};

// The per-pixel inputs of several pixels, one row of colours per source (see
// Tev::EvaluateRows).
struct TevRows {
  const Color8* channels[2] = {};
  const Color8* textures[kMaxTevStages] = {};
};

// The texture unit's texel as a TEV input.
inline Color8 TexelToColor8(const Texel& texel) { return {texel.r, texel.g, texel.b, texel.a}; }

class Tev {
 public:
  // One default stage; registers and konst colours 0; swap tables 0 = RGBA,
  // 1 = RRRA, 2 = GGGA, 3 = BBBA.
  Tev();

  // Active stages, 1 to 16. Another count is refused (false) and the count kept.
  bool SetStageCount(uint32_t count);
  uint32_t StageCount() const { return m_stageCount; }

  // False, leaving the stage as it was, for an index past 15 or a stage that
  // IsValidTevStage refuses.
  bool SetStage(uint32_t index, const TevStage& stage);
  const TevStage& Stage(uint32_t index) const { return m_stages[index]; }

  // A register's value at the start of every pixel (GXSetTevColor and its signed
  // form). Components are saturated to the 11-bit register range.
  void SetRegister(TevRegister reg, TevColor color);
  TevColor Register(TevRegister reg) const { return m_registers[static_cast<uint8_t>(reg)]; }

  // Konst colour 0 to 3; an index past 3 is ignored (false).
  bool SetKonstColor(uint32_t index, Color8 color);
  // Swap table 0 to 3; an index past 3 is ignored (false).
  bool SetSwapTable(uint32_t index, TevSwapTable table);
  TevSwapTable SwapTable(uint32_t index) const { return m_swapTables[index & 3]; }

  // The colour of one pixel: the active stages in order, then the last stage's
  // result saturated to 0 to 255.
  Color8 Evaluate(const TevInputs& inputs) const;
  // The colours of `count` pixels, exactly as Evaluate gives them one by one; several
  // pixels are worked side by side, which is faster. The inputs are laid out by
  // source: pixel i's inputs are rows' channels[c][i] and textures[stage][i]. Each row holds `count` colours rounded up to
  // a multiple of 8 (the colours past `count` are read and their results dropped); the
  // rows of stages without a map are never read and may be null.
  void EvaluateRows(const TevRows& rows, uint32_t count, Color8* colors) const;
  // Makes the cached form of the settings now, so that several threads may then
  // evaluate with this Tev at once (nothing is changed by the evaluations after it).
  void Prepare() const {
    if (m_dirty) Compile();
  }

 private:
  // A stage's settings resolved for Evaluate: where each input lies in the per-pixel
  // value table (slot x 4 + component), the konst values, the swaps and the
  // arithmetic constants, and which sources the stage reads at all. Remade from the
  // settings before the first pixel after any change (see m_dirty).
  struct CompiledStage {
    // Inputs a, b, c and d for the lanes red, green, blue and alpha: the index of the
    // value each reads (slot x 4 + component).
    uint8_t in[4][4];
    uint8_t colorOut;  // value index of the output register's red
    uint8_t alphaOut;  // value index of the output register's alpha
    bool readsTexel;
    bool readsRaster;
    bool readsKonst;
    bool hasTexture;
    bool rasterNull;
    uint8_t channel;     // 0 or 1
    uint8_t texSwap[4];  // component of the texel read for r, g, b, a
    uint8_t rasSwap[4];
    int32_t konst[4];
    // Per lane: out = Saturate((mult x (255 d + sign x interpolated + bias) + 255) / 510).
    int32_t sign[4];
    int32_t bias[4];
    int32_t mult[4];
    int32_t low[4];
    int32_t high[4];
    // Per lane: 0 arithmetic, 1 keep c where a > b, 2 where a == b.
    uint8_t compare[4];
    // Per lane: a, b and c are zero and the arithmetic neither scales nor biases, so
    // the result is d saturated to [low, high].
    bool passesD[4];
    // Per lane: a and d are zero and the arithmetic adds without bias or scale, so the
    // result is b c / 255 rounded to nearest (0 to 255 whatever the clamp).
    bool multipliesBC[4];
  };
  void Compile() const;
  // EvaluateRows sixteen pixels at a time with AVX2, from the first pixel on: returns
  // how many it evaluated (a multiple of sixteen). Only where HostHasAvx2().
  uint32_t EvaluateSixteens(const TevRows& rows, uint32_t count, Color8* colors) const;

  TevStage m_stages[kMaxTevStages];
  uint32_t m_stageCount = 1;
  // Evaluate's view of the settings; a Tev belongs to one thread, so remaking it
  // inside a const call is safe.
  mutable CompiledStage m_compiled[kMaxTevStages];
  mutable int32_t m_initialValues[40];  // registers and constants at a pixel's start
  alignas(16) mutable int16_t m_initialLanes[40][8];  // the same, once for each of 8 lanes
  mutable bool m_dirty = true;
  // The register rows (slot x 4 + component) some stage writes, which each pixel
  // starts again from m_initialLanes.
  mutable uint8_t m_writtenRows[16] = {};
  mutable uint32_t m_writtenRowCount = 0;
  TevColor m_registers[4];
  Color8 m_konst[kTevKonstColors];
  TevSwapTable m_swapTables[kTevSwapTables];
};

// The arithmetic of one component of one stage: a, b and c are 8-bit inputs (0 to
// 255), d a register-range value; values outside those ranges are saturated first.
// Returns the rounded, scaled and clamped result (0 to 255 when `clamp`, else the
// register range).
int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, TevOp op, TevBias bias,
                   TevScale scale, bool clamp);

}  // namespace kestrel::gx
