#include "platform/vi/RenderMode.h"

namespace {

// TV formats as VI.h numbers them (NTSC 0, PAL 1, MPAL 2).
constexpr uint32_t TvMode(uint32_t format, VIScanMode scan) { return format * 4 + scan; }

// Interlaced modes show each frame as two fields; a thin line drawn on one field only
// flickers. Their display copy therefore blends each line with its neighbours, a
// quarter each (taps 0-1 and 5-6 sum to 16, 2-4 to 32). Progressive modes show the
// frame as drawn.
constexpr uint8_t kDeflicker[7] = {8, 8, 10, 12, 10, 8, 8};
constexpr uint8_t kSharp[7] = {0, 0, 21, 22, 21, 0, 0};

constexpr GXRenderModeObj MakeMode(uint32_t tvMode, uint16_t height, uint16_t yOrigin, uint32_t xfbMode,
                                   const uint8_t (&filter)[7]) {
  GXRenderModeObj mode;
  mode.viTVmode = tvMode;
  mode.fbWidth = 640;
  mode.efbHeight = height;
  mode.xfbHeight = height;
  mode.viXOrigin = 40;  // (720 - 640) / 2: centred on the TV's 720-pixel line
  mode.viYOrigin = yOrigin;
  mode.viWidth = 640;
  mode.viHeight = height;
  mode.xFBmode = xfbMode;
  for (auto& sample : mode.sample_pattern) sample[0] = sample[1] = 6;  // pixel centres
  for (int i = 0; i < 7; ++i) mode.vfilter[i] = filter[i];
  return mode;
}

}  // namespace

// NTSC and MPAL show 480 lines; PAL 528 of its 574, centred ((574 - 528) / 2 = 23).
constinit const GXRenderModeObj GXNtsc480IntDf = MakeMode(TvMode(0, VI_INTERLACE), 480, 0, VI_XFBMODE_DF, kDeflicker);
constinit const GXRenderModeObj GXNtsc480Prog = MakeMode(TvMode(0, VI_PROGRESSIVE), 480, 0, VI_XFBMODE_SF, kSharp);
constinit const GXRenderModeObj GXPal528IntDf = MakeMode(TvMode(1, VI_INTERLACE), 528, 23, VI_XFBMODE_DF, kDeflicker);
constinit const GXRenderModeObj GXMpal480IntDf = MakeMode(TvMode(2, VI_INTERLACE), 480, 0, VI_XFBMODE_DF, kDeflicker);
constinit const GXRenderModeObj GXMpal480Prog = MakeMode(TvMode(2, VI_PROGRESSIVE), 480, 0, VI_XFBMODE_SF, kSharp);
