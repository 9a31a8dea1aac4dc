/*
 * Turns a direction into one gain per speaker. Azimuths are 16-bit fractions of a full circle, so
 * 0x4000 is 90 degrees and additions wrap by themselves. SNDI_spkrconfig picks the speaker layout
 * for the output channel count, SNDI_precalcaztospkrvol then computes a byte table of gains for
 * that layout, and SNDI_aztospkrvol only looks values up. They share Snd::gSpeakers, so a new
 * layout needs the table built again after it.
 */
#include "sound/SndSpeakers.h"

#include <algorithm>
#include <cstring>

#include "core/MathFun.h"
#include "sound/SndMemory.h"
#include "sound/SndUtil.h"
#include "sound/SndVoicePrivate.h"

using kestrel::core::kHalfPi;

namespace Snd {

SndSpeakerConfig gSpeakers = {1, 1, {0.0f}, nullptr};

// Indexed by target, source channel count less one, then channel. The values match the high bytes
// of azimuths: 192 and 64 are 0xC000 and 0x4000, the places of a stereo pair on two speakers. The
// rows for three and five channels hold only zeros.
const uint8_t gAzimuthFoldDownLut[4][6][6] = {
    // target 0: mono
    {{0}, {0, 0}, {0}, {0, 0, 0, 0}, {0}, {0, 0, 0, 0, 0, 0}},
    // target 1: stereo
    {{0}, {192, 64}, {0}, {192, 64, 192, 64}, {0}, {192, 0, 64, 192, 64, 0}},
    // targets 2 and 3: four and six channels
    {{0}, {224, 32}, {0}, {224, 32, 160, 96}, {0}, {224, 0, 32, 160, 96, 0}},
    {{0}, {224, 32}, {0}, {224, 32, 160, 96}, {0}, {224, 0, 32, 160, 96, 0}},
};

}  // namespace Snd

