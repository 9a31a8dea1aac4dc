#include "effects/ParticleCombiner.h"

#include "effects/ParticleRenderType.h"
#include "gfxlib/TevStage.h"
#include "platform/gx/GX.h"

namespace ParticleCombiner {
namespace {

using ZQGL::TevStage;

bool SwapsAlpha(int renderType) {
  return renderType == ParticleRenderType::kAlphaSwapA || renderType == ParticleRenderType::kAlphaSwapB;
}

// Texture on map `map` through texture coordinate 0, lit by the vertex colour.
TevStage TextureStage(GXTexMapID map) {
  TevStage stage;
  stage.SetTextureMapAndUVs(map, GX_TEXCOORD0);
  stage.SetColourSource(GX_COLOR0A0);
  return stage;
}

// The split palette rebuilt: map 0's intensity is red and its alpha the alpha, map 1's
// alpha is green and its intensity blue. The swap tables spread them so that a konst
// colour picks each part, and the last stage lights the sum by the vertex colour.
int SplitPaletteStages() {
  ZQGL::SetSplitPaletteSwapTables();
  GXSetTevKColor(GX_KCOLOR0, GXColor{255, 0, 0, 255});
  GXSetTevKColor(GX_KCOLOR1, GXColor{0, 255, 255, 0});
  TevStage first = TextureStage(GX_TEXMAP0);
  first.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
  first.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  first.SetKColourSel(GX_TEV_KCSEL_K0);
  first.SetKAlphaSel(GX_TEV_KASEL_K0_A);
  first.SetSwapMode(GX_TEV_SWAP0, GX_TEV_SWAP1);
  first.Use(0);
  TevStage second = TextureStage(GX_TEXMAP1);
  second.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
  second.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
  second.SetKColourSel(GX_TEV_KCSEL_K1);
  second.SetKAlphaSel(GX_TEV_KASEL_K1_A);
  second.SetSwapMode(GX_TEV_SWAP0, GX_TEV_SWAP2);
  second.Use(1);
  TevStage lit;
  lit.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  lit.SetColourSource(GX_COLOR0A0);
  lit.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
  lit.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
  lit.Use(2);
  return 3;
}

// Texture x vertex colour in one stage; the alpha-swap types read both texture and
// vertex colour through swap table 1, whatever it holds (all alpha for a split
// palette, the library's red-red-red-alpha otherwise).
int SingleStage(int renderType, bool splitPalette) {
  TevStage stage = TextureStage(GX_TEXMAP0);
  if (SwapsAlpha(renderType)) {
    if (splitPalette) GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    stage.SetSwapMode(GX_TEV_SWAP1, GX_TEV_SWAP1);
  }
  stage.Use(0);
  return 1;
}

// Subtractive particles: colour weighted by alpha, halved when the over-bright
// doubling of the last stage is on, so the subtraction takes what the quad shows.
void AlphaWeightStage(int slot) {
  bool colourDoubled = false, alphaDoubled = false;
  TevStage::GetPS2StyleOverBright(colourDoubled, alphaDoubled);
  TevStage weight;
  weight.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO);
  weight.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  weight.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, colourDoubled ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1, true, GX_TEVPREV);
  weight.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  weight.Use(slot);
}

}  // namespace

int SetUp(int renderType, bool splitPalette) {
  int count = splitPalette && !SwapsAlpha(renderType) ? SplitPaletteStages() : SingleStage(renderType, splitPalette);
  if (renderType == ParticleRenderType::kSubtractive) AlphaWeightStage(count++);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(count));
  return count;
}

}  // namespace ParticleCombiner
