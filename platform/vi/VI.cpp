#include "platform/vi/VI.h"

#include "platform/host/HostClock.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSThread.h"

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

// Time of retrace n, exact in time-base ticks: 60000/1001 Hz, or 50 Hz for PAL.
kestrel::host::Ticks RetraceTime(uint64_t n) {
  const kestrel::host::Ticks rate = kestrel::host::kTimeBaseRate;
  if (g_format == VI_PAL) return static_cast<kestrel::host::Ticks>(n) * (rate / 50);
  return static_cast<kestrel::host::Ticks>(n * static_cast<uint64_t>(rate) * 1001 / 60000);
}

void Retrace(void*);

void ScheduleNextRetrace() {
  kestrel::host::ClockSchedule(RetraceTime(g_retraceCount + 1), Retrace, nullptr);
}

// On the clock's thread at interrupt level.
void Retrace(void*) {
  ++g_retraceCount;
  if (g_flushPending) {
    g_black = g_pendingBlack;
    g_flushPending = false;
  }
  ScheduleNextRetrace();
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
    // Retraces keep their phase from time 0; the first one due comes next.
    const kestrel::host::Ticks now = kestrel::host::ClockNow();
    while (RetraceTime(g_retraceCount + 1) <= now) ++g_retraceCount;
    ScheduleNextRetrace();
  }
  OSRestoreInterrupts(enabled);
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
