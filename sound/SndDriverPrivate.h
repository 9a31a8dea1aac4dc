#pragma once
// Inside the driver: its state, shared by the main thread (under the engine lock), the
// engine thread (under the engine lock) and the audio-frame callback (under the
// interrupt lock, which also guards the published output and the frame count).

#include <cstdint>

#include "platform/ax/AX.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSThread.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"

inline constexpr int kSndDspVoices = 48;
inline constexpr int kSndMixerVoicesMost = 32;
inline constexpr int kSndVoicesMost = kSndDspVoices + kSndMixerVoicesMost;
inline constexpr int kSndMixChannels = AX_MAX_VOICES;
inline constexpr uint32_t kSndZeroBufferBytes = 0x500;
inline constexpr int kSndOutputBlockBytes = 416;
inline constexpr uint32_t kSndIdleAddress = 0xFFFFFFFF;  // -1

// A DSP-capable engine voice's hardware side.
struct SndDspSlot {
  float speakerGains[kSndMaxChannels];
  uint32_t startAddress;  // kSndIdleAddress when idle; nibbles (ADPCM) or words (PCM)
  int player;
  uint8_t reclaimPending;
  uint8_t playing;       // 1 while the DSP plays it
  uint8_t released;
  AXVPB* dspVoice;
};

// A DSP mixing channel: pending values copied into its DSP voice once a tick.
struct SNDDRVMIXCHANNEL {
  AXVPB* voice;
  uint32_t flags;
  uint16_t inputVolume;
  uint16_t inputTarget;
  uint16_t auxA;
  uint16_t speaker[4];       // right, surround right, surround left, left
  uint16_t speakerTarget[4];
  uint16_t auxTarget;
};
// A channel as the driver's start leaves it.
inline SNDDRVMIXCHANNEL SndResetMixChannel(AXVPB* voice, uint32_t flags) {
  SNDDRVMIXCHANNEL channel{};
  channel.voice = voice;
  channel.flags = flags;
  return channel;
}
enum : uint32_t {
  SNDDRVMIX_INPUT_PENDING = 0x1,
  SNDDRVMIX_MIX_PENDING = 0x2,
  SNDDRVMIX_RAMP = 0x4,
  SNDDRVMIX_RESET = 0x50000000,
};

struct SndDriverState {
  SndDspSlot slots[kSndDspVoices];
  float mixerSpeakerGains[kSndVoicesMost][kSndMaxChannels];
  uint8_t* zeroBuffer;
  uint32_t zeroByte;
  uint32_t zeroWord;
  uint32_t zeroNibble;
  float variableStep;
  float variableAccumulator;
  int variableTick;
  int lastVariableTick;
  OSThread thread;
  OSThreadQueue wake;
  bool threadRunning;
  OSMutex mutex;
  bool mixerRunning;
  int pendingFree;
  AXVPB* freeNextFrame[AX_MAX_VOICES];
  int outputChannels;
  void* outputBlockMemory[4];
  int32_t* outputBlocks[4];
  // Under the interrupt lock: the mixer's last output, the auxiliary A send of the
  // frame just finished, and the frames since the last timer pass.
  int32_t published[4][kSndSliceSamples];
  float auxSend[kSndSliceSamples];
  uint32_t framesCounted;
  uint32_t passes;
  bool started;
};
extern SndDriverState snddrv;
extern SNDDRVMIXCHANNEL sndmixchannels[kSndMixChannels];

// The driver's voice half (SndDriverVoices.cpp).
void SNDDRV_freeaxvoice(int voice);
void SNDDRV_callbackdropvoice(AXVPB* voice);
void SNDDRV_mixvoicefree(int mixerChannel);
void SNDDRV_DSPMixerUpdate();
void SNDDRV_freenextframe();
bool SNDDRV_isdspvoice(int voice);
int SNDDRV_dspvoices();
