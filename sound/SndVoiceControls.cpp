// The public voice controls: each resolves its handle and acts on every voice group
// of the play (the layered groups tied by a patch key) and on each member voice.

#include <algorithm>

#include "sound/SndDriver.h"
#include "sound/SndSpeakers.h"
#include "sound/SndUtil.h"
#include "sound/SndVoicePrivate.h"

namespace {

constexpr int kMaxGroup = 64;

// The first voices of the handle's play, collected before anything changes them.
struct Group {
  int count = 0;
  int first[kMaxGroup];
};

// The first voice's index of the handle, with the group filled; -8 when stale.
int Resolve(int handle, Group* group) {
  const int v = SNDVOICEI_get(handle);
  if (v < 0) return v;
  int cursor = -1;
  while (group->count < kMaxGroup && iSNDpatchkey(v, &cursor) != 0) group->first[group->count++] = cursor;
  // A lead that is held resolves but is not in the group, so the returned index need not be among
  // the collected voices.
  return v;
}

// Calls f(member index, member voice) for every member of every voice of the group.
template <typename F>
void ForEachMember(const Group& group, F f) {
  for (int g = 0; g < group.count; ++g) {
    const CHANPUB& first = sndgs.voices[group.first[g]];
    for (int c = 0; c < first.channels && c < kSndMaxChannels; ++c) {
      const int m = first.members[c];
      // Unused member slots hold -1, for which the lookup gives null, so they are skipped.
      if (CHANPUB* member = SNDVOICEI_voice(m)) f(m, *member);
    }
  }
}

}  // namespace

int SNDplaysetdef(SNDPLAYOPTS* options) {
  *options = {};
  // These defaults are neutral: 127 is a level of 1.0 and leaves the timbre's volume unscaled, 64
  // is the centre of the bend, and 4096 is a ratio of 1.0 with 12 fraction bits.
  options->volume = 127;
  options->pitchBend = 64;
  options->key = 60;
  options->velocity = 127;
  options->dryLevel = 127;
  options->fxLevel = 0;
  options->azimuth = 0;
  options->secondAngle = 0;
  options->pitchMult = 4096;
  options->timeMult = 4096;
  options->thirdMult = 4096;
  options->lowPass = 0xFFFF;
  options->highPass = 0;
  return 0;
}

void SNDI_checkplayopts(SNDPLAYOPTS* options) {
  // The range runs from half to double the neutral 4096, the same as in SNDCTRL_timemult: 1000
  // becomes 2048.
  options->timeMult = static_cast<uint16_t>(std::clamp<int>(options->timeMult, 2048, 8192));
}

int SNDstop(int handle) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  for (int g = 0; g < group.count; ++g) SNDPLATFORM_stop(group.first[g]);
  return v;
}

int SNDover(int handle) { return SNDVOICEI_get(handle) < 0 ? 1 : 0; }

int SNDvol(int handle, int volume) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  const float level = static_cast<float>(std::clamp(volume, 0, 127)) / 127.0f;
  ForEachMember(group, [&](int m, CHANPUB& voice) {
    // A running fade is cancelled even when the level is already right; otherwise the next tick
    // would move it away again.
    voice.fadeStep = 0.0f;
    if (voice.level == level) return;
    voice.level = level;
    voice.gain = iSNDcalcvol(&voice);
    Snd::Hal::SetVol(m);
  });
  return v;
}

int SNDpitchmult(int handle, int multiplier) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  // Clamping comes before the cast, which would turn 65536 into 0. With 12 fraction bits, 8192
  // doubles the pitch.
  const auto mult = static_cast<uint16_t>(std::clamp(multiplier, 0, 0xFFFF));
  if (group.count > 0 && sndgs.voices[group.first[0]].pitchMult == mult) return 0;
  ForEachMember(group, [&](int, CHANPUB& voice) {
    voice.pitchMult = mult;
    // linearPitch is not reset, so the ratio worked out earlier from the cents is kept and only
    // the multiplier is applied anew.
    iSNDcalcpitch(&voice);
  });
  // Pitch goes to the driver once per group, through its first voice, after all members have been
  // recomputed.
  for (int g = 0; g < group.count; ++g) SNDPLATFORM_setpitch(group.first[g]);
  return v;
}

int SNDfxlevel(int handle, int bus, int level) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  // The bus indexes each voice's send array, so one out of range is refused before anything is
  // written.
  if (bus < 0 || bus >= Snd::gMaxFxBuses) return SNDERR_HANDLE;
  const float send = static_cast<float>(std::clamp(level, 0, 127)) / 127.0f;
  ForEachMember(group, [&](int m, CHANPUB& voice) {
    voice.fxSends[bus] = send;
    SNDPLATFORM_setfxlevel(m, bus);
  });
  return v;
}

