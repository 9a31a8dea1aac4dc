// The DSP library's calls: start and stop, voices and their settings.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ai/AI.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/ax/AXPrivate.h"
#include "platform/ax/DspAdpcm.h"
#include "platform/os/OSInterrupt.h"

namespace kestrel::ax {

// Built on the first call and shared by the setters and the renderer; hold the interrupt lock
// while using the reference.
DspState& Dsp() {
  static DspState state;
  return state;
}

}  // namespace kestrel::ax

using kestrel::ax::Dsp;

namespace {

constexpr float kMostRatio = static_cast<float>(kestrel::ax::kMostSrcRatio) / 65536.0f;

// Holds the interrupt lock for a scope.
class InterruptsOff {
 public:
  // Keeps the state found on entry and puts that back, so a nested scope does not release a lock
  // its caller still holds.
  InterruptsOff() : enabled_(OSDisableInterrupts()) {}
  ~InterruptsOff() { OSRestoreInterrupts(enabled_); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool enabled_;
};

void ResetVoice(AXVPB& voice, uint32_t index) {
  // Clears everything, including the callback, history and addressesValid, so the voice is stopped
  // and silent until it is set up again. The index must be passed in because this wipes it.
  voice = AXVPB{};
  voice.index = index;
  voice.priority = AX_PRIORITY_FREE;
  voice.pb.srcType = AX_SRC_TYPE_4TAP;
  // With ratioLo zero this is 1.0 in 16.16: one source sample per output sample.
  voice.pb.src.ratioHi = 1;
}

// Bytes from the first to the last sample of [first, last] in the voice's format.
bool RangeReadable(uint16_t format, uint32_t first, uint32_t last) {
  // Both ends are inclusive, so first == last is a range of one sample.
  if (last < first) return false;
  uint64_t byte = 0;
  uint64_t bytes = 0;
  if (format == AX_PB_FORMAT_ADPCM) {
    // Two nibbles share a byte: nibbles 2 to 17 start at byte 1 and span 17 / 2 - 1 + 1 = 8 bytes.
    byte = first / 2;
    bytes = last / 2 - byte + 1;
  } else if (format == AX_PB_FORMAT_PCM16) {
    // Widened before doubling: a word address of 0x80000000 or more would wrap in 32 bits and
    // could pass as a low address.
    byte = static_cast<uint64_t>(first) * 2;
    bytes = (static_cast<uint64_t>(last) - first + 1) * 2;
  } else {
    return false;
  }
  return kestrel::ConsoleRegionProblem(byte, bytes) == nullptr;
}

void AXFrameCallback(int16_t* stereo) { kestrel::ax::RenderFrameLocked(stereo); }

}  // namespace

void AXInit() {
  InterruptsOff off;
  auto& dsp = Dsp();
  // A repeated call must not reset voices that are already playing.
  if (dsp.initialised) return;
  dsp.initialised = true;
  dsp.mode = AX_MODE_STEREO;
  dsp.compressor = 0;
  dsp.auxA = nullptr;
  dsp.auxAContext = nullptr;
  dsp.auxAReturnVolume = 0;
  for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) ResetVoice(dsp.voices[i], i);
  AIRegisterFrameCallback(AXFrameCallback);
}

void AXQuit() {
  InterruptsOff off;
  auto& dsp = Dsp();
  if (!dsp.initialised) return;
  AIRegisterFrameCallback(nullptr);
  // Voices are reset without running their callbacks, so holders are not told. The mode,
  // compressor and return volume keep their values until the next AXInit.
  for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) ResetVoice(dsp.voices[i], i);
  dsp.auxA = nullptr;
  dsp.auxAContext = nullptr;
  dsp.initialised = false;
}

bool AXIsInit() {
  InterruptsOff off;
  return Dsp().initialised;
}

void AXSetMode(uint32_t mode) {
  InterruptsOff off;
  Dsp().mode = mode;
}

uint32_t AXGetMode() {
  InterruptsOff off;
  return Dsp().mode;
}

void AXSetCompressor(uint32_t on) {
  InterruptsOff off;
  Dsp().compressor = on;
}

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uint32_t userContext) {
  InterruptsOff off;
  auto& dsp = Dsp();
  if (!dsp.initialised || priority == AX_PRIORITY_FREE) return nullptr;
  // With requests capped here and the strict comparison below, a voice held at AX_PRIORITY_NODROP
  // can't be taken back.
  priority = std::min<uint32_t>(priority, AX_PRIORITY_NODROP);
  AXVPB* chosen = nullptr;
  for (AXVPB& voice : dsp.voices) {
    if (voice.priority == AX_PRIORITY_FREE) {
      chosen = &voice;
      break;
    }
  }
  if (chosen == nullptr) {
    // Take back the lowest-priority voice below the one asked for.
    for (AXVPB& voice : dsp.voices) {
      // Strictly lower, so equals never displace each other, and among ties the lowest index wins.
      // A request at 5 against voices at 5, 3 and 3 takes the first 3.
      if (voice.priority < priority && (chosen == nullptr || voice.priority < chosen->priority)) chosen = &voice;
    }
    if (chosen == nullptr) return nullptr;
    // Must run before the reset, while the voice still has its old settings and userContext. It
    // runs with the interrupt lock held.
    if (chosen->callback != nullptr) chosen->callback(chosen);
  }
  ResetVoice(*chosen, chosen->index);
  chosen->priority = priority;
  chosen->callback = callback;
  chosen->userContext = userContext;
  return chosen;
}

