// The driver's start and stop, the platform's capabilities, the engine mutex, the
// audio-frame callback and the engine thread.

#include "sound/SndDriver.h"

#include <algorithm>
#include <cstring>

#include "core/Timer.h"
#include "platform/ai/AI.h"
#include "platform/os/OSInterrupt.h"
#include "sound/SndDriverPrivate.h"
#include "sound/SndMemory.h"
#include "sound/SndPacketPlayer.h"
#include "sound/SndVoicePrivate.h"

// Starts and stops the audio hardware, and passes sound both ways between the audio-frame callback
// and the engine thread. Each callback saves the DSP voices' auxiliary send, plays the last
// published slice and wakes the thread. The thread then takes the engine lock, feeds that send to
// the mixer, mixes a new slice and publishes it for the next callback. What the two exchange is
// copied under the interrupt lock, while mixing runs with interrupts on. SNDPLATFORM_init works
// from the settings that SNDPLATFORM_outputset has limited, and SNDPLATFORM_restore takes things
// down with the callback first.
SndDriverState snddrv;
SNDDRVMIXCHANNEL sndmixchannels[kSndMixChannels];

namespace {

constexpr uint32_t kThreadStackBytes = 0x8000;
constexpr int32_t kThreadPriority = 1;
constexpr int kTimerRate = 111;  // timer calls a second: one every third frame
constexpr int kFramesPerTimerCall = 3;
constexpr float kVariableWrap = 30.0f;
constexpr uint16_t kAuxReturnVolume = 0xFFFF;

// The zero buffer when no DSP heap was given: console memory in the program image.
alignas(32) const uint8_t kZeroBuffer[kSndZeroBufferBytes] = {};

// Keeps one address in the three units the DSP voices use: byte address 0x1000 becomes word 0x800
// for PCM and nibble 0x2000 for ADPCM.
void SetZeroBuffer(const uint8_t* zero) {
  snddrv.zeroBuffer = const_cast<uint8_t*>(zero);
  snddrv.zeroByte = AXDspByteAddress(zero);
  snddrv.zeroWord = snddrv.zeroByte / 2;
  snddrv.zeroNibble = snddrv.zeroByte * 2;
}

// The auxiliary A callback: at interrupt level on the audio thread, once a frame.
void SNDDRV_audiocallback(int32_t** buffers, void*) {
  // Interrupts stay disabled: the lock they stand for guards the buffers copied here.
  if (snddrv.mixerRunning) {
    // The send must be read first, because the copies below overwrite the same buffers with the
    // mixer's output.
    for (int i = 0; i < kSndSliceSamples; ++i) snddrv.auxSend[i] = static_cast<float>(buffers[0][i]);
    enum { kLeft, kRight, kSurroundLeft, kSurroundRight };
    // With fewer than four channels, published block 0 is right and block 1 is left. With four,
    // the order is right, surround right, surround left, left, the same as in SNDDRVMIXCHANNEL.
    if (snddrv.outputChannels < 4) {
      std::memcpy(buffers[kRight], snddrv.published[0], sizeof(snddrv.published[0]));
      std::memcpy(buffers[kLeft], snddrv.published[1], sizeof(snddrv.published[1]));
      std::memset(buffers[kSurroundLeft], 0, sizeof(snddrv.published[0]));
      std::memset(buffers[kSurroundRight], 0, sizeof(snddrv.published[0]));
    } else {
      std::memcpy(buffers[kRight], snddrv.published[0], sizeof(snddrv.published[0]));
      std::memcpy(buffers[kSurroundRight], snddrv.published[1], sizeof(snddrv.published[1]));
      std::memcpy(buffers[kSurroundLeft], snddrv.published[2], sizeof(snddrv.published[2]));
      std::memcpy(buffers[kLeft], snddrv.published[3], sizeof(snddrv.published[3]));
    }
  } else {
    for (int b = 0; b < 4; ++b) std::memset(buffers[b], 0, sizeof(int32_t) * kSndSliceSamples);
  }
  // The wake does not depend on the mixer, since the engine thread also runs the timers.
  OSWakeupThread(&snddrv.wake);
  ++snddrv.framesCounted;
}

// One pass of the engine thread: a mixer slice, the packet callbacks, and every third
// frame the timers.
void EnginePass() {
  if (snddrv.mixerRunning) {
    bool enabled = OSDisableInterrupts();
    float* wet = MIX_getwetbuffer(0);
    // The send has to be in the wet buffer before the slice is mixed, and the copy needs the
    // interrupt lock because the callback writes auxSend.
    if (wet != nullptr && sndmix.busActive[0] != 0) std::memcpy(wet, snddrv.auxSend, sizeof(snddrv.auxSend));
    OSRestoreInterrupts(enabled);
    // Mixing is the long step, so it writes to blocks the callback does not read. Only the short
    // copy into published holds off interrupts, and the callback therefore finds a whole slice.
    MIXaudioslicefn(snddrv.outputBlocks, kSndSliceSamples);
    enabled = OSDisableInterrupts();
    for (int ch = 0; ch < snddrv.outputChannels && ch < 4; ++ch) {
      if (snddrv.outputBlocks[ch] != nullptr) {
        std::memcpy(snddrv.published[ch], snddrv.outputBlocks[ch], sizeof(snddrv.published[ch]));
      }
    }
    OSRestoreInterrupts(enabled);
    SNDPKTPLAYI_flushcallbackdata();
  }
  const bool enabled = OSDisableInterrupts();
  // The count is of audio frames, not passes, so a late thread still reaches the timer. One pass
  // makes at most one timer call: a count of 5 gives one call and restarts from 0.
  const bool timer = snddrv.framesCounted >= kFramesPerTimerCall;
  if (timer) snddrv.framesCounted = 0;
  ++snddrv.passes;
  OSRestoreInterrupts(enabled);
  if (timer) {
    SNDSYSI_timerservice(kTimerRate);
    // The accumulator is rounded to a whole tick, and the service runs when that tick changes.
    // With a step of 0.4, the sums 0.4, 0.8, 1.2 and 1.6 give ticks 0, 1, 1 and 2, so the second
    // and fourth calls run it.
    snddrv.variableAccumulator += snddrv.variableStep;
    snddrv.variableTick = static_cast<int>(snddrv.variableAccumulator + 0.5f);
    if (snddrv.variableAccumulator > kVariableWrap) snddrv.variableAccumulator -= kVariableWrap;
    if (snddrv.variableTick != snddrv.lastVariableTick) {
      snddrv.lastVariableTick = snddrv.variableTick;
      SNDSYSI_variabletimerservice();
    }
  }
}

// The lock is released before sleeping, so other threads can reach the engine between frames. The
// loop has no exit of its own; SNDPLATFORM_restore cancels and joins it.
void* SNDDRV_thread(void*) {
  for (;;) {
    Snd::gMutexLockFn();
    EnginePass();
    Snd::gMutexUnlockFn();
    OSSleepThread(&snddrv.wake);
  }
}

void StartMixer() {
  SNDSYS_linkmaincpumixer();
  const SNDSYSSET& set = sndgs.opts.set;
  // Mono output is still mixed as two channels, and the raised count is written back to snddrv
  // below.
  const MIXSETTINGS settings{kSndOutputRate, SNDDRV_mixvoicefree, set.mixerVoices,
                             static_cast<uint8_t>(snddrv.outputChannels == 1 ? 2 : snddrv.outputChannels), 0};
  MIXinitfn(&settings);
  for (int ch = 0; ch < settings.outputChannels && ch < 4; ++ch) {
    // The extra 32 bytes leave room to round up to a 32-byte boundary: 0x1004 becomes 0x1020. The
    // original pointer is kept because that is the one to free. A failed allocation leaves a null
    // block, which EnginePass skips.
    snddrv.outputBlockMemory[ch] = SNDMEMI_allocz(kSndOutputBlockBytes + 32);
    const auto address = reinterpret_cast<uintptr_t>(snddrv.outputBlockMemory[ch]);
    snddrv.outputBlocks[ch] = address == 0 ? nullptr : reinterpret_cast<int32_t*>((address + 31) & ~uintptr_t{31});
    if (snddrv.outputBlocks[ch] != nullptr) std::memset(snddrv.outputBlocks[ch], 0, kSndOutputBlockBytes);
  }
  snddrv.outputChannels = settings.outputChannels;
  // Set last, because the callback and EnginePass take this flag to mean that the blocks are
  // ready.
  snddrv.mixerRunning = true;
}

// The engine thread must have ended before this runs, since a pass may be writing the blocks freed
// here. Clearing published keeps the last slice from sounding after a later start.
void StopMixer() {
  if (!snddrv.mixerRunning) return;
  const bool enabled = OSDisableInterrupts();
  snddrv.mixerRunning = false;
  std::memset(snddrv.published, 0, sizeof(snddrv.published));
  OSRestoreInterrupts(enabled);
  MIXrestorefn();
  for (int ch = 0; ch < 4; ++ch) {
    if (snddrv.outputBlockMemory[ch] != nullptr) SNDMEMI_free(snddrv.outputBlockMemory[ch]);
    snddrv.outputBlockMemory[ch] = nullptr;
    snddrv.outputBlocks[ch] = nullptr;
  }
}

bool UsesMixer() {
  const SNDSYSSET& set = sndgs.opts.set;
  for (int m = 0; m < set.renderModeCount && m < kSndMaxRenderModes; ++m) {
    if ((set.renderModeFlags[m] & SND_RENDER_MIXER) != 0) return true;
  }
  return false;
}

}  // namespace