namespace {

// 16384 sin(90 (p - 64) / 64 degrees) below the centre, / 63 above it, capped at 16383.
constexpr int16_t sndpantoazimuthtab[128] = {
    -16384, -16379, -16364, -16339, -16305, -16260, -16206, -16142, -16069, -15985, -15892, -15790,
    -15678, -15557, -15426, -15286, -15136, -14978, -14810, -14634, -14449, -14255, -14053, -13842,
    -13622, -13395, -13159, -12916, -12665, -12406, -12139, -11866, -11585, -11297, -11002, -10701,
    -10393, -10079, -9759, -9434, -9102, -8765, -8423, -8075, -7723, -7366, -7005, -6639,
    -6269, -5896, -5519, -5139, -4756, -4369, -3980, -3589, -3196, -2801, -2404, -2005,
    -1605, -1205, -803, -402, 0, 408, 816, 1224, 1631, 2037, 2441, 2845,
    3246, 3645, 4042, 4437, 4829, 5218, 5603, 5985, 6364, 6738, 7108, 7474,
    7835, 8191, 8543, 8889, 9229, 9564, 9892, 10215, 10531, 10841, 11143, 11439,
    11728, 12010, 12284, 12550, 12809, 13060, 13302, 13537, 13762, 13980, 14188, 14388,
    14579, 14761, 14934, 15097, 15251, 15395, 15530, 15656, 15771, 15877, 15973, 16059,
    16135, 16201, 16256, 16302, 16338, 16363, 16378, 16383,
};

// The six-channel row has only five speakers, because the low-frequency output has no direction to
// pan to.
struct SpeakerRow {
  int channels;
  int foldDownTarget;
  int speakerCount;
  float angles[kSndMaxChannels];
};
// Speaker angles in degrees, by total output channels.
constexpr SpeakerRow kSpeakerRows[] = {
    {1, 0, 1, {0.0f}},
    {2, 1, 2, {90.0f, 270.0f}},
    {4, 2, 4, {45.0f, 135.0f, 225.0f, 315.0f}},
    {6, 3, 5, {0.0f, 45.0f, 135.0f, 225.0f, 315.0f}},
};

constexpr int kAzimuthSteps = 256;  // 1.40625 degrees a step

// Takes the largest layout that fits: 5 outputs use the four-channel row, 3 the stereo row, and
// anything below 1 falls back to mono. The rows must stay in ascending order.
const SpeakerRow& RowFor(int channels) {
  const SpeakerRow* chosen = &kSpeakerRows[0];
  for (const SpeakerRow& row : kSpeakerRows) {
    if (row.channels <= channels) chosen = &row;
  }
  return *chosen;
}

// Gains of every speaker for an angle in degrees (0 <= a < 360), panned between the
// two speakers around it.
void PanBetweenSpeakers(float a, const SndSpeakerConfig& config, float gains[kSndMaxChannels]) {
  const int n = config.speakerCount;
  std::fill(gains, gains + kSndMaxChannels, 0.0f);
  const float* p = config.angles;
  int self = 0;
  int next = 0;
  float selfAngle = 0.0f;
  float nextAngle = 0.0f;
  if (a < p[0]) {
    // Below the first speaker: towards the last, taken at its angle - 360 (with five
    // or more speakers, towards the second instead).
    self = 0;
    // On two speakers at 90 and 270 degrees, angle 0 lies between 90 and 270 - 360 = -90, so t is
    // 0.5 and both get about 0.707.
    next = n >= 5 ? 1 : n - 1;
    selfAngle = p[0];
    nextAngle = n >= 5 ? p[1] : p[n - 1] - 360.0f;
  } else if (a >= p[n - 1]) {
    // Above the last speaker: between it and the first, at the angle - 360.
    a -= 360.0f;
    // On four speakers 337.5 becomes -22.5, between -45 and 45: t is 0.75, which favours the last
    // speaker.
    self = n - 1;
    next = 0;
    selfAngle = p[n - 1] - 360.0f;
    nextAngle = p[0];
  } else {
    // The intervals include their lower end only, so an angle exactly on a speaker matches one
    // pair.
    for (int i = 0; i + 1 < n; ++i) {
      if (a >= p[i] && a < p[i + 1]) {
        self = i;
        next = i + 1;
        selfAngle = p[i];
        nextAngle = p[i + 1];
      }
    }
  }
  // Two speakers at the same angle would make the division below divide by zero.
  if (selfAngle == nextAngle) {
    gains[self] = 1.0f;
    return;
  }
  // Runs from 1 at the first speaker of the pair to 0 at the other.
  const float t = (a - nextAngle) / (selfAngle - nextAngle);
  float selfGain = 0.0f;
  float nextGain = 0.0f;
  SNDI_equalpower(t, &selfGain, &nextGain);
  gains[self] += selfGain;
  gains[next] += nextGain;
}

}  // namespace

uint16_t SNDI_pantoazimuth(int pan) {
  // Pan 0 gives -16384, which as unsigned is 0xC000 or 270 degrees; pan 64 gives 0, straight
  // ahead. Values outside 0 to 127 take the nearest end.
  return static_cast<uint16_t>(sndpantoazimuthtab[std::clamp(pan, 0, 127)]);
}

uint16_t SNDI_defaultazimuth(int channels, int channel) {
  if (channels < 1 || channels > kSndMaxChannels || channel < 0 || channel >= channels) return 0;
  return static_cast<uint16_t>(sndgs.defaultAzimuths[channels - 1][channel]);
}

void SNDI_spkrconfig() {
  const SpeakerRow& row = RowFor(Snd::gTotalOutputChannels);
  Snd::gSpeakers.foldDownTarget = row.foldDownTarget;
  Snd::gSpeakers.speakerCount = row.speakerCount;
  std::copy(row.angles, row.angles + kSndMaxChannels, Snd::gSpeakers.angles);
  // Default azimuths of each source channel count.
  int16_t (&d)[kSndMaxChannels][kSndMaxChannels] = sndgs.defaultAzimuths;
  // Also settles mono, which stays at azimuth 0.
  std::memset(d, 0, sizeof(d));
  const bool stereo = Snd::gTotalOutputChannels == 2;
  // With exactly two outputs the pair sits on the speakers at 270 and 90 degrees; otherwise at 315
  // and 45.
  d[1][0] = static_cast<int16_t>(stereo ? 0xC000 : 0xE000);
  d[1][1] = static_cast<int16_t>(stereo ? 0x4000 : 0x2000);
  const uint16_t* three = sndgs.opts.set.threeChannelAzimuths;
  d[2][0] = static_cast<int16_t>(three[2]);
  d[2][1] = static_cast<int16_t>(three[0]);
  d[2][2] = static_cast<int16_t>(three[1]);
  const uint16_t four[] = {0xE000, 0x2000, 0xA000, 0x6000};
  const uint16_t five[] = {0xE000, 0, 0x2000, 0xA000, 0x6000};
  for (int c = 0; c < 4; ++c) d[3][c] = static_cast<int16_t>(four[c]);
  // Five and six channels share these places, with channel 1 at the centre; the sixth channel gets
  // 0 below.
  for (int c = 0; c < 5; ++c) d[4][c] = d[5][c] = static_cast<int16_t>(five[c]);
  d[5][5] = 0;
}

