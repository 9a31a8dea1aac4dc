// GX calls for TEV stages, registers, swap tables and indirect texturing. Each stage
// register is written whole from a CPU-side copy, because the GX calls set it a few
// fields at a time.

#include "platform/gx/GX.h"
#include "platform/gx/GXPackets.h"

using namespace kestrel::gx;

namespace {

struct StageShadow {
  uint32_t colorEnv;
  uint32_t alphaEnv;
  uint32_t konstSel;
};

// Matches RegisterState::Reset. Render thread.
struct TevShadow {
  StageShadow stages[16];
  TevShadow() {
    for (StageShadow& s : stages) {
      s.colorEnv = 15u | (10u << 4) | (8u << 8) | (15u << 12) | (1u << 19);
      s.alphaEnv = 7u | (5u << 3) | (4u << 6) | (7u << 9) | (1u << 19);
      s.konstSel = 0;
    }
  }
};
TevShadow g_tev;

uint16_t StageRegister(uint32_t stage, uint16_t reg) {
  return static_cast<uint16_t>(kBPTevStage0 + 8 * stage + reg);
}

void SetField(uint32_t& word, uint32_t shift, uint32_t width, uint32_t value) {
  const uint32_t mask = ((1u << width) - 1) << shift;
  word = (word & ~mask) | ((value << shift) & mask);
}

}  // namespace

void ResetTevShadowState() { g_tev = TevShadow{}; }

void GXSetNumTevStages(uint8_t count) {
  WriteBP(kBPNumTevStages, count);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coordinate, uint32_t map,
                   GXChannelID channel) {
  if (stage > 15) return;
  // GX_TEX_DISABLE (0x100) with a map number keeps the map but samples nothing.
  const uint32_t enabled = (map & GX_TEX_DISABLE) == 0 && (map & 0xFF) != GX_TEXMAP_NULL;
  WriteBP(StageRegister(stage, kTevOrder),
          (coordinate & 0xFFu) | (map & 0xFFu) << 8 | enabled << 16 | (channel & 0xFFu) << 24);
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d) {
  if (stage > 15) return;
  uint32_t& w = g_tev.stages[stage].colorEnv;
  SetField(w, 0, 4, d), SetField(w, 4, 4, c), SetField(w, 8, 4, b), SetField(w, 12, 4, a);
  WriteBP(StageRegister(stage, kTevColorEnv), w);
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d) {
  if (stage > 15) return;
  uint32_t& w = g_tev.stages[stage].alphaEnv;
  SetField(w, 0, 3, d), SetField(w, 3, 3, c), SetField(w, 6, 3, b), SetField(w, 9, 3, a);
  WriteBP(StageRegister(stage, kTevAlphaEnv), w);
}

namespace {

void SetOp(uint32_t& w, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
           GXTevRegID output) {
  SetField(w, 16, 2, bias), SetField(w, 18, 1, op), SetField(w, 19, 1, clamp ? 1 : 0);
  SetField(w, 20, 2, scale), SetField(w, 22, 2, output);
}

}  // namespace

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID output) {
  if (stage > 15) return;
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
  SetField(g_tev.stages[stage].konstSel, 0, 8, selection);
  WriteBP(StageRegister(stage, kTevKonstSel), g_tev.stages[stage].konstSel);
}

void GXSetTevKAlphaSel(GXTevStageID stage, uint32_t selection) {
  if (stage > 15) return;
  SetField(g_tev.stages[stage].konstSel, 8, 8, selection);
  WriteBP(StageRegister(stage, kTevKonstSel), g_tev.stages[stage].konstSel);
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel raster, GXTevSwapSel texture) {
  if (stage > 15) return;
  uint32_t& w = g_tev.stages[stage].alphaEnv;
  SetField(w, 24, 2, raster), SetField(w, 26, 2, texture);
  WriteBP(StageRegister(stage, kTevAlphaEnv), w);
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green,
                           GXTevColorChan blue, GXTevColorChan alpha) {
  if (table > GX_TEV_SWAP3) return;
  WriteBP(static_cast<uint16_t>(kBPSwapTable0 + static_cast<uint32_t>(table)),
          (red & 3u) | (green & 3u) << 2 | (blue & 3u) << 4 | (alpha & 3u) << 6);
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
  if (reg > GX_TEVREG2) return;
  const uint16_t base = static_cast<uint16_t>(kBPTevRegister0 + 2 * reg);
  WriteBP(base, static_cast<uint16_t>(c.r) | static_cast<uint32_t>(static_cast<uint16_t>(c.a)) << 16);
  WriteBP(base + 1,
          static_cast<uint16_t>(c.g) | static_cast<uint32_t>(static_cast<uint16_t>(c.b)) << 16);
}

void GXSetTevColor(GXTevRegID reg, GXColor c) {
  GXSetTevColorS10(reg, GXColorS10{c.r, c.g, c.b, c.a});
}

void GXSetTevKColor(GXTevKColorID reg, GXColor color) {
  if (reg > GX_KCOLOR3) return;
  WriteBP(static_cast<uint16_t>(kBPKonstColor0 + static_cast<uint32_t>(reg)), PackColor(color));
}

void GXSetNumIndStages(uint8_t count) { WriteBP(kBPNumIndStages, count > 4 ? 4u : count); }

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coordinate, GXTexMapID map) {
  if (stage > 3) return;
  WriteBP(static_cast<uint16_t>(kBPIndOrder0 + static_cast<uint32_t>(stage)), (coordinate & 0xFu) | (map & 0xFu) << 4);
}

void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
  if (stage > 3) return;
  WriteBP(static_cast<uint16_t>(kBPIndScale0 + static_cast<uint32_t>(stage)), (scaleS & 0xFu) | (scaleT & 0xFu) << 4);
}

void GXSetIndTexMtx(GXIndTexMtxID id, const float matrix[2][3], int8_t scaleExponent) {
  if (id < GX_ITM_0 || id > GX_ITM_2) return;
  const uint16_t base = static_cast<uint16_t>(kBPIndMatrix0 + 8 * (id - GX_ITM_0));
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) WriteBP(static_cast<uint16_t>(base + 3 * r + c), FloatBits(matrix[r][c]));
  }
  WriteBP(static_cast<uint16_t>(base + 6), static_cast<uint32_t>(static_cast<int32_t>(scaleExponent)));
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indirectStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID matrix, GXIndTexWrap wrapS,
                      GXIndTexWrap wrapT, GXBool addPrevious, GXBool unmodifiedLod,
                      GXIndTexAlphaSel alpha) {
  if (stage > 15) return;
  WriteBP(StageRegister(stage, kTevIndirect),
          (indirectStage & 3u) | (format & 3u) << 2 | (bias & 7u) << 4 | (matrix & 0xFu) << 7 |
              (wrapS & 7u) << 11 | (wrapT & 7u) << 14 | (addPrevious ? 1u : 0u) << 17 |
              (unmodifiedLod ? 1u : 0u) << 18 | (alpha & 3u) << 19);
}

void GXSetTevDirect(GXTevStageID stage) {
  GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF,
                   GX_ITW_OFF, false, false, GX_ITBA_OFF);
}
