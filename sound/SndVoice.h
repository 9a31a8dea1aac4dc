#pragma once
// Voices: one playing mono sample channel each. Playing a patch starts one voice
// group per matching timbre; a timbre of n channels takes n voices at once. This
// header holds the voice record, the play options and the public voice controls.
//
// A voice handle is (sequence << 8) | the first voice's index; a control on a stale
// handle returns -8. Every control except SNDmastervol expects the caller to hold the
// engine lock (SNDSYS_entercritical), as voice state is shared with the engine thread.

#include <cstdint>

#include "sound/SndSystem.h"

struct SNDFILTERDEF;

// The voice record.
struct CHANPUB {
  int32_t handle;            // (sequence << 8) | index; -1 on the other voices of a timbre
  int16_t members[kSndMaxChannels];  // first voice only: the timbre's voices in channel order
  int16_t patchIndex;
  int16_t bankHandle;
  uint32_t sampleCount;      // samples per channel
  int32_t loopEnd;           // -1: no loop
  uint16_t azimuth;          // effective azimuth: 0 front, 0x4000 right, 0xC000 left
  int16_t secondAngle;       // stored only, clamped to +-16384
  uint16_t sampleRate;       // Hz
  uint8_t codec;
  uint8_t channels;          // voices in the timbre
  uint16_t renderFlags;      // the flags of the render mode chosen
  uint8_t patchKey;          // shared by the voice groups of one layered play; 0 none
  uint8_t lead;              // 1 on the layered group's lead voice
  int16_t master;            // -1 on the first voice of a timbre, else that voice's index
  uint8_t priority;          // 101 and above are never stolen
  uint8_t volume;            // timbre volume x velocity / 127
  uint32_t age;              // engine tick when allocated or freed
  float fadeStep;            // added to the level every tick; 0 no fade
  float fadeTarget;
  float level;               // 0..1
  int32_t envelopeSlope;     // 16.16 per tick
  int32_t envelopeLevel;     // 16.16
  int32_t envelopeTicks;
  float gain;
  uint16_t panAzimuth;
  uint8_t lowFrequency;      // 1 on the sixth voice of a six-channel timbre
  int16_t channelAzimuthOffset;
  int8_t envelopeSegmentCount;
  int8_t envelopeSegmentIndex;
  int8_t voiceByte;          // the timbre's tag 8, not interpreted
  uint8_t dryLevel;          // 0..127
  uint8_t fxLevel;           // 0..127
  float* fxSends;            // one gain per effects bus
  int8_t bend;               // 64 = centre
  uint8_t volModLength;
  uint8_t pitchModLength;
  uint8_t volModPosition;
  uint8_t pitchModPosition;
  int8_t state;              // 0 free, 1 playing, 2 lead voice ended but held for its group
  uint16_t timeMult;         // 4.12
  const uint8_t* envelope;   // big-endian {ticks (negative: forever), level} pairs
  const int8_t* volumeCurve;
  const int8_t* bendCurve;
  const int8_t* volModTable;   // 127 = unity
  const int8_t* pitchModTable; // 64 = centre
  int16_t pitchModDepth;     // cents at full deflection
  int16_t bendRange;         // cents at full deflection
  int16_t pitchOffset;       // cents relative to the sample's own pitch
  uint16_t linearPitch;      // 4.12; 0 = recompute
  uint16_t pitchMult;        // 4.12
  uint16_t effectivePitch;   // (linear pitch x multiplier) >> 12
};

enum : int8_t { SNDVOICE_FREE = 0, SNDVOICE_PLAYING = 1, SNDVOICE_HELD = 2 };

struct SNDPLAYOPTS {
  uint8_t volume;        // initial level = volume / 127
  uint8_t pitchBend;     // 64 = none
  int8_t key;            // selects timbres by key range and transposes
  int8_t velocity;       // selects timbres by velocity range; scales volume
  uint8_t dryLevel;
  uint8_t fxLevel;       // effects-send gain = level / 127 on every bus
  int16_t reserved0;
  uint16_t azimuth;      // added to the pan azimuth of one-channel timbres
  int16_t secondAngle;   // stored only
  uint16_t pitchMult;    // 4.12
  uint16_t timeMult;     // 4.12, clamped to 2048..8192 before any play
  uint16_t thirdMult;    // used by streams
  int16_t reserved1;
  uint16_t lowPass;      // cutoff given to a mixer voice; 0xFFFF none
  uint16_t highPass;     // cutoff given to a mixer voice; 0 none
};

// Record filled by SNDPROFILE_voices.
struct SNDPROFILEVOICES {
  uint16_t mixerVoices;
  uint16_t reserved[4];
  uint16_t dspVoices;
};

int SNDplaysetdef(SNDPLAYOPTS* options);
void SNDI_checkplayopts(SNDPLAYOPTS* options);

// Stops the handle's whole group; the first voice's index or -8.
int SNDstop(int handle);
// 1 when the handle no longer names a live voice, else 0.
int SNDover(int handle);
int SNDvol(int handle, int volume);
// 0 at once when the multiplier is already set.
int SNDpitchmult(int handle, int multiplier);
int SNDfxlevel(int handle, int bus, int level);
// One-channel voices only.
int SND3dpos(int handle, int azimuth, int secondAngle);
// Takes the engine lock itself.
int SNDmastervol(int volume);
int SNDCTRL_drylevel(int handle, int level);
int SNDCTRL_filteradd(int handle, const SNDFILTERDEF* definition);
int SNDCTRL_filterremove(int handle, int filterKey);
// level x 127 rounded, or -8.
int SNDCTRL_getprogvol(int handle);
// Clamps to 2048..8192; always 0.
int SNDCTRL_timemult(int handle, int multiplier);
// Hundredths of a second left, or -7 when no voice of the group knows.
int SNDtimeremaining(int handle);
int SNDPROFILE_voices(SNDPROFILEVOICES* record);
int SNDPROFILE_outputlatency();
float SNDPROFILE_iopcpu();
