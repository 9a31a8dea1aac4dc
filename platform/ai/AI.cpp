#include "platform/ai/AI.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/ai/DeviceOutput.h"
#include "platform/ai/WavWriter.h"
#include "platform/host/HostOptions.h"
#include "platform/host/RetraceTime.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSExit.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

// The audio thread runs first among threads due at one instant, as the console's
// audio interrupt did.
constexpr int32_t kAudioThreadPriority = 0;
// Frames between two flushes of the WAV file: about a second.
constexpr uint64_t kFlushEvery = 333;

// Owned by the interrupt lock: the frames the clock has asked for, the frames made,
// the frame callback and the audio thread's wake queue.
//
// In a window, frame k is due at start + k frame periods. Headless, frames are
// due by the video retraces instead, so a run's sound ends where its last retrace
// is, however long its exit takes: by retrace n, RetraceTime(n - s) / kAIFrameTicks
// frames are due, s being the last retrace at or before the output's start (the
// remainder carried exactly). Counted from the start's own retrace, the frames fall
// on the video frames in the same pattern wherever in the run the output starts, so
// a level heard from its load gives the same samples however long the process ran
// before it. The clock makes them one tick
// before the retrace, before it wakes the game, one at a time, each only once every
// platform thread is idle again: the engine's pass for the one before has run, the
// game's frame never runs beside them, and every run hears the same samples.
struct FrameClock {
  bool running = false;
  uint64_t due = 0;
  uint64_t made = 0;
  AIFrameCallback callback = nullptr;
  OSThreadQueue wake{};
  OSThreadQueue frameDone{};
  OSAlarm alarm{};
  OSThread thread{};
  OSTime start = 0;
  // Headless only.
  bool byRetrace = false;
  bool pal = false;
  uint64_t retrace = 0;    // the retrace whose frames are being made
  uint64_t first = 0;      // the last retrace at or before the start
  uint64_t settled = 0;    // frames made whose engine pass has run
};
FrameClock g_clock;
std::atomic<uint64_t> g_frameCount{0};

// The outputs, owned by g_outputLock: the audio thread writes, others flush and close.
std::mutex g_outputLock;
kestrel::ai::WavWriter g_wav;
kestrel::ai::DeviceOutput g_device;
bool g_deviceWanted = false;

// On the clock's thread, holding the interrupt lock. Once the run is ending no frame
// is due any more: how long the exit chain's waits take does not lengthen the output.
void FrameDue(OSAlarm*) {
  if (OSIsExiting()) return;
  ++g_clock.due;
  OSWakeupThread(&g_clock.wake);
}

uint64_t FramesDueBy(uint64_t retrace) {
  return static_cast<uint64_t>(kestrel::host::RetraceTime(retrace - g_clock.first, g_clock.pal) / kAIFrameTicks);
}

void SetRetraceStep(OSTime at);

// The time at which the frames due by a retrace are made.
OSTime StepTime(uint64_t retrace) { return kestrel::host::RetraceTime(retrace, g_clock.pal) - 1; }

// Headless, at interrupt level once every platform thread is idle: first lets the
// waiters see the frame made last, then asks for the next frame due, else waits for
// the next retrace.
void RetraceStep(OSAlarm*) {
  if (OSIsExiting()) return;
  if (g_clock.settled < g_clock.made) {
    g_clock.settled = g_clock.made;
    OSWakeupThread(&g_clock.frameDone);
    SetRetraceStep(OSGetTime());
  } else if (g_clock.due < FramesDueBy(g_clock.retrace)) {
    ++g_clock.due;
    OSWakeupThread(&g_clock.wake);
    SetRetraceStep(OSGetTime());
  } else {
    ++g_clock.retrace;
    SetRetraceStep(StepTime(g_clock.retrace));
  }
}

void SetRetraceStep(OSTime at) { OSSetAlarm(&g_clock.alarm, std::max<OSTime>(at - OSGetTime(), 0), RetraceStep); }

void* AudioThread(void*) {
  int16_t frame[kAIFrameSamples * 2];
  // The thread ends by being stopped in a wait: what SDL keeps for it goes then.
  struct DeviceThread {
    bool used = false;
    ~DeviceThread() {
      if (used) kestrel::ai::DeviceOutput::ForgetThreadState();
    }
  } deviceThread;
  {
    std::lock_guard<std::mutex> guard(g_outputLock);
    deviceThread.used = g_deviceWanted;
    if (g_deviceWanted) g_device.Open(kAISampleRate);
  }
  for (;;) {
    const bool enabled = OSDisableInterrupts();
    while (g_clock.made >= g_clock.due) OSSleepThread(&g_clock.wake);
    ++g_clock.made;
    if (g_clock.callback != nullptr) g_clock.callback(frame);
    else std::memset(frame, 0, sizeof(frame));
    OSRestoreInterrupts(enabled);
    {
      std::lock_guard<std::mutex> guard(g_outputLock);
      g_wav.Append(frame, kAIFrameSamples);
      g_device.Push(frame, kAIFrameSamples);
      if (g_wav.FramesWritten() % (kFlushEvery * kAIFrameSamples) == 0) g_wav.Flush();
    }
    const bool again = OSDisableInterrupts();
    g_frameCount.fetch_add(1);
    OSWakeupThread(&g_clock.frameDone);
    OSRestoreInterrupts(again);
  }
}

