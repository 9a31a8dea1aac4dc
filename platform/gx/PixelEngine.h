#pragma once
// The pixel engine: takes TEV's colour for a pixel the rasteriser has covered and
// decides whether and how it lands in the embedded frame buffer: alpha compare, depth
// test and update (before texturing or after), fog, blending or a logic operation,
// and the colour and alpha update masks. Dithering is never applied.
//
// The rasteriser asks DepthBeforeTexturing() once per primitive. When it is true it
// calls EarlyDepthTest for each pixel before texturing (and drops the pixel, without
// running TEV, when that fails), then DrawPixel with TEV's colour; otherwise it only
// calls DrawPixel, which then tests depth itself after the alpha compare.
//
// Enumerators are numbered as the GPU numbers them; their names are the GX names less
// the prefix. GX.md in this folder records the precision and every behaviour decided
// here.
//
// Threads: the engine and its frame buffer belong to the GPU's thread; nothing in them
// is locked.

#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/Color8.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/PixelMetrics.h"

namespace kestrel::gx {

// Comparisons of the alpha compare and the depth test: `value FUNCTION reference`
// (for depth, the incoming depth against the stored one).
enum class CompareFunction : uint8_t {
  NEVER = 0, LESS = 1, EQUAL = 2, LEQUAL = 3, GREATER = 4, NEQUAL = 5, GEQUAL = 6, ALWAYS = 7,
};

// How the alpha compare joins its two comparisons.
enum class AlphaOp : uint8_t { AND = 0, OR = 1, XOR = 2, XNOR = 3 };

enum class BlendMode : uint8_t { NONE = 0, BLEND = 1, LOGIC = 2, SUBTRACT = 3 };

// Blend factors. Factor 2 and 3 read the other colour: as a source factor they are
// the destination colour (DSTCLR, INVDSTCLR), as a destination factor the source
// colour (SRCCLR, INVSRCCLR).
enum class BlendFactor : uint8_t {
  ZERO = 0, ONE = 1, SRCCLR = 2, INVSRCCLR = 3,
  SRCALPHA = 4, INVSRCALPHA = 5, DSTALPHA = 6, INVDSTALPHA = 7,
  DSTCLR = 2, INVDSTCLR = 3,
};

// Logic operations on each 8-bit component, s the source and d the destination.
enum class LogicOp : uint8_t {
  CLEAR = 0,     // 0
  AND = 1,       // s & d
  REVAND = 2,    // s & ~d
  COPY = 3,      // s
  INVAND = 4,    // ~s & d
  NOOP = 5,      // d
  XOR = 6,       // s ^ d
  OR = 7,        // s | d
  NOR = 8,       // ~(s | d)
  EQUIV = 9,     // ~(s ^ d)
  INV = 10,      // ~d
  REVOR = 11,    // s | ~d
  INVCOPY = 12,  // ~s
  INVOR = 13,    // ~s | d
  NAND = 14,     // ~(s & d)
  SET = 15,      // 255
};

// Fog types. The game uses NONE and the three forward perspective types; the
// backward and orthographic ones are built as well. Orthographic types are the
// perspective ones plus 8.
enum class FogType : uint8_t {
  NONE = 0,
  PERSP_LIN = 2, PERSP_EXP = 4, PERSP_EXP2 = 5, PERSP_REVEXP = 6, PERSP_REVEXP2 = 7,
  ORTHO_LIN = 10, ORTHO_EXP = 12, ORTHO_EXP2 = 13, ORTHO_REVEXP = 14, ORTHO_REVEXP2 = 15,
};

bool IsFogType(uint32_t value);

// Range adjustment: the fog distance of a pixel is its depth-derived distance times a
// factor that grows with the pixel's horizontal distance from a centre column, so
// that fog does not thin towards the sides of the view. Entry k is the factor, in
// 1/256 units, at kFogRangeSpacing x (k + 1) pixels from the centre; the factor is 1
// at the centre, linear between entries and the last entry's past it.
inline constexpr uint32_t kFogRangeEntries = 10;
inline constexpr uint32_t kFogRangeSpacing = 32;  // frame-buffer pixels

struct FogRangeTable {
  uint16_t factor[kFogRangeEntries] = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256};
};

