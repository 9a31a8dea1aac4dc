#include "platform/vi/VI.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/arena/ConsoleAddress.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/host/HostClock.h"
#include "platform/host/HostOptions.h"
#include "platform/host/RetraceTime.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"
#include "platform/vi/FramePresenter.h"

namespace {

// All of it owned by the interrupt lock.
bool g_initialised = false;
VITvFormat g_format = VI_NTSC;
uint32_t g_retraceCount = 0;
VIRetraceCallback g_postRetrace = nullptr;
OSThreadQueue g_retraceQueue{};
bool g_black = true;  // the console starts with a black screen
bool g_pendingBlack = true;
bool g_flushPending = false;
GXRenderModeObj g_mode = GXNtsc480IntDf;
GXRenderModeObj g_pendingMode = GXNtsc480IntDf;
uint32_t g_frameBuffer = 0;  // console address of the XFB shown; 0: none
uint32_t g_pendingFrameBuffer = 0;

// The picture last handed to the presenter, to hand over only pictures that changed.
std::vector<uint8_t> g_lastXfb;
uint32_t g_lastWidth = 0;
uint32_t g_lastHeight = 0;
bool g_lastBlack = false;
bool g_presentNext = true;  // present at the next retrace whatever the last picture was
uint32_t g_reportedFrameBuffer = 0;

// Hands the picture shown now to the presenter when it differs from the last one.
// Black (VISetBlack, or no frame buffer yet) is a picture of its own.
void Present() {
  if (!kestrel::vi::PresenterActive()) return;
  const uint32_t width = VIFrameBufferWidth(g_mode);
  const uint32_t height = g_mode.xfbHeight;
  const size_t bytes = size_t{width} * 2 * height;
  bool black = g_black || g_frameBuffer == 0;
  const auto* xfb = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(g_frameBuffer));
  if (!black && !kestrel::InConsoleArena(xfb, bytes)) {
    if (g_reportedFrameBuffer != g_frameBuffer)
      OSReport("VI: frame buffer at 0x%08X (%ux%u) is not wholly in console memory; showing black\n",
               g_frameBuffer, width, height);
    g_reportedFrameBuffer = g_frameBuffer;
    black = true;
  }
  const bool same = !g_presentNext && width == g_lastWidth && height == g_lastHeight && black == g_lastBlack &&
                    (black || std::memcmp(g_lastXfb.data(), xfb, bytes) == 0);
  if (same) return;
  g_presentNext = false;
  g_lastWidth = width;
  g_lastHeight = height;
  g_lastBlack = black;
  if (black) g_lastXfb.clear();
  else g_lastXfb.assign(xfb, xfb + bytes);
  kestrel::vi::PresentedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.black = black;
  frame.xfb = g_lastXfb;
  kestrel::vi::PresenterSubmit(std::move(frame));
}

kestrel::host::Ticks RetraceTime(uint64_t n) { return kestrel::host::RetraceTime(n, g_format == VI_PAL); }

void Retrace(void*);

void ScheduleNextRetrace() {
  kestrel::host::ClockSchedule(RetraceTime(g_retraceCount + 1), Retrace, nullptr);
}

// On the clock's thread at interrupt level.
void Retrace(void*) {
  ++g_retraceCount;
  if (g_flushPending) {
    g_black = g_pendingBlack;
    g_mode = g_pendingMode;
    g_frameBuffer = g_pendingFrameBuffer;
    g_flushPending = false;
  }
  ScheduleNextRetrace();
  Present();
  if (g_postRetrace) g_postRetrace(g_retraceCount);
  OSWakeupThread(&g_retraceQueue);
}

}  // namespace

void VIInit() {
  const bool enabled = OSDisableInterrupts();
  if (!g_initialised) {
    g_initialised = true;
    switch (kestrel::host::GetHostOptions().tv) {
      case kestrel::host::TvFormat::Pal: g_format = VI_PAL; break;
      case kestrel::host::TvFormat::Eurgb60: g_format = VI_EURGB60; break;
      case kestrel::host::TvFormat::Ntsc: g_format = VI_NTSC; break;
    }
    g_mode = g_format == VI_NTSC ? GXNtsc480IntDf : GXPal528IntDf;
    g_pendingMode = g_mode;
    // Retraces keep their phase from time 0; the first one due comes next.
    const kestrel::host::Ticks now = kestrel::host::ClockNow();
    while (RetraceTime(g_retraceCount + 1) <= now) ++g_retraceCount;
    ScheduleNextRetrace();
  }
  OSRestoreInterrupts(enabled);
  // The presenter's lock is never taken inside the interrupt lock by a caller that
  // could hold it the other way round: start it outside.
  const kestrel::host::HostOptions& options = kestrel::host::GetHostOptions();
  if (!options.dumpFrames.empty() || options.window) {
    kestrel::vi::PresenterStart(options.dumpFrames, options.window, static_cast<uint64_t>(options.dumpEvery));
  }
}

uint32_t VIGetRetraceCount() {
  const bool enabled = OSDisableInterrupts();
  const uint32_t count = g_retraceCount;
  OSRestoreInterrupts(enabled);
  return count;
}

void VIWaitForRetrace() {
  const bool enabled = OSDisableInterrupts();
  const uint32_t count = g_retraceCount;
  while (count == g_retraceCount) OSSleepThread(&g_retraceQueue);
  OSRestoreInterrupts(enabled);
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback) {
  const bool enabled = OSDisableInterrupts();
  const VIRetraceCallback previous = g_postRetrace;
  g_postRetrace = callback;
  OSRestoreInterrupts(enabled);
  return previous;
}

VITvFormat VIGetTvFormat() {
  const bool enabled = OSDisableInterrupts();
  const VITvFormat format = g_format;
  OSRestoreInterrupts(enabled);
  return format;
}

void VISetBlack(bool black) {
  const bool enabled = OSDisableInterrupts();
  g_pendingBlack = black;
  OSRestoreInterrupts(enabled);
}

void VIFlush() {
  const bool enabled = OSDisableInterrupts();
  g_flushPending = true;
  OSRestoreInterrupts(enabled);
}

bool VIIsBlack() {
  const bool enabled = OSDisableInterrupts();
  const bool black = g_black;
  OSRestoreInterrupts(enabled);
  return black;
}

void VIConfigure(const GXRenderModeObj* mode) {
  if (mode == nullptr) return;
  const bool enabled = OSDisableInterrupts();
  g_pendingMode = *mode;
  OSRestoreInterrupts(enabled);
}

void VISetNextFrameBuffer(void* frameBuffer) {
  const uint32_t address = kestrel::ToConsole(frameBuffer);
  const bool enabled = OSDisableInterrupts();
  g_pendingFrameBuffer = address;
  OSRestoreInterrupts(enabled);
}

uint32_t VIGetCurrentFrameBuffer() {
  const bool enabled = OSDisableInterrupts();
  const uint32_t address = g_frameBuffer;
  OSRestoreInterrupts(enabled);
  return address;
}

void VISetFrameDumpFolder(const char* folder) {
  kestrel::vi::PresenterWaitIdle();
  kestrel::vi::PresenterStart(folder ? folder : "", false);
  const bool enabled = OSDisableInterrupts();
  g_presentNext = true;
  OSRestoreInterrupts(enabled);
}

void VIWaitForPresentedFrames() { kestrel::vi::PresenterWaitIdle(); }

void VIShutdown() { kestrel::vi::PresenterStop(); }
uint32_t VIGetDTVStatus() { return 1; }
