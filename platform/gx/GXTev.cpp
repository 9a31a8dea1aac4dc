// GX calls for TEV stages, registers, swap tables and indirect texturing. Each stage
// register is written whole from a CPU-side copy, because the GX calls set it a few
// fields at a time.

#include "platform/gx/GX.h"
#include "platform/gx/GXPackets.h"

using namespace kestrel::gx;

namespace {

// Holds just the registers that several calls share. colorEnv is built by the colour input and
// colour operation calls, alphaEnv by their alpha counterparts and the swap mode, konstSel by the
// two konst selections. The order and indirect registers are written whole from arguments and have
// no copy.
struct StageShadow {
  uint32_t colorEnv = kDefaultTevColorEnv;
  uint32_t alphaEnv = kDefaultTevAlphaEnv;
  uint32_t konstSel = kDefaultTevKonstSel;
};

// The stages' combiner and konst registers as last written, starting from the
// register state's power-on values. Render thread.
struct TevShadow {
  StageShadow stages[16];
};
TevShadow g_tev;

// Each stage owns a block of eight registers, so `reg` must be below 8 or it would reach into the
// next stage. Stage 2 with register 3 gives kBPTevStage0 + 19.
uint16_t StageRegister(uint32_t stage, uint16_t reg) {
  return static_cast<uint16_t>(kBPTevStage0 + 8 * stage + reg);
}

}  // namespace

// Called from ResetCpuShadowState. Like it, this changes the copies and sends nothing.
void ResetTevShadowState() { g_tev = TevShadow{}; }

void GXSetNumTevStages(uint8_t count) {
  WriteBP(kBPNumTevStages, count);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coordinate, uint32_t map,
                   GXChannelID channel) {
  // The stage number is used unchecked in StageRegister and, in the calls below, as an index into
  // the sixteen copies, so each stage call tests it first.
  if (stage > 15) return;
  // GX_TEX_DISABLE (0x100) with a map number keeps the map but samples nothing.
  const uint32_t enabled = (map & GX_TEX_DISABLE) == 0 && (map & 0xFF) != GX_TEXMAP_NULL;
  // Sampling is off if either the disable flag is set or the low byte is GX_TEXMAP_NULL. Map 0x103
  // therefore has its enabled bit at 0.
  WriteBP(StageRegister(stage, kTevOrder), tev_order::kTexCoord.Place(coordinate) | tev_order::kTexMap.Place(map) |
                                               tev_order::kTextureEnabled.Place(enabled) |
                                               tev_order::kChannel.Place(channel));
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d) {
  if (stage > 15) return;
  // A reference into the copy, so the new value is remembered for the next GXSetTevColorIn or
  // GXSetTevColorOp on this stage.
  uint32_t& w = g_tev.stages[stage].colorEnv;
  using namespace tev_color_env;
  // Runs from the inside out: `d` is set in the old word, then `c`, `b` and `a` in each result.
  // The operation fields set by GXSetTevColorOp pass through untouched.
  w = kA.Set(kB.Set(kC.Set(kD.Set(w, d), c), b), a);
  WriteBP(StageRegister(stage, kTevColorEnv), w);
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d) {
  if (stage > 15) return;
  uint32_t& w = g_tev.stages[stage].alphaEnv;
  using namespace tev_alpha_env;
  // Besides the operation, this keeps the swap selections that GXSetTevSwapMode stores in the same
  // word.
  w = kA.Set(kB.Set(kC.Set(kD.Set(w, d), c), b), a);
  WriteBP(StageRegister(stage, kTevAlphaEnv), w);
}

namespace {

// Fills in the operation half of a combiner word for both colour and alpha, which works because
// the two registers have these fields in the same place. The input fields stay as they are, and
// the caller sends the word.
void SetOp(uint32_t& w, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
           GXTevRegID output) {
  using namespace tev_op;
  // Relies on the comparisons being the highest values of GXTevOp. For them the `bias` and `scale`
  // arguments are ignored, since both fields are taken over to encode the comparison; an even op
  // stores 0 in the op bit and an odd one 1.
  if (op >= GX_TEV_COMP_RGB8_GT) {
    // A comparison: the compare bias, GT or EQ in the op bit, which comparison in
    // the scale field (3: per component).
    w = kOutput.Set(kScale.Set(kClamp.Set(kOp.Set(kBias.Set(w, 3), op & 1), clamp ? 1 : 0), 3), output);
    return;
  }
  w = kOutput.Set(kScale.Set(kClamp.Set(kOp.Set(kBias.Set(w, bias), op), clamp ? 1 : 0), scale), output);
}

}  // namespace

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID output) {
  if (stage > 15) return;
  // Updates the copy in place, so the inputs chosen by GXSetTevColorIn go out again with the new
  // operation. The two calls can come in either order.
  SetOp(g_tev.stages[stage].colorEnv, op, bias, scale, clamp, output);
  WriteBP(StageRegister(stage, kTevColorEnv), g_tev.stages[stage].colorEnv);
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID output) {
  if (stage > 15) return;
  SetOp(g_tev.stages[stage].alphaEnv, op, bias, scale, clamp, output);
  WriteBP(StageRegister(stage, kTevAlphaEnv), g_tev.stages[stage].alphaEnv);
}

void GXSetTevKColorSel(GXTevStageID stage, uint32_t selection) {
  if (stage > 15) return;
  uint32_t& w = g_tev.stages[stage].konstSel;
  // The colour and alpha selections of a stage share this word, so setting one must carry the
  // other along.
  w = tev_konst_sel::kColor.Set(w, selection);
  WriteBP(StageRegister(stage, kTevKonstSel), g_tev.stages[stage].konstSel);
}

