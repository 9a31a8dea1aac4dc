#pragma once
// The settings of one texture-environment (TEV) stage, and the library's table of the
// GPU's 16 stages. Render methods and the immediate drawers fill table entries, set
// the active count and call SetHardware before drawing; SetHardware sends the whole
// active table when anything changed since the last send.
//
// Each stage computes d + ((1 - c) a + c b) (ADD) or d - ((1 - c) a + c b) (SUB), adds
// the bias, multiplies by the scale, clamps to 0..1 when asked and writes its output
// register. All values are the GX enumerators of the same meaning.
//
// Threads: the table and its flags belong to the render thread.

#include <cstdint>

#include "platform/gx/GX.h"

namespace ZQGL {

class TevStage {
 public:
  static constexpr int kMaxStages = 16;

  // A stage that outputs texture x rasterised colour and texture alpha x rasterised
  // alpha: inputs ZERO, TEX, RAS, ZERO; ADD, no bias, scale 1, clamped, to PREV;
  // map 0, coordinate 0, channel COLOR0A0; konst colour K0, konst alpha the constant 1;
  // swap tables 0.
  TevStage();

  // Setters store their arguments and mark the table dirty; none talks to the GPU.
  void SetAlphaIn(GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
  void SetColourIn(GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
  void SetAlphaOp(GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out);
  void SetColourOp(GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out);
  void SetKColourSel(uint32_t selection);
  void SetKAlphaSel(uint32_t selection);
  void SetSwapMode(GXTevSwapSel raster, GXTevSwapSel texture);
  // The map may carry GX_TEX_DISABLE (0x100) or be GX_TEXMAP_NULL; it is kept as given.
  void SetTextureMapAndUVs(uint32_t map, GXTexCoordID coordinate);
  void SetColourSource(GXChannelID channel);

  // Copies this stage into table entry slot and marks the table dirty. Nothing happens
  // when this stage is that entry, or when slot is not a stage number (0-15).
  void Use(int slot) const;

  // Counts above 16 are sent as 16, the number of stages the GPU has.
  static void SetNumActiveStages(uint8_t count);
  // Doubles the output of the last active stage (colour and alpha apart); marks the
  // table dirty only when a flag changes.
  static void SetPS2StyleOverBright(bool colour, bool alpha);
  static void GetPS2StyleOverBright(bool& colour, bool& alpha);
  // Sends the active count and every active stage when the table is dirty.
  static void SetHardware();
  // Entry 0 = a default stage; entries 1-15 = default stages on map/coordinate i that
  // output ZERO, ZERO, ZERO, ONE and ZERO, ZERO, ZERO, KONST; the swap tables RGBA,
  // RRRA, GGGA, BBBA; swap 0 on every stage; one active stage; dirty.
  static void ResetToDefault();

  // The stage's settings, in the order the GPU's stage registers are described.
  GXTevAlphaArg mAlphaA, mAlphaB, mAlphaC, mAlphaD;
  GXTevColorArg mColourA, mColourB, mColourC, mColourD;
  GXTevOp mAlphaOp;
  GXTevBias mAlphaBias;
  GXTevScale mAlphaScale;
  uint8_t mAlphaClamp;
  GXTevRegID mAlphaOut;
  GXTevOp mColourOp;
  GXTevBias mColourBias;
  GXTevScale mColourScale;
  uint8_t mColourClamp;
  GXTevRegID mColourOut;
  uint32_t mTextureMap;
  GXTexCoordID mTexCoord;
  GXChannelID mColourChannel;
  uint32_t mKColourSel;
  uint32_t mKAlphaSel;
  GXTevSwapSel mRasSwap;
  GXTevSwapSel mTexSwap;

  static uint8_t gNumActiveStages;           // 1 at start
  static uint8_t gTevStageDirtyFlag;         // 1 at start
  static uint8_t gPS2StyleOverBrightColours;  // 0 at start
  static uint8_t gPS2StyleOverBrightAlpha;    // 0 at start
};
static_assert(sizeof(TevStage) == 100);

// The swap tables a split-palette texture is read through: swap 1 takes map 0's
// intensity as red and its alpha as alpha, swap 2 map 1's alpha as green and its
// intensity as blue. Reset puts back the tables every other drawing expects.
void SetSplitPaletteSwapTables();
void ResetSplitPaletteSwapTables();

namespace TevStages {
// One entry per GPU stage, each a default stage from static initialisation.
extern TevStage gTevStages[TevStage::kMaxStages];
}  // namespace TevStages

}  // namespace ZQGL