// The table for a viewport `width` pixels wide whose projection scales view-space x
// by `projectionXScale` (element (0, 0) of the GPU projection): factor
// sqrt(1 + (dx / (width / 2 x projectionXScale))^2), rounded to 1/256 and saturated
// to 0xFFFF. A width of 0 or a scale that is not a positive finite number gives a
// table of 1s.
FogRangeTable MakeFogRangeTable(uint32_t width, float projectionXScale);

// 2^-x for 0 <= x <= 64, built from +, -, * and / only so that every host gives the
// same bits (fog weights must not depend on the maths library).
double Exp2Negative(double x);

// `value FUNCTION reference`.
inline bool CompareValues(CompareFunction function, uint32_t value, uint32_t reference) {
  switch (function) {
    case CompareFunction::NEVER: return false;
    case CompareFunction::LESS: return value < reference;
    case CompareFunction::EQUAL: return value == reference;
    case CompareFunction::LEQUAL: return value <= reference;
    case CompareFunction::GREATER: return value > reference;
    case CompareFunction::NEQUAL: return value != reference;
    case CompareFunction::GEQUAL: return value >= reference;
    case CompareFunction::ALWAYS: return true;
  }
  return false;
}

// What became of a pixel.
enum class PixelFate : uint8_t { Written, AlphaTestFailed, DepthTestFailed, Outside };

// A pixel for DrawPixels: its position and 24-bit depth.
struct PixelAt {
  uint32_t x;
  uint32_t y;
  uint32_t depth;
};

class PixelEngine {
 public:
  // The engine draws into `target`, which must outlive it. Power-on state: alpha
  // compare always passing; depth compare on, LEQUAL, update on, after texturing;
  // blending off (NONE, ONE, ZERO, COPY); colour and alpha updates on; dither off;
  // fog off; range adjustment off.
  explicit PixelEngine(EmbeddedFrameBuffer& target);

  // Each setter refuses (false, state unchanged) a value that is not one of the
  // enumerators above.
  bool SetAlphaCompare(CompareFunction comp0, uint8_t ref0, AlphaOp op, CompareFunction comp1, uint8_t ref1);
  // With `compare` off every pixel passes and depth is never written.
  bool SetDepthMode(bool compare, CompareFunction function, bool update);
  void SetDepthBeforeTexturing(bool before) { m_depthBeforeTexturing = before; }
  bool DepthBeforeTexturing() const { return m_depthBeforeTexturing; }
  bool SetBlendMode(BlendMode mode, BlendFactor source, BlendFactor destination, LogicOp logic);
  void SetColorUpdate(bool enable) { m_colorUpdate = enable; }
  void SetAlphaUpdate(bool enable) { m_alphaUpdate = enable; }
  // Kept for the GX state; Kestrel never dithers.
  void SetDither(bool enable) { m_dither = enable; }
  bool Dither() const { return m_dither; }
  // Distances are view-space distances along the view direction (positive). The
  // depth range the rasteriser gives, 0 to kMaxDepth, covers nearZ to farZ:
  // hyperbolically for perspective types, linearly for orthographic ones.
  bool SetFog(FogType type, float startZ, float endZ, float nearZ, float farZ, Color8 color);
  void SetFogRangeAdjust(bool enable, uint32_t centre, const FogRangeTable& table);