void AXFreeVoice(AXVPB* voice) {
  if (voice == nullptr) return;
  InterruptsOff off;
  // The callback is not run here; it is only for voices taken back by AXAcquireVoice.
  ResetVoice(*voice, voice->index);
}

void AXSetVoiceSrcType(AXVPB* voice, uint32_t type) {
  InterruptsOff off;
  voice->pb.srcType = static_cast<uint16_t>(type);
}

void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src) {
  InterruptsOff off;
  voice->pb.src = *src;
  // The resampler reads its four kept samples from history, not from pb.src.last, so both must be
  // set together.
  for (int i = 0; i < 4; ++i) voice->history[i] = static_cast<float>(src->last[i]);
}

void AXSetVoiceSrcRatio(AXVPB* voice, float ratio) {
  InterruptsOff off;
  // Written as a negation so that NaN also becomes 0.
  if (!(ratio > 0.0f)) ratio = 0.0f;
  ratio = std::min(ratio, kMostRatio);
  // 16.16 fixed point: 1.5 becomes 98304 (0x18000), split into ratioHi 1 and ratioLo 0x8000.
  const auto fixed = static_cast<uint32_t>(std::lround(static_cast<double>(ratio) * 65536.0));
  voice->pb.src.ratioHi = static_cast<uint16_t>(fixed >> 16);
  voice->pb.src.ratioLo = static_cast<uint16_t>(fixed & 0xFFFF);
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm) {
  InterruptsOff off;
  voice->pb.adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop) {
  InterruptsOff off;
  voice->pb.adpcmLoop = *loop;
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr) {
  InterruptsOff off;
  // Stored even when the check below fails; the renderer then stops the voice at its next frame
  // without reading the data.
  voice->pb.addr = *addr;
  const bool data = RangeReadable(addr->format, addr->currentAddress, addr->endAddress);
  // The loop start gets its own check because it may lie before currentAddress. A one-shot's loop
  // address is not checked.
  const bool loop = addr->loopFlag == 0 || RangeReadable(addr->format, addr->loopAddress, addr->endAddress);
  voice->addressesValid = data && loop;
}

void AXSetVoiceState(AXVPB* voice, uint16_t state) {
  InterruptsOff off;
  voice->pb.state = state;
}

void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve) {
  InterruptsOff off;
  voice->veTarget = *ve;
  // A running voice with ramping on changes only its target, and the next frame moves from pb.ve
  // to it: from 0 to 0x8000, the first sample gets 1/96 of full volume and the last all of it.
  // Otherwise both are set, so the change is immediate and a stopped voice does not later fade in
  // from an old volume.
  if ((voice->pb.mixerCtrl & AX_MIXER_CTRL_RAMP) == 0 || voice->pb.state != AX_PB_STATE_RUN) voice->pb.ve = *ve;
}

void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix) {
  InterruptsOff off;
  voice->mixTarget = *mix;
  // Same rule as for the input volume, with each bus gain ramping on its own.
  if ((voice->pb.mixerCtrl & AX_MIXER_CTRL_RAMP) == 0 || voice->pb.state != AX_PB_STATE_RUN) voice->pb.mix = *mix;
}

void AXSetVoiceMixerCtrl(AXVPB* voice, uint32_t flags) {
  InterruptsOff off;
  // The ramp flag is read when a volume or mix is set, so set it before those calls; a ramp
  // already pending still runs.
  voice->pb.mixerCtrl = flags;
}

uint32_t AXGetVoiceCurrentAddress(const AXVPB* voice) {
  InterruptsOff off;
  return voice->pb.addr.currentAddress;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context) {
  InterruptsOff off;
  // Callback and context change under one lock, so a frame never pairs one with the other's old
  // value.
  Dsp().auxA = callback;
  Dsp().auxAContext = context;
}

void AXSetAuxAReturnVolume(uint16_t volume) {
  InterruptsOff off;
  // The renderer divides by 65535, so 0xFFFF is unity here and 0x8000 about half, unlike the input
  // volume.
  Dsp().auxAReturnVolume = volume;
}

uint32_t AXDspByteAddress(const void* p) { return kestrel::ToConsole(p); }

void AXRenderFrame(int16_t* stereo) {
  InterruptsOff off;
  kestrel::ax::RenderFrameLocked(stereo);
}
