#pragma once
// Video output: the retrace that paces the game, the TV format, the render mode, the
// external frame buffer shown and the black screen. Retraces come from the clock
// (virtual when headless), 59.94 per second, or 50 in the PAL mode; each one counts,
// applies the settings flushed since the last, presents the picture (--dump-frames,
// --window), calls the post-retrace callback at interrupt level and wakes the
// threads waiting for it.

#include <cstdint>

#include "platform/vi/RenderMode.h"

enum VITvFormat : uint32_t { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_EURGB60 = 5 };

using VIRetraceCallback = void (*)(uint32_t retraceCount);

// Starts the retraces in the TV format of the options, and the presenter when the
// options ask for frames or a window. A second call does nothing.
void VIInit();
uint32_t VIGetRetraceCount();
// Waits for the next retrace.
void VIWaitForRetrace();
// Installs the callback run after each retrace; returns the previous one.
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
VITvFormat VIGetTvFormat();
// 1 when the display takes progressive scan: the host's output always does.
uint32_t VIGetDTVStatus();
// The render mode (its XFB size: VIFrameBufferWidth x xfbHeight) takes effect at the
// first retrace after the next VIFlush. The mode is copied. Before any, the TV
// format's interlaced mode is in use.
void VIConfigure(const GXRenderModeObj* mode);
// The external frame buffer to show (console memory, Y Cb Y Cr 4:2:2), from the first
// retrace after the next VIFlush; null shows black.
void VISetNextFrameBuffer(void* frameBuffer);
// Black takes effect at the first retrace after the next VIFlush.
void VISetBlack(bool black);
void VIFlush();

// Host additions for the presenter and tests.
// Whether the screen shows black now.
bool VIIsBlack();
// The console address of the frame buffer shown now (0: none).
uint32_t VIGetCurrentFrameBuffer();
// Dumps later frames into another folder (empty: stop dumping), numbering them from
// frame_000000.png again; the first retrace after it presents whatever it shows.
void VISetFrameDumpFolder(const char* folder);
// Waits until every picture presented so far has been written and shown.
void VIWaitForPresentedFrames();
// Ends presentation: writes what is queued, closes the window. Also run at exit.
void VIShutdown();
