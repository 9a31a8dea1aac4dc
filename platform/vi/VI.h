#pragma once
// Video output: the retrace that paces the game, the TV format and the black
// screen. Retraces come from the clock (virtual when headless), 59.94 per second,
// or 50 in the PAL mode; each one counts, applies the settings flushed since the
// last, calls the post-retrace callback at interrupt level and wakes the threads
// waiting for it.

#include <cstdint>

enum VITvFormat : uint32_t { VI_NTSC = 0, VI_PAL = 1, VI_EURGB60 = 5 };

using VIRetraceCallback = void (*)(uint32_t retraceCount);

// Starts the retraces in the TV format of the options. A second call does nothing.
void VIInit();
uint32_t VIGetRetraceCount();
// Waits for the next retrace.
void VIWaitForRetrace();
// Installs the callback run after each retrace; returns the previous one.
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
VITvFormat VIGetTvFormat();
// Black takes effect at the first retrace after the next VIFlush.
void VISetBlack(bool black);
void VIFlush();
// Host addition for the presenter: whether the screen shows black now.
bool VIIsBlack();