int SNDPLATFORM_outputcaps(SNDSYSOPTS* options) {
  SNDSYSCAPS& caps = options->caps;
  caps = {};
  caps.lowestOutputRate = kSndOutputRate;
  caps.highestOutputRate = kSndOutputRate;
  caps.fewestOutputChannels = 1;
  caps.mostOutputChannels = 4;
  caps.mostMixerVoices = kSndMixerVoicesMost;
  caps.mostDspVoices = kSndDspVoices;
  caps.renderModeCount = 2;
  caps.renderModeFlags[0] = 0x220;
  caps.renderModeFlags[1] = 0x24;
  SNDSYSSET& set = options->set;
  set.outputRate = kSndOutputRate;
  set.mixerVoices = 8;
  set.dspVoices = kSndDspVoices;
  set.streamChannels = 8;
  set.outputChannels = 2;
  set.renderModeCount = 2;
  set.renderModeFlags[0] = 0x220;
  set.renderModeFlags[1] = 0x24;
  set.dspHeap = nullptr;
  set.dspHeapSize = kSndZeroBufferBytes;
  return 0;
}

int SNDPLATFORM_outputset() {
  SNDSYSSET& set = sndgs.opts.set;
  // Once started, changed settings are replaced by the applied ones, and the result is still 0.
  if (sndgs.started != 0) {
    set = sndgs.appliedSettings;
    return 0;
  }
  const SNDSYSCAPS& caps = sndgs.opts.caps;
  set.outputRate = kSndOutputRate;
  set.outputChannels = std::clamp(set.outputChannels, caps.fewestOutputChannels, caps.mostOutputChannels);
  set.mixerVoices = std::min(set.mixerVoices, caps.mostMixerVoices);
  set.dspVoices = std::min(set.dspVoices, caps.mostDspVoices);
  set.streamChannels = std::min<uint8_t>(set.streamChannels, kSndMaxStreamChannels);
  // DSP voices are numbered first and mixer voices follow, so 48 and 8 make 56 voices with the
  // mixer's from 48 to 55.
  sndgs.totalVoices = static_cast<uint16_t>(set.mixerVoices + set.dspVoices);
  return 0;
}