  // Before texturing, when DepthBeforeTexturing(): the depth test, and the depth
  // update of a pixel that passes. True when the pixel goes on to TEV. Does nothing
  // and gives true when depth is tested after texturing.
  bool EarlyDepthTest(uint32_t x, uint32_t y, uint32_t depth) {
    if (!m_depthBeforeTexturing) return true;
    if (!EmbeddedFrameBuffer::Contains(x, y)) return false;
    const bool passed = DepthTest(x, y, depth, m_target.Format());
    if (m_metrics != nullptr) {
      m_metrics->topIn.fetch_add(1, std::memory_order_relaxed);
      if (passed) m_metrics->topOut.fetch_add(1, std::memory_order_relaxed);
    }
    return passed;
  }
  // After TEV: alpha compare, the depth test and update (unless done early), fog,
  // blending and the masked write of the colour. `depth` is 24 bits.
  PixelFate DrawPixel(uint32_t x, uint32_t y, uint32_t depth, Color8 color) {
    if (!EmbeddedFrameBuffer::Contains(x, y)) return PixelFate::Outside;
    if (!m_alphaPasses[color.a]) return PixelFate::AlphaTestFailed;
    if (!m_depthBeforeTexturing && !DepthTest(x, y, depth, m_target.Format())) return PixelFate::DepthTestFailed;
    if (!m_colorUpdate && !m_alphaUpdate) return PixelFate::Written;
    const Color8 fogged = m_fogType == FogType::NONE ? color : ApplyFog(x, depth, color);
    // Without blending the pixel is the source as it stands: the frame buffer is not read.
    const Color8 blended = m_blendMode == BlendMode::NONE ? fogged : Blend(fogged, m_target.ReadColor(x, y));
    m_target.WriteColor(x, y, blended, m_colorUpdate, m_alphaUpdate);
    return PixelFate::Written;
  }

  // Counts into `metrics` from now on (see PixelMetrics.h); null stops counting.
  void SetMetrics(PixelMetrics* metrics) { m_metrics = metrics; }
  bool Counting() const { return m_metrics != nullptr; }

  // DrawPixel for each of `count` pixels in turn, pixels[i] taking colors[i].
  void DrawPixels(const PixelAt* pixels, const Color8* colors, uint32_t count);

  // The steps of DrawPixel, for tests and later units.
  bool AlphaTestPasses(uint8_t alpha) const;
  // The fog's share of the pixel's colour, 0 (none) to 255 (all fog).
  uint8_t FogWeight(uint32_t x, uint32_t depth) const;
  Color8 ApplyFog(uint32_t x, uint32_t depth, Color8 color) const;
  Color8 Blend(Color8 source, Color8 destination) const;

 private:
  // (x, y) inside the frame buffer, whose format is `format`.
  bool DepthTest(uint32_t x, uint32_t y, uint32_t depth, PixelFormat format) {
    if (!m_depthCompare) return true;
    return DepthPasses(m_depthFunction, m_depthUpdate, m_target.DepthAt(x, y), QuantizeDepth(format, depth));
  }
  // The depth test against a stored depth when compare is on: the stored depth is
  // already quantised, so a passing pixel stores `incoming`.
  static bool DepthPasses(CompareFunction function, bool update, uint32_t& stored, uint32_t incoming) {
    if (!CompareValues(function, incoming, stored)) return false;
    if (update) stored = incoming;
    return true;
  }
  // Whether the depth test can fail or write: not when it is off, nor when it always
  // passes without updating (as full-screen passes draw), where the batch loops then
  // leave the depth buffer unread.
  bool DepthTestMatters() const {
    return m_depthCompare && !(m_depthFunction == CompareFunction::ALWAYS && !m_depthUpdate);
  }
  double FogDistance(uint32_t x, uint32_t depth) const;
  // `color` with a fog weight of w (FogWeight's) mixed in.
  Color8 MixFog(uint32_t w, Color8 color) const;
  // Whether the state has a loop that draws a batch with its settings tested once:
  // depth tested after texturing, some update on, no blending or (with SSE2) BLEND or
  // SUBTRACT; fog is applied before it by DrawFoggedPixels.
  bool HasBatchLoop() const;
  // Draws the batch through such a loop, the colours taken as already fogged when
  // `fogApplied` (else fogged first); false, nothing drawn, when the state has none.
  bool DrawBatched(const PixelAt* pixels, const Color8* colors, uint32_t count, bool fogApplied);
  // The colours fogged, chunk by chunk, then drawn through the batch loop.
  void DrawFoggedPixels(const PixelAt* pixels, const Color8* colors, uint32_t count);
  // DrawPixels without fog or blending, depth tested after texturing, with at least
  // one of the update masks on, for a buffer of format F.
  template <PixelFormat F>
  void DrawOpaquePixels(const PixelAt* pixels, const Color8* colors, uint32_t count);
#if defined(__SSE2__)
  // DrawOpaquePixels' steps for four fragments whose alphas passed, in an RGB8_Z24
  // buffer, where they lie at four different pixels inside it (else false, nothing
  // drawn): the depth tests made together, each passing pixel written as DrawPixel
  // writes it, the bits set in `kept` (each lane alike) left as they were. Distinct
  // pixels make the order of the four irrelevant.
  bool DrawScatteredFour(const PixelAt* pixels, const Color8* colors, __m128i kept);
#endif
  // DrawPixels blending (BLEND or SUBTRACT) without fog, depth tested after texturing,
  // for a buffer of format F: the factors are chosen once for the batch, and each
  // pixel's four components are blended together (Blend's arithmetic, tested against it).
  template <PixelFormat F>
  void DrawBlendedPixels(const PixelAt* pixels, const Color8* colors, uint32_t count);

