#pragma once
// Render modes: how the game's frame buffers map onto the TV picture. The graphics
// library copies a mode, adjusts it and hands it to VIConfigure; the video interface
// takes the external frame buffer's size from it, and the display copy its vertical
// filter. The values of the predefined modes are Kestrel's own (RenderMode.cpp says
// why); GX.md ("Video presentation") lists them.

#include <cstdint>

// Scan modes of a render mode's TV mode (viTVmode = format * 4 + scan).
enum VIScanMode : uint32_t { VI_INTERLACE = 0, VI_NON_INTERLACE = 1, VI_PROGRESSIVE = 2 };
// How the external frame buffer holds the picture: one field or both.
enum VIXfbMode : uint32_t { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };

struct GXRenderModeObj {
  uint32_t viTVmode = 0;      // TV format * 4 + scan mode
  uint16_t fbWidth = 640;     // pixels the game draws across (the XFB line is this, rounded up to 16)
  uint16_t efbHeight = 480;   // lines drawn into the embedded frame buffer
  uint16_t xfbHeight = 480;   // lines of the external frame buffer
  uint16_t viXOrigin = 40;    // picture position on the TV, pixels from the left
  uint16_t viYOrigin = 0;     // lines from the top
  uint16_t viWidth = 640;     // picture size on the TV
  uint16_t viHeight = 480;
  uint32_t xFBmode = VI_XFBMODE_DF;
  uint8_t field_rendering = 0;
  uint8_t aa = 0;                       // anti-aliased (drawn single-sampled by Kestrel)
  uint8_t sample_pattern[12][2] = {};   // kept for the GX state
  uint8_t vfilter[7] = {0, 0, 21, 22, 21, 0, 0};  // display-copy vertical filter, 1/64 each
};

// The modes the game names.
extern const GXRenderModeObj GXNtsc480IntDf;
extern const GXRenderModeObj GXNtsc480Prog;
extern const GXRenderModeObj GXPal528IntDf;
extern const GXRenderModeObj GXMpal480IntDf;
extern const GXRenderModeObj GXMpal480Prog;

// The XFB line length in pixels for a mode: fbWidth rounded up to 16.
inline uint32_t VIFrameBufferWidth(const GXRenderModeObj& mode) { return (mode.fbWidth + 15u) & ~15u; }