int SNDPLATFORM_ModeSetUp(SNDSYSOPTS* options, int outputMode) {
  options->set.outputChannels = outputMode == 0 ? 1 : outputMode == 1 ? 2 : 4;
  return 0;
}

int SNDPLATFORM_init(int startMode) {
  for (SNDDRVMIXCHANNEL& channel : sndmixchannels) channel = SndResetMixChannel(nullptr, SNDDRVMIX_RESET);
  snddrv.outputChannels = sndgs.opts.set.outputChannels;
  snddrv.variableStep = 10.0f / SNDSYSI_variabletimerperiod();
  snddrv.variableAccumulator = 0.0f;
  snddrv.variableTick = snddrv.lastVariableTick = 0;
  // Only a first start chooses the zero buffer; a restart keeps the addresses already stored.
  if (startMode == SND_STARTMODE_FIRST) {
    auto* heap = static_cast<uint8_t*>(sndgs.opts.set.dspHeap);
    // The heap must hold 0x500 bytes plus 32 for alignment, 0x520 in all. A smaller or absent heap
    // falls back to the buffer in the program image.
    if (heap != nullptr && sndgs.opts.set.dspHeapSize >= kSndZeroBufferBytes + 32) {
      const auto aligned = (reinterpret_cast<uintptr_t>(heap) + 31) & ~uintptr_t{31};
      std::memset(reinterpret_cast<void*>(aligned), 0, kSndZeroBufferBytes);
      SetZeroBuffer(reinterpret_cast<const uint8_t*>(aligned));
    } else {
      SetZeroBuffer(kZeroBuffer);
    }
  }
  AIInit(nullptr);
  // The game's 100 Hz timer ticks at the same places against the output's frames
  // whenever the output started: the synchronous tasks it schedules (the engine's
  // stream service among them) then fall between the same two audio frames each time
  // a level is heard from the output's start.
  TIMER_rephase(AIGetOutputStart());
  AXInit();
  AXSetCompressor(0);
  // Three channels are raised to four here, before StartMixer uses the count to allocate its
  // output blocks.
  if (snddrv.outputChannels > 2) {
    AXSetMode(AX_MODE_DPL2);
    snddrv.outputChannels = 4;
  } else {
    AXSetMode(AX_MODE_STEREO);
  }
  for (SndDspSlot& slot : snddrv.slots) {
    slot = SndDspSlot{};
    slot.startAddress = kSndIdleAddress;
    // Although playing is 1, the null voice and idle address make iSNDserve pass over the slot.
    slot.playing = 1;
    slot.player = -1;
  }
  snddrv.pendingFree = 0;
  snddrv.framesCounted = 0;
  if (UsesMixer() && !snddrv.mixerRunning) StartMixer();
  // The queue must be ready before the thread sleeps on it and before the callback, registered
  // further down, wakes it.
  OSInitThreadQueue(&snddrv.wake);
  // Joinable, unlike the console's detached thread: stopping the driver joins it.
  OSCreateThread(&snddrv.thread, SNDDRV_thread, nullptr, nullptr, kThreadStackBytes, kThreadPriority, 0);
  OSResumeThread(&snddrv.thread);
  snddrv.threadRunning = true;
  AXRegisterAuxACallback(SNDDRV_audiocallback, nullptr);
  AXSetAuxAReturnVolume(kAuxReturnVolume);
  snddrv.started = true;
  return 0;
}