int SND3dpos(int handle, int azimuth, int secondAngle) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  ForEachMember(group, [&](int m, CHANPUB& voice) {
    // Only mono voices can be placed; the channels of a wider sound keep the azimuths they were
    // started with.
    if (voice.channels != 1) return;
    // The sum wraps in 16 bits, so an angle may pass the end of the range: 0xF000 + 0x2000 is
    // stored as 0x1000.
    voice.azimuth = static_cast<uint16_t>(voice.panAzimuth + azimuth + voice.channelAzimuthOffset);
    voice.secondAngle = static_cast<int16_t>(std::clamp(secondAngle, -16384, 16383));
    if (Snd::gSpeakers.foldDownTarget == 0) voice.azimuth = 0;
    Snd::Hal::SetPan(m);
  });
  return v;
}

int SNDmastervol(int volume) {
  SNDSYS_entercritical();
  // The new master volume must be stored before the loop, because iSNDcalcvol multiplies it into
  // each gain.
  Snd::gMasterVol = static_cast<float>(std::clamp(volume, 0, 127)) / 127.0f;
  for (int i = 0; sndgs.voices != nullptr && i < sndgs.totalVoices; ++i) {
    CHANPUB& voice = sndgs.voices[i];
    if (voice.state != SNDVOICE_PLAYING) continue;
    voice.gain = iSNDcalcvol(&voice);
    Snd::Hal::SetVol(i);
  }
  SNDSYS_leavecritical();
  return 0;
}

int SNDCTRL_drylevel(int handle, int level) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  ForEachMember(group, [&](int m, CHANPUB& voice) {
    voice.dryLevel = static_cast<uint8_t>(std::clamp(level, 0, 127));
    Snd::Hal::SetDry(m);
  });
  return v;
}

// Sends a driver call to every member; the first voice's index, or the last error.
template <typename Call>
int ToEveryMember(int handle, Call call) {
  Group group;
  const int v = Resolve(handle, &group);
  if (v < 0) return v;
  int result = v;
  ForEachMember(group, [&](int m, CHANPUB&) {
    const int sent = call(m);
    // An error does not end the round: the remaining members still get the call, and a later error
    // replaces an earlier one.
    if (sent < 0) result = sent;
  });
  return result;
}

int SNDCTRL_filteradd(int handle, const SNDFILTERDEF* definition) {
  return ToEveryMember(handle, [&](int m) { return SNDPLATFORM_filteradd(m, definition); });
}

int SNDCTRL_filterremove(int handle, int filterKey) {
  return ToEveryMember(handle, [&](int m) { return SNDPLATFORM_filterremove(m, filterKey); });
}

// Reads the first voice alone and reverses the scaling of SNDvol. During a fade this is the level
// reached so far.
int SNDCTRL_getprogvol(int handle) {
  const int v = SNDVOICEI_get(handle);
  if (v < 0) return v;
  return SNDI_ftoiround(sndgs.voices[v].level * 127.0f);
}

int SNDCTRL_timemult(int handle, int multiplier) {
  Group group;
  // A stale handle is no error here; the result is 0 either way.
  if (Resolve(handle, &group) < 0) return 0;
  const auto mult = static_cast<uint16_t>(std::clamp(multiplier, 2048, 8192));
  ForEachMember(group, [&](int m, CHANPUB& voice) {
    voice.timeMult = mult;
    SNDPLATFORM_timemult(m);
  });
  return 0;
}

int SNDtimeremaining(int handle) {
  Group group;
  if (Resolve(handle, &group) < 0) return SNDERR_NOTIME;
  int64_t longest = -1;
  for (int g = 0; g < group.count; ++g) {
    const CHANPUB& voice = sndgs.voices[group.first[g]];
    // Looped groups have no end to count down to, and a rate of 0 would divide by zero. If no
    // group is left to count, the result is SNDERR_NOTIME.
    if (voice.loopEnd > 0 || voice.sampleRate == 0) continue;
    const int frame = SNDPLATFORM_getcurframe(group.first[g]);
    if (frame < 0) continue;
    // Time is in hundredths of a second: 48000 frames left at 24000 Hz give 200.
    int64_t t = (static_cast<int64_t>(voice.sampleCount) - frame) * 100 / voice.sampleRate;
    if (voice.effectivePitch > 16) {
      // Both ratios have 12 fraction bits and shorten the time as they grow: 200 at an effective
      // pitch of 8192 and a neutral timeMult becomes 100.
      t = (((t << 12) / voice.effectivePitch) << 12) / std::max<int>(voice.timeMult, 1);
    } else {
      // At a pitch this close to zero the sound hardly advances, so the longest time that fits is
      // reported.
      t = 2147483647;
    }
    longest = std::max(longest, std::min<int64_t>(t, 2147483647));
  }
  return longest < 0 ? SNDERR_NOTIME : static_cast<int>(longest);
}

int SNDPROFILE_voices(SNDPROFILEVOICES* record) {
  int dsp = 0;
  int mixer = 0;
  SNDVOICEI_census(&dsp, &mixer);
  *record = {};
  record->mixerVoices = static_cast<uint16_t>(mixer);
  record->dspVoices = static_cast<uint16_t>(dsp);
  return dsp + mixer;
}

// The driver is asked only once the engine has started; before that the latency reads 0.
int SNDPROFILE_outputlatency() { return sndgs.started != 0 ? SNDPLATFORM_outputlatency() : 0; }

float SNDPROFILE_iopcpu() { return 0.0f; }
