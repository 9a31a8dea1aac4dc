#pragma once
// The CPU mixer: plays the voices whose timbre asks for a mixer voice. For every audio
// frame the engine thread asks it for one slice of 96 samples per output channel: it
// pulls every playing voice's filter chain (decoder, time stretcher, resampler,
// filters), adds the samples with per-channel dry gains and a wet gain, runs the
// effects bus, and converts the channel buffers into 32-bit integer output blocks.
//
// Every entry point runs under the engine lock: the engine thread holds it while it
// runs a slice, and every other caller is a driver function called under it.

#include <cstdint>

#include "sound/SFilter.h"
#include "sound/SndSystem.h"

inline constexpr int kSndSliceSamples = 96;
// Scratch room: the pitch node at its limit of 4.0 needs 4 x 96 + 4 source samples,
// and the time stretcher writes up to 431 samples.
inline constexpr int kSndScratchSamples = 431;
inline constexpr uint32_t kSndMaxPitchStep = 0x40000;

struct MIXSETTINGS {
  int32_t outputRate;
  void (*voiceFinished)(int mixerVoice);
  uint8_t voiceCount;
  uint8_t outputChannels;  // 2, or 4 with two-channel surround encoding
  uint8_t flag;            // not interpreted
};

enum : uint8_t { SNDMIX_FREE = 0, SNDMIX_SETUP = 1, SNDMIX_PLAYING = 2 };

struct SNDMIXVOICE {
  uint8_t state;
  uint8_t gainsChanged;
  float dryCurrent[kSndMaxChannels];
  float dryTarget[kSndMaxChannels];
  float* wetCurrent;  // one per bus
  float* wetTarget;
  float lastSample;   // faded out on stop
  SFILTERNODE* chain; // the head: the lowest key
  int32_t (*frameFn)(SFILTERNODE* unpack);
  SFILTERNODE* unpack;
  SFILTERNODE* timeStretch;
  SFILTERNODE* pitch;
  SFILTERNODE* lowPass;
  SFILTERNODE* highPass;
};

// What the mixer hands an unpack node's set-up.
struct UNPACKINITPARAMS {
  const uint8_t* data;
  const uint8_t* secondData;
  int32_t channels;
  int32_t frames;
  int32_t loopStart;
  int32_t loopEnd;  // inclusive
  int32_t decode;   // always 1
  int32_t mixerVoice;
  uint8_t engineByte;
  uint8_t revision;  // the timbre's tag-0x80 byte
  const uint8_t* dataEnd;  // the end of the image data and secondData lie in, or null when not known
  int32_t (*frameFn)(SFILTERNODE* unpack);  // written by the set-up
};

using SndUnpackSetupFn = void (*)(SFILTERNODE* node, UNPACKINITPARAMS* params);
enum : int { SNDUNPACK_ONESHOT = 0, SNDUNPACK_LOOPING = 1, SNDUNPACK_PACKET = 2 };
inline constexpr int kSndCodecRows = 6;
enum : int { SNDMIX_MODE_PACKET = 0, SNDMIX_MODE_BANK = 1 };

// The mixer's function slots the driver reaches it through.
extern void (*MIXinitfn)(const MIXSETTINGS* settings);
extern void (*MIXrestorefn)();
extern void (*MIXaudioslicefn)(int32_t* const* blocks, int count);
// stretchTable: the voice's time-stretch table of stretchTableBytes bytes, or null;
// dataBytes: the bytes readable from data to the end of its image (0: not known).
extern void (*MIXplayinitfn)(int voice, int codec, int mode, const uint8_t* data, const uint8_t* secondData,
                             const void* stretchTable, int channels, int frames, int loopStart, int loopEnd,
                             int stretchTableBytes, int dataBytes, int revision, int member);
extern void (*MIXplayfn)(int voice);
extern void (*MIXstopfn)(int voice);
extern void (*MIXsetpitchfn)(int voice, uint32_t step);
void SNDSYS_linkmaincpumixer();

void MIX_create(const MIXSETTINGS* settings);
void MIX_destroy();
void MIX_reset();
// Sets a voice's chain up: its unpack node and, when the voice has a time-stretch table
// that SFILTER_timestretchcheck accepts, the time stretcher (a table it refuses is not
// used: the voice plays at its own duration).
void MIX_playinit(int voice, int codec, int mode, const uint8_t* data, const uint8_t* secondData,
                  const void* stretchTable, int channels, int frames, int loopStart, int loopEnd,
                  int stretchTableBytes, int dataBytes, int revision, int member);
void MIX_play(int voice);
void MIX_stop(int voice);
void SNDMIX_setdrygain(int voice, int channel, float gain);
void SNDMIX_setwetgain(int voice, int bus, float gain);
void MIX_audioslice(int32_t* const* blocks, int count);
void MIX_setpitch(int voice, uint32_t step);
void MIX_setlowpass(int voice, float fraction);
void MIX_sethighpass(int voice, int hz);
void MIX_settimemult(int voice, int ratio);
void MIX_filteradd(int voice, int member, const SNDFILTERDEF* definition);
void MIX_filterremove(int voice, int key);
int MIX_getframe(int voice);
float* MIX_getwetbuffer(int bus);

// destination[i] += source[i] x gain; returns count. The buffers do not overlap.
int mixc(int count, const float* source, float* destination, float gain);
// Big-endian 16-bit samples as floats, into a buffer apart from the source.
void decode16x87(int count, const uint8_t* source, float* destination);
// The add and convert routines MIX_reset installs for the unpack nodes.
extern int (*gSndMixAdd)(int count, const float* source, float* destination, float gain);
extern void (*gSndDecode16)(int count, const uint8_t* source, float* destination);

void* SNDI_New(uint32_t bytes);
void SNDI_Delete(void* block);

// The unpack table's row of a codec, or -1 for a codec the mixer has no row for.
int SNDMIX_codecrow(int codec);
// Whether an unpack node of that kind is linked for the codec.
bool SNDMIX_canunpack(int codec, int kind);
// Fills the unpack table's row of a codec, with the node sizes.
void SNDMIX_linkunpack(int row, int kind, SndUnpackSetupFn setup, uint32_t nodeBytes);
// The 16-bit PCM nodes (one-shot, looping, packet).
void MIXI_initunpack16();

// The mixer's state, for the driver and the effects bus.
struct SndMixerState {
  bool created;
  MIXSETTINGS settings;
  void (*fxProcess)(int count);
  int32_t busActive[1];
  SndUnpackSetupFn unpackSetup[kSndCodecRows][3];
  uint32_t unpackSize[kSndCodecRows][3];
  float* scratchA;
  float* scratchB;
  float* dry[kSndMaxChannels];
  float dryResidual[kSndMaxChannels];
  float wetResidual[1];
  float* wetBuffer[1];  // 96 floats while the bus has an effects instance
  SFILTERNODE* outputChain[kSndMaxChannels];
  SFILTERNODE* outputNode[kSndMaxChannels];
  SNDMIXVOICE* voices;
};
extern SndMixerState sndmix;
