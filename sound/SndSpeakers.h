#pragma once
// The speaker layout of the output: the fold-down target and speaker angles by output
// channel count, the default azimuths of multi-channel samples, the pan table, and
// the azimuth-to-speaker gain table (one 256-entry row per output channel, indexed by
// azimuth >> 8). Azimuths are 16-bit angles: 0 ahead, 0x4000 right, 0xC000 left.

#include <cstdint>

#include "sound/SndSystem.h"

struct CHANPUB;

struct SndSpeakerConfig {
  int foldDownTarget;     // 0 mono, 1 stereo, 2 four channels, 3 six
  int speakerCount;
  float angles[kSndMaxChannels];  // degrees, ascending
  uint8_t* azimuthGains;  // speakerCount rows of 256 (x 255), engine heap; null when freed
};

namespace Snd {
extern SndSpeakerConfig gSpeakers;
// The fold-down layout of each target: high bytes of the angles of 1 to 6 channels.
extern const uint8_t gAzimuthFoldDownLut[4][6][6];
}  // namespace Snd

// The speaker configuration of the total output channel count, and the default
// azimuths of each source channel count (sndgs.defaultAzimuths).
void SNDI_spkrconfig();
// Builds the azimuth-to-speaker table (under the engine lock).
int SNDI_precalcaztospkrvol();
// The gain of each output channel (0..1) for an azimuth; 0 for the sixth channel
// when the fold-down target is 3.
void SNDI_aztospkrvol(uint16_t azimuth, float gains[kSndMaxChannels]);
void SNDI_freespkrtable();
// Equal-power panning between two speakers: t in 0..1 from the next speaker to this.
void SNDI_equalpower(float t, float* thisGain, float* nextGain);
// A pan (0 left, 64 centre, 127 right) as an azimuth.
uint16_t SNDI_pantoazimuth(int pan);
// The default azimuth of channel `channel` of a `channels`-channel sample.
uint16_t SNDI_defaultazimuth(int channels, int channel);

namespace Snd::Util {
// The default layout azimuths of a multi-channel voice group (its first voice).
void SetDefaultAzimuths(CHANPUB* voice);
}  // namespace Snd::Util