// Sine and cosine keep the sum of the squared gains at 1, so loudness holds steady as a sound
// moves between speakers.
void SNDI_equalpower(float t, float* thisGain, float* nextGain) {
  *thisGain = SNDI_sin(t * kHalfPi);
  *nextGain = SNDI_cos(t * kHalfPi);
}

// Replaces the table under the engine lock. If the allocation fails, the pointer stays null and
// SNDI_aztospkrvol returns zero gains.
int SNDI_precalcaztospkrvol() {
  SNDSYS_entercritical();
  SNDI_freespkrtable();
  SndSpeakerConfig& config = Snd::gSpeakers;
  const int n = config.speakerCount;
  // Each speaker has a run of 256 bytes: speaker 2 at step 64 is byte 2 x 256 + 64 = 576.
  config.azimuthGains = static_cast<uint8_t*>(SNDMEMI_allocz(static_cast<uint32_t>(n * kAzimuthSteps)));
  int result = config.azimuthGains == nullptr ? SNDERR_MEMORY : 0;
  for (int step = 0; result == 0 && step < kAzimuthSteps; ++step) {
    float gains[kSndMaxChannels];
    if (n == 1) {
      // A single speaker gets byte 127, a gain of about 0.498, whatever the direction.
      gains[0] = 127.0f / 255.0f;
    } else {
      PanBetweenSpeakers(static_cast<float>(step) * (360.0f / kAzimuthSteps), config, gains);
    }
    for (int s = 0; s < n; ++s) {
      config.azimuthGains[s * kAzimuthSteps + step] = static_cast<uint8_t>(
          std::clamp(SNDI_ftoiround(255.0f * gains[s]), 0, 255));
    }
  }
  SNDSYS_leavecritical();
  return result;
}

void SNDI_aztospkrvol(uint16_t azimuth, float gains[kSndMaxChannels]) {
  const SndSpeakerConfig& config = Snd::gSpeakers;
  std::fill(gains, gains + kSndMaxChannels, 0.0f);
  if (config.azimuthGains == nullptr) return;
  // The high byte picks the step: 0x4000 gives step 64, which is 90 degrees. The low byte is
  // ignored.
  const int step = azimuth >> 8;
  for (int s = 0; s < config.speakerCount; ++s) {
    gains[s] = static_cast<float>(config.azimuthGains[s * kAzimuthSteps + step]) / 255.0f;
  }
  if (config.foldDownTarget == 3) gains[5] = 0.0f;
}

void SNDI_freespkrtable() {
  if (Snd::gSpeakers.azimuthGains != nullptr) SNDMEMI_free(Snd::gSpeakers.azimuthGains);
  // Null marks the table as gone, so a repeated call frees nothing.
  Snd::gSpeakers.azimuthGains = nullptr;
}

namespace Snd::Util {

// Expects the lead voice, whose member list and channel count cover the group; members that yield
// no voice are skipped.
void SetDefaultAzimuths(CHANPUB* voice) {
  const int channels = voice->channels;
  for (int c = 0; c < channels && c < kSndMaxChannels; ++c) {
    CHANPUB* member = SNDVOICEI_voice(voice->members[c]);
    if (member == nullptr) continue;
    member->azimuth = SNDI_defaultazimuth(channels, c);
    member->channelAzimuthOffset = 0;
  }
}

}  // namespace Snd::Util