int SNDPLATFORM_restore(int) {
  // The callback goes first so that no new frame wakes the thread. The thread is joined before the
  // mixer's blocks are freed, and the DSP voices are returned before AXQuit.
  AXRegisterAuxACallback(nullptr, nullptr);
  // The caller may hold the engine lock: let go of it so the engine thread can end.
  while (sndgs.criticalNesting > 0) SNDSYS_leavecritical();
  if (snddrv.threadRunning) {
    OSCancelThread(&snddrv.thread);
    OSJoinThread(&snddrv.thread, nullptr);
    snddrv.threadRunning = false;
  }
  StopMixer();
  for (SndDspSlot& slot : snddrv.slots) {
    if (slot.dspVoice != nullptr) AXFreeVoice(slot.dspVoice);
    slot = SndDspSlot{};
    slot.startAddress = kSndIdleAddress;
  }
  snddrv.pendingFree = 0;
  AXQuit();
  AIReset();
  snddrv.started = false;
  return 0;
}

void SNDI_mutexalloc() { OSInitMutex(&snddrv.mutex); }
void SNDI_mutexlock() { OSLockMutex(&snddrv.mutex); }
void SNDI_mutexunlock() { OSUnlockMutex(&snddrv.mutex); }
void SNDI_mutexfree() {}

void iSNDserve() {
  for (int v = 0; v < kSndDspVoices; ++v) {
    SndDspSlot& slot = snddrv.slots[v];
    if (slot.dspVoice == nullptr || slot.playing == 0 || slot.startAddress == kSndIdleAddress) continue;
    const bool enabled = OSDisableInterrupts();
    const bool stopped = slot.dspVoice->pb.state == AX_PB_STATE_STOP;
    OSRestoreInterrupts(enabled);
    // This frees the whole timbre, so its other members are found without a DSP voice later in the
    // loop and skipped.
    if (stopped) SNDDRV_freeaxvoice(v);
  }
  SNDDRV_freenextframe();
  SNDDRV_DSPMixerUpdate();
}

int SNDPLATFORM_outputlatency() { return SNDERR_PLATFORM; }
int SNDPLATFORM_packetoverhead() { return 0; }
int SNDPLATFORM_packetplaycreate() { return 0; }
int SNDPLATFORM_packetplaydestroy() { return 0; }

uint32_t SNDDRV_threadpasses() {
  const bool enabled = OSDisableInterrupts();
  const uint32_t passes = snddrv.passes;
  OSRestoreInterrupts(enabled);
  return passes;
}
