/*
 * Keeps a table of texture-combiner stages in memory and sends the active ones to the GPU when
 * something has changed. A stage object can be set up anywhere and copied into a table slot with
 * Use; the setters, Use and the stage count raise one shared dirty flag. SetHardware, called
 * before drawing, does nothing while that flag is clear, so writing a stage's fields directly
 * needs the flag raised by other means. The swap tables bypass this and go to the GPU at once.
 */
#include "gfxlib/TevStage.h"

#include "platform/os/OSReport.h"

namespace ZQGL {

uint8_t TevStage::gNumActiveStages = 1;
// Starts raised so that the first SetHardware sends the initial table.
uint8_t TevStage::gTevStageDirtyFlag = 1;
uint8_t TevStage::gPS2StyleOverBrightColours = 0;
uint8_t TevStage::gPS2StyleOverBrightAlpha = 0;

namespace TevStages {
TevStage gTevStages[TevStage::kMaxStages];
}  // namespace TevStages

namespace {

// Bit 31 of a stored map is not a GPU value; it never reaches the GPU.
constexpr uint32_t kMapSendMask = 0x7FFFFFFFu;

// One step up: 1 -> 2, 2 -> 4, 1/2 -> 1; 4 is already the largest.
GXTevScale DoubledScale(GXTevScale scale) {
  switch (scale) {
    case GX_CS_SCALE_1: return GX_CS_SCALE_2;
    case GX_CS_SCALE_2: return GX_CS_SCALE_4;
    case GX_CS_DIVIDE_2: return GX_CS_SCALE_1;
    // The largest scale stays as it is, so a last stage already at 4 gets no brighter.
    default: return scale;
  }
}

// The scales are passed in separately so that the overbright doubling affects only what is sent,
// never the stored stage.
void SendStage(int i, const TevStage& s, GXTevScale colourScale, GXTevScale alphaScale) {
  const auto id = static_cast<GXTevStageID>(i);
  // The mask strips the top bit only: a stored map of 0x80000003 is sent as 3.
  GXSetTevOrder(id, s.mTexCoord, s.mTextureMap & kMapSendMask, s.mColourChannel);
  GXSetTevAlphaIn(id, s.mAlphaA, s.mAlphaB, s.mAlphaC, s.mAlphaD);
  GXSetTevAlphaOp(id, s.mAlphaOp, s.mAlphaBias, alphaScale, s.mAlphaClamp, s.mAlphaOut);
  GXSetTevColorIn(id, s.mColourA, s.mColourB, s.mColourC, s.mColourD);
  GXSetTevColorOp(id, s.mColourOp, s.mColourBias, colourScale, s.mColourClamp, s.mColourOut);
  GXSetTevKColorSel(id, s.mKColourSel);
  GXSetTevKAlphaSel(id, s.mKAlphaSel);
  GXSetTevSwapMode(id, s.mRasSwap, s.mTexSwap);
}

}  // namespace

// The combiner computes d + (1 - c) * a + c * b. With a and d zero, this leaves texture times
// rasterised colour, and the same for alpha.
TevStage::TevStage()
    : mAlphaA(GX_CA_ZERO), mAlphaB(GX_CA_TEXA), mAlphaC(GX_CA_RASA), mAlphaD(GX_CA_ZERO),
      mColourA(GX_CC_ZERO), mColourB(GX_CC_TEXC), mColourC(GX_CC_RASC), mColourD(GX_CC_ZERO),
      mAlphaOp(GX_TEV_ADD), mAlphaBias(GX_TB_ZERO), mAlphaScale(GX_CS_SCALE_1), mAlphaClamp(1),
      mAlphaOut(GX_TEVPREV),
      mColourOp(GX_TEV_ADD), mColourBias(GX_TB_ZERO), mColourScale(GX_CS_SCALE_1), mColourClamp(1),
      mColourOut(GX_TEVPREV),
      mTextureMap(GX_TEXMAP0), mTexCoord(GX_TEXCOORD0), mColourChannel(GX_COLOR0A0),
      mKColourSel(GX_TEV_KCSEL_K0), mKAlphaSel(GX_TEV_KASEL_1),
      mRasSwap(GX_TEV_SWAP0), mTexSwap(GX_TEV_SWAP0) {}

void TevStage::SetAlphaIn(GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
  mAlphaA = a, mAlphaB = b, mAlphaC = c, mAlphaD = d;
  // The flag is shared, so changing a stage object outside the table also causes the table to be
  // sent again.
  gTevStageDirtyFlag = 1;
}

void TevStage::SetColourIn(GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
  mColourA = a, mColourB = b, mColourC = c, mColourD = d;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetAlphaOp(GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out) {
  mAlphaOp = op, mAlphaBias = bias, mAlphaScale = scale, mAlphaClamp = clamp ? 1 : 0, mAlphaOut = out;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetColourOp(GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out) {
  mColourOp = op, mColourBias = bias, mColourScale = scale, mColourClamp = clamp ? 1 : 0, mColourOut = out;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetKColourSel(uint32_t selection) {
  mKColourSel = selection;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetKAlphaSel(uint32_t selection) {
  mKAlphaSel = selection;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetSwapMode(GXTevSwapSel raster, GXTevSwapSel texture) {
  mRasSwap = raster, mTexSwap = texture;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetTextureMapAndUVs(uint32_t map, GXTexCoordID coordinate) {
  mTextureMap = map, mTexCoord = coordinate;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetColourSource(GXChannelID channel) {
  mColourChannel = channel;
  gTevStageDirtyFlag = 1;
}

void TevStage::Use(int slot) const {
  if (slot < 0 || slot >= kMaxStages) {
    OSReport("ZQGL::TevStage::Use: there is no stage %d\n", slot);
    return;
  }
  TevStage& target = TevStages::gTevStages[slot];
  // A stage already in this slot needs no copy, and its setters have raised the flag themselves.
  if (&target == this) return;
  // This is a copy: later changes to the source stage reach the slot only through another Use.
  target = *this;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetNumActiveStages(uint8_t count) {
  // Stored as given; SetHardware limits it to the table size.
  gNumActiveStages = count;
  gTevStageDirtyFlag = 1;
}

void TevStage::SetPS2StyleOverBright(bool colour, bool alpha) {
  const uint8_t c = colour ? 1 : 0;
  const uint8_t a = alpha ? 1 : 0;
  // Compared before the new values are stored, so repeating the same setting does not cause a
  // resend.
  if (c != gPS2StyleOverBrightColours || a != gPS2StyleOverBrightAlpha) gTevStageDirtyFlag = 1;
  gPS2StyleOverBrightColours = c;
  gPS2StyleOverBrightAlpha = a;
}

void TevStage::GetPS2StyleOverBright(bool& colour, bool& alpha) {
  colour = gPS2StyleOverBrightColours != 0;
  alpha = gPS2StyleOverBrightAlpha != 0;
}

void TevStage::SetHardware() {
  if (!gTevStageDirtyFlag) return;
  gTevStageDirtyFlag = 0;
  // The table has 16 entries; a larger count would read past it.
  const int count = gNumActiveStages < kMaxStages ? gNumActiveStages : kMaxStages;
  GXSetNumTevStages(static_cast<uint8_t>(count));
  for (int i = 0; i < count; ++i) {
    const TevStage& stage = TevStages::gTevStages[i];
    GXTevScale colourScale = stage.mColourScale;
    GXTevScale alphaScale = stage.mAlphaScale;
    // Only the last active stage is doubled. Stages can feed one another, so doubling three
    // chained stages would brighten by 8 instead of 2.
    if (i == count - 1) {
      if (gPS2StyleOverBrightColours) colourScale = DoubledScale(colourScale);
      if (gPS2StyleOverBrightAlpha) alphaScale = DoubledScale(alphaScale);
    }
    SendStage(i, stage, colourScale, alphaScale);
  }
}

void TevStage::ResetToDefault() {
  TevStages::gTevStages[0] = TevStage();
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);

  // Table 0 passes the channels straight through; tables 1 to 3 spread red, green or blue over the
  // three colour channels and keep alpha.
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);

  for (int i = 1; i < kMaxStages; ++i) {
    TevStage stage;
    stage.mTextureMap = static_cast<uint32_t>(i);
    stage.mTexCoord = static_cast<GXTexCoordID>(i);
    stage.mColourA = GX_CC_ZERO, stage.mColourB = GX_CC_ZERO, stage.mColourC = GX_CC_ZERO;
    // With a, b and c zero, only d remains: these stages output full colour and the constant
    // alpha, regardless of texture, until they are set up.
    stage.mColourD = GX_CC_ONE;
    stage.mAlphaA = GX_CA_ZERO, stage.mAlphaB = GX_CA_ZERO, stage.mAlphaC = GX_CA_ZERO;
    stage.mAlphaD = GX_CA_KONST;
    TevStages::gTevStages[i] = stage;
    GXSetTevSwapMode(static_cast<GXTevStageID>(i), GX_TEV_SWAP0, GX_TEV_SWAP0);
  }

  gNumActiveStages = 1;
  // The table itself is sent by the next SetHardware. The overbright settings are not reset here.
  gTevStageDirtyFlag = 1;
}

void SetSplitPaletteSwapTables() {
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  // An IA8 texel has its intensity in red, green and blue. This table therefore puts the texel's
  // alpha into green and its intensity into the other three, while table 1 leaves such a texel
  // unchanged.
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_ALPHA, GX_CH_RED, GX_CH_GREEN);
}

void ResetSplitPaletteSwapTables() {
  // These are the same values that ResetToDefault gives tables 1 and 2, so the two places must
  // change together. Call this after split-palette drawing, since the tables are shared by the
  // stages that select them.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
}

}  // namespace ZQGL