void OpenOutputs() {
  const kestrel::host::HostOptions& options = kestrel::host::GetHostOptions();
  std::lock_guard<std::mutex> guard(g_outputLock);
  if (!options.wav.empty()) {
    std::string error;
    if (!g_wav.Open(options.wav, kAISampleRate, &error)) OSReport("AI: %s\n", error.c_str());
  }
  g_deviceWanted = options.window && options.audio == kestrel::host::AudioOutput::Device;
}

}  // namespace

void AIInit(uint8_t*) {
  const bool enabled = OSDisableInterrupts();
  const bool start = !g_clock.running;
  g_clock.running = true;
  OSRestoreInterrupts(enabled);
  if (!start) return;
  OpenOutputs();
  g_frameCount = 0;
  g_clock.due = g_clock.made = g_clock.settled = 0;
  OSInitThreadQueue(&g_clock.wake);
  OSInitThreadQueue(&g_clock.frameDone);
  OSAddHostThreadStop(AIStopOutput);
  OSCreateThread(&g_clock.thread, AudioThread, nullptr, nullptr, 0, kAudioThreadPriority, 0);
  OSResumeThread(&g_clock.thread);
  OSCreateAlarm(&g_clock.alarm);
  const bool enabledAgain = OSDisableInterrupts();
  g_clock.start = OSGetTime();
  const kestrel::host::HostOptions& options = kestrel::host::GetHostOptions();
  g_clock.byRetrace = !options.window;
  if (g_clock.byRetrace) {
    g_clock.pal = options.tv == kestrel::host::TvFormat::Pal;
    // The last retrace whose frames would have been made by now.
    g_clock.retrace = kestrel::host::RetraceAtOrBefore(g_clock.start + 1, g_clock.pal);
    g_clock.first = g_clock.retrace;
    ++g_clock.retrace;
    SetRetraceStep(StepTime(g_clock.retrace));
  } else {
    OSSetPeriodicAlarm(&g_clock.alarm, g_clock.start + kAIFrameTicks, kAIFrameTicks, FrameDue);
  }
  OSRestoreInterrupts(enabledAgain);
}

void AIReset() { AIRegisterFrameCallback(nullptr); }

AIFrameCallback AIRegisterFrameCallback(AIFrameCallback callback) {
  const bool enabled = OSDisableInterrupts();
  const AIFrameCallback previous = g_clock.callback;
  g_clock.callback = callback;
  OSRestoreInterrupts(enabled);
  return previous;
}

uint64_t AIGetFrameCount() { return g_frameCount.load(); }

OSTime AIGetOutputStart() {
  const bool enabled = OSDisableInterrupts();
  const OSTime start = g_clock.byRetrace ? kestrel::host::RetraceTime(g_clock.first, g_clock.pal) : g_clock.start;
  OSRestoreInterrupts(enabled);
  return start;
}

void AIWaitForFrames(uint64_t count) {
  bool enabled = OSDisableInterrupts();
  const bool byRetrace = g_clock.byRetrace;
  // Headless: woken once the frame's engine pass has run, before the next frame is made.
  while (byRetrace && g_clock.running && g_clock.settled < count) OSSleepThread(&g_clock.frameDone);
  OSRestoreInterrupts(enabled);
  if (byRetrace) return;
  // Woken by the clock just after the frame is due, so that whatever the frame woke
  // (the engine thread's pass) has run first.
  enabled = OSDisableInterrupts();
  if (g_clock.running && g_frameCount.load() < count) {
    const OSTime due = g_clock.start + static_cast<OSTime>(count) * kAIFrameTicks + 1;
    OSSleepForTicks(due - OSGetTime());
  }
  while (g_clock.running && g_frameCount.load() < count) OSSleepThread(&g_clock.frameDone);
  OSRestoreInterrupts(enabled);
}

void AIFlushOutput() {
  std::lock_guard<std::mutex> guard(g_outputLock);
  g_wav.Flush();
}

uint64_t AIGetUnderruns() {
  std::lock_guard<std::mutex> guard(g_outputLock);
  return g_device.Underruns();
}

void AIStopOutput() {
  bool enabled = OSDisableInterrupts();
  const bool running = g_clock.running;
  g_clock.running = false;
  if (running) OSCancelAlarm(&g_clock.alarm);
  OSWakeupThread(&g_clock.frameDone);
  OSRestoreInterrupts(enabled);
  if (!running) return;
  if (OSGetCurrentThread() != &g_clock.thread) {
    OSCancelThread(&g_clock.thread);
    OSJoinThread(&g_clock.thread, nullptr);
  }
  std::lock_guard<std::mutex> guard(g_outputLock);
  g_wav.Close();
  g_device.Close();
  g_deviceWanted = false;
}