void GXSetTevKAlphaSel(GXTevStageID stage, uint32_t selection) {
  if (stage > 15) return;
  uint32_t& w = g_tev.stages[stage].konstSel;
  w = tev_konst_sel::kAlpha.Set(w, selection);
  WriteBP(StageRegister(stage, kTevKonstSel), g_tev.stages[stage].konstSel);
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel raster, GXTevSwapSel texture) {
  if (stage > 15) return;
  // The swap selections live in the alpha combiner register, so they have to go through its copy;
  // writing them alone would wipe the stage's alpha inputs and operation.
  uint32_t& w = g_tev.stages[stage].alphaEnv;
  w = tev_alpha_env::kTextureSwap.Set(tev_alpha_env::kRasterSwap.Set(w, raster), texture);
  WriteBP(StageRegister(stage, kTevAlphaEnv), w);
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green,
                           GXTevColorChan blue, GXTevColorChan alpha) {
  if (table > GX_TEV_SWAP3) return;
  WriteBP(static_cast<uint16_t>(kBPSwapTable0 + static_cast<uint32_t>(table)),
          SwapTableValue(red, green, blue, alpha));
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
  if (reg > GX_TEVREG2) return;
  // Each colour register takes two hardware registers, red with alpha and then green with blue, so
  // register 1 starts at kBPTevRegister0 + 2.
  const uint16_t base = static_cast<uint16_t>(kBPTevRegister0 + 2 * reg);
  // Goes through uint16_t so that a negative component does not sign-extend over its neighbour's
  // half: -1 becomes 0xFFFF, not 0xFFFFFFFF.
  const auto bits = [](int16_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(v)); };
  WriteBP(base, halves::kLow.Place(bits(c.r)) | halves::kHigh.Place(bits(c.a)));
  WriteBP(base + 1, halves::kLow.Place(bits(c.g)) | halves::kHigh.Place(bits(c.b)));
}

void GXSetTevColor(GXTevRegID reg, GXColor c) {
  // The 8-bit components keep their values, 0 to 255, in the wider signed type. The range check on
  // `reg` is left to GXSetTevColorS10.
  GXSetTevColorS10(reg, GXColorS10{c.r, c.g, c.b, c.a});
}

void GXSetTevKColor(GXTevKColorID reg, GXColor color) {
  if (reg > GX_KCOLOR3) return;
  WriteBP(static_cast<uint16_t>(kBPKonstColor0 + static_cast<uint32_t>(reg)), PackColor(color));
}

// Counts above 4 are clamped, so 6 is sent as 4; GXSetIndTexOrder and GXSetIndTexCoordScale accept
// stages 0 to 3 to match.
void GXSetNumIndStages(uint8_t count) { WriteBP(kBPNumIndStages, count > 4 ? 4u : count); }

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coordinate, GXTexMapID map) {
  if (stage > 3) return;
  WriteBP(static_cast<uint16_t>(kBPIndOrder0 + static_cast<uint32_t>(stage)), ind_order::kTexCoord.Place(coordinate) | ind_order::kTexMap.Place(map));
}

void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
  if (stage > 3) return;
  WriteBP(static_cast<uint16_t>(kBPIndScale0 + static_cast<uint32_t>(stage)), ind_scale::kS.Place(scaleS) | ind_scale::kT.Place(scaleT));
}

void GXSetIndTexMtx(GXIndTexMtxID id, const float matrix[2][3], int8_t scaleExponent) {
  // GX_ITM_OFF and other ids outside the three plain matrices have no registers to load, so they
  // are ignored.
  if (id < GX_ITM_0 || id > GX_ITM_2) return;
  // Matrices lie eight registers apart. The six entries go row by row into offsets 0 to 5, so
  // matrix[1][2] lands at 5, and the exponent follows at 6.
  const uint16_t base = static_cast<uint16_t>(kBPIndMatrix0 + 8 * (id - GX_ITM_0));
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) WriteBP(static_cast<uint16_t>(base + 3 * r + c), FloatBits(matrix[r][c]));
  }
  // Widened as a signed value so that negative exponents survive: -1 is sent as 0xFFFFFFFF.
  WriteBP(static_cast<uint16_t>(base + 6), static_cast<uint32_t>(static_cast<int32_t>(scaleExponent)));
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indirectStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID matrix, GXIndTexWrap wrapS,
                      GXIndTexWrap wrapT, GXBool addPrevious, GXBool unmodifiedLod,
                      GXIndTexAlphaSel alpha) {
  if (stage > 15) return;
  using namespace tev_indirect;
  WriteBP(StageRegister(stage, kTevIndirect),
          kStage.Place(indirectStage) | kFormat.Place(format) | kBias.Place(bias) | kMatrix.Place(matrix) |
              kWrapS.Place(wrapS) | kWrapT.Place(wrapT) | kAddPrevious.Place(addPrevious ? 1 : 0) |
              kUnmodifiedLod.Place(unmodifiedLod ? 1 : 0) | kAlpha.Place(alpha));
}

void GXSetTevDirect(GXTevStageID stage) {
  // Overwrites the whole indirect register with the matrix, bias, wrap and alpha settings off, so
  // nothing from an earlier GXSetTevIndirect remains on the stage. An out-of-range stage is
  // rejected there.
  GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF,
                   GX_ITW_OFF, false, false, GX_ITBA_OFF);
}
