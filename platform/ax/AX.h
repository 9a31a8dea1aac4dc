#pragma once
// The audio DSP's voices, emulated: 96 voices that play DSP ADPCM or 16-bit PCM
// (big-endian) from console memory, each through a 4-tap sample-rate converter, an
// input volume and a mix onto the main bus (left, right, and in surround mode the two
// surround channels) and the auxiliary A bus. Every 96-sample frame the auxiliary A
// bus is handed to its callback, which replaces it with what returns to the main bus
// (the CPU mixer's output, one frame late), and the frame goes to the audio output
// (platform/ai).
//
// DSP addresses are 32-bit: the console address of the data (platform/arena) in
// bytes, in 16-bit words for PCM (byte address / 2) and in 4-bit nibbles for ADPCM
// (byte address x 2). ADPCM data is in frames of 8 bytes: a predictor/scale byte and
// 14 samples of 4 bits; the nibbles of a frame's header byte are never a sample's.
//
// Every call takes the interrupt lock; the frame is rendered holding it on the audio
// thread, so a voice's settings change between frames, never inside one.

#include <cstdint>

inline constexpr int AX_MAX_VOICES = 96;
inline constexpr int AX_FRAME_SAMPLES = 96;

enum : uint16_t { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
enum : uint16_t { AX_PB_FORMAT_ADPCM = 0x00, AX_PB_FORMAT_PCM16 = 0x0A };
enum : uint32_t { AX_SRC_TYPE_NONE = 0, AX_SRC_TYPE_4TAP = 1, AX_SRC_TYPE_LINEAR = 2 };
// Stereo; surround (the main bus's two surround channels are folded into the stereo
// output); two-channel surround encoding (the same on the host's stereo output).
enum : uint32_t { AX_MODE_STEREO = 0, AX_MODE_SURROUND = 1, AX_MODE_DPL2 = 2 };
enum : uint32_t { AX_PRIORITY_FREE = 0, AX_PRIORITY_LOWEST = 1, AX_PRIORITY_NODROP = 31 };
// Mixer control: ramp volume and mix changes over the next frame; the voice feeds the
// surround channels.
enum : uint32_t { AX_MIXER_CTRL_RAMP = 1, AX_MIXER_CTRL_SURROUND = 2 };
// Volumes: 0x8000 is unity for the input volume, 0x7FFF (nearly) unity for a mix gain.
inline constexpr uint16_t AX_VOLUME_UNITY = 0x8000;

struct AXPBADDR {
  uint16_t loopFlag;
  uint16_t format;
  uint32_t loopAddress;
  uint32_t endAddress;  // the last sample played
  uint32_t currentAddress;
};

struct AXPBADPCM {
  int16_t coefficients[16];  // eight predictor pairs
  uint16_t gain;             // PCM: 0x800 is unity
  uint16_t predScale;
  int16_t yn1;
  int16_t yn2;
};

struct AXPBADPCMLOOP {
  uint16_t loopPredScale;
  int16_t loopYn1;
  int16_t loopYn2;
};

struct AXPBSRC {
  uint16_t ratioHi;  // 16.16 source samples per output sample
  uint16_t ratioLo;
  uint16_t currentAddressFrac;
  int16_t last[4];
};

struct AXPBVE {
  uint16_t currentVolume;
};

struct AXPBMIX {
  uint16_t vL;
  uint16_t vR;
  uint16_t vSL;
  uint16_t vSR;
  uint16_t vAuxAL;
  uint16_t vAuxAR;
  uint16_t vAuxAS;
};

struct AXPB {
  uint16_t state;
  uint16_t srcType;
  uint32_t mixerCtrl;
  AXPBVE ve;
  AXPBMIX mix;
  AXPBADDR addr;
  AXPBADPCM adpcm;
  AXPBSRC src;
  AXPBADPCMLOOP adpcmLoop;
};

struct AXVPB;
using AXVoiceCallback = void (*)(AXVPB* voice);

struct AXVPB {
  AXPB pb;
  uint32_t index;
  uint32_t priority;          // AX_PRIORITY_FREE when free
  AXVoiceCallback callback;   // called when the voice is taken back for another
  uint32_t userContext;
  // The emulation's own state.
  AXPBVE veTarget;
  AXPBMIX mixTarget;
  bool addressesValid;
  float history[4];
};

// The auxiliary A bus: buffers of 96 32-bit samples (left, right, surround left or
// surround, surround right), replaced in place by the callback.
using AXAuxCallback = void (*)(int32_t** buffers, void* context);

void AXInit();
void AXQuit();
bool AXIsInit();
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();
void AXSetCompressor(uint32_t on);

// A free voice, or the lowest-priority voice below `priority` taken back (its
// callback runs first); null when none.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uint32_t userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoiceSrcType(AXVPB* voice, uint32_t type);
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src);
// Source samples per output sample (at most 16).
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
// The addresses must name console memory the voice may read; a voice whose addresses
// do not stays silent and stops.
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceState(AXVPB* voice, uint16_t state);
void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve);
void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix);
void AXSetVoiceMixerCtrl(AXVPB* voice, uint32_t flags);
uint32_t AXGetVoiceCurrentAddress(const AXVPB* voice);

void AXRegisterAuxACallback(AXAuxCallback callback, void* context);
void AXSetAuxAReturnVolume(uint16_t volume);

// The DSP byte address of console memory.
uint32_t AXDspByteAddress(const void* p);

// Renders one frame of the voices into interleaved stereo samples (the audio output's
// frame callback; benchmarks call it directly). Takes the interrupt lock when the
// caller does not hold it.
void AXRenderFrame(int16_t* stereo);