  // DrawPixels one pixel at a time, counting the pixels that reach the depth test
  // after texturing and those that pass it.
  void DrawCountedPixels(const PixelAt* pixels, const Color8* colors, uint32_t count);

  EmbeddedFrameBuffer& m_target;
  PixelMetrics* m_metrics = nullptr;

  // AlphaTestPasses for every alpha, remade by SetAlphaCompare.
  std::array<bool, 256> m_alphaPasses = AllPass();
  static constexpr std::array<bool, 256> AllPass() {
    std::array<bool, 256> all{};
    for (bool& pass : all) pass = true;
    return all;
  }
  bool m_everyAlphaPasses = true;  // every entry of m_alphaPasses is true

  CompareFunction m_alphaComp0 = CompareFunction::ALWAYS;
  uint8_t m_alphaRef0 = 0;
  AlphaOp m_alphaOp = AlphaOp::AND;
  CompareFunction m_alphaComp1 = CompareFunction::ALWAYS;
  uint8_t m_alphaRef1 = 0;

  bool m_depthCompare = true;
  CompareFunction m_depthFunction = CompareFunction::LEQUAL;
  bool m_depthUpdate = true;
  bool m_depthBeforeTexturing = false;

  BlendMode m_blendMode = BlendMode::NONE;
  BlendFactor m_sourceFactor = BlendFactor::ONE;
  BlendFactor m_destinationFactor = BlendFactor::ZERO;
  // The two factors as DrawBlendedPixels works them out, remade by SetBlendMode: per
  // 16-bit lane (0-3 the source factor's components, 4-7 the destination factor's) a
  // base of 0 or 255, a negation mask, and masks choosing the other colour's
  // component, the source alpha or the destination alpha.
  alignas(16) int16_t m_factorLanes[5][8] = {};
  void MakeFactorLanes();
  LogicOp m_logicOp = LogicOp::COPY;
  bool m_colorUpdate = true;
  bool m_alphaUpdate = true;
  bool m_dither = false;

  FogType m_fogType = FogType::NONE;
  float m_fogStart = 0.0f;
  float m_fogEnd = 0.0f;
  float m_fogNear = 0.0f;
  float m_fogFar = 0.0f;
  Color8 m_fogColor;
  bool m_fogRangeAdjust = false;
  uint32_t m_fogRangeCentre = 0;
  FogRangeTable m_fogRangeTable;
};

}  // namespace kestrel::gx
