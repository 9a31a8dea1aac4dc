// The driver's voices: timbres and packet players started on DSP voices or mixer
// voices, their volume, pan, pitch and filters, and their end.

#include <algorithm>
#include <cmath>

#include "platform/arena/ByteSwap.h"
#include "platform/ax/DspAdpcm.h"
#include "platform/os/OSInterrupt.h"
#include "sound/SFilter.h"
#include "sound/SndDriver.h"
#include "sound/SndDriverPrivate.h"
#include "sound/SndSpeakers.h"
#include "sound/SndTags.h"
#include "sound/SndVoicePrivate.h"

namespace {

// Starts, adjusts and ends engine voices on two back ends, chosen by voice number: those below the
// DSP voice count use the DSP, the rest the CPU mixer. A sound with several channels is a group
// whose lead voice lists one member per channel, and starting or stopping acts on the whole group.
// For DSP voices, volume, pan and effect changes are stored as targets with a pending flag;
// ApplyMixChannel sends them at the start and SNDDRV_DSPMixerUpdate once a tick. Mixer voices
// receive their gains straight away. The paths that end a group copy its member list before
// freeing anything.
constexpr float kInputVolumeScale = 258.0f;  // gain x dry level (0..127) x 258: 0x8000 at full
constexpr float kMixGainScale = 32767.0f;
constexpr float kMonoGain = 0.7071f;
constexpr int kHeldEnginePriority = 101;
constexpr uint16_t kPcmUnityGain = 0x800;

CHANPUB& VoiceAt(int voice) { return sndgs.voices[voice]; }

// With 48 DSP voices, engine voice 50 is mixer channel 2. SNDDRV_getmastervoice and
// SNDDRV_mixvoicefree add the same count back.
int MixerChannel(int voice) { return voice - SNDDRV_dspvoices(); }

uint16_t ToVolume(float value, float most) {
  // Written as a negated test so that NaN gives 0 as well as zero and negative values. The limit
  // passed in must fit 16 bits.
  if (!(value > 0.0f)) return 0;
  return static_cast<uint16_t>(std::min(value, most));
}

// Engine priorities of 101 and up are held and become undroppable. Others are scaled by 0.3 and
// kept within 1 to 30: 0 gives 1, 50 gives 15 and 100 gives 30.
uint32_t DspPriority(int priority) {
  if (priority >= kHeldEnginePriority) return AX_PRIORITY_NODROP;
  return static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(0.3 * priority)), 1, 30));
}

// Four-speaker gains of two-channel surround encoding, by azimuth >> 8, for mixer
// voices on four output channels: equal-power panning between the speakers at 45,
// 135, 225 and 315 degrees.
struct Pl2Table {
  uint16_t gains[256][4];
};
// Built once, on the first call. Each row fills the two speakers on either side of the angle and
// leaves the other two at zero.
const Pl2Table& SNDDRV_dolbypl2balances() {
  static const Pl2Table table = [] {
    Pl2Table t{};
    constexpr float kAngles[4] = {45.0f, 135.0f, 225.0f, 315.0f};
    for (int step = 0; step < 256; ++step) {
      float a = static_cast<float>(step) * (360.0f / 256.0f);
      int self = 3;
      int next = 0;
      // The defaults cover the arc that crosses zero, from 315 to 45 degrees, with 315 written as
      // -45 so the angles rise evenly. Step 240 is 337.5 degrees, becomes -22.5, matches no pair
      // in the loop and gives u = (-22.5 - 45) / (-45 - 45) = 0.75.
      float selfAngle = kAngles[3] - 360.0f;
      float nextAngle = kAngles[0];
      if (a >= kAngles[3]) a -= 360.0f;
      for (int i = 0; i < 3; ++i) {
        if (a >= kAngles[i] && a < kAngles[i + 1]) {
          self = i;
          next = i + 1;
          selfAngle = kAngles[i];
          nextAngle = kAngles[i + 1];
        }
      }
      // u is 1 at the speaker called self and 0 at the next one.
      const float u = (a - nextAngle) / (selfAngle - nextAngle);
      float selfGain = 0.0f;
      float nextGain = 0.0f;
      SNDI_equalpower(u, &selfGain, &nextGain);
      t.gains[step][self] = ToVolume(selfGain * kMixGainScale, kMixGainScale);
      t.gains[step][next] = ToVolume(nextGain * kMixGainScale, kMixGainScale);
    }
    return t;
  }();
  return table;
}

// The speaker gains of a voice from its azimuth.
void SpeakerGains(const CHANPUB& voice, bool mixer, float gains[kSndMaxChannels]) {
  std::fill(gains, gains + kSndMaxChannels, 0.0f);
  // A low-frequency voice gets zero gain on all speakers here; SNDPLATFORM_setfxlevel likewise
  // zeroes its send when it is a DSP voice.
  if (voice.lowFrequency != 0) return;
  if (Snd::gSpeakers.foldDownTarget == 0) {
    // 0.7071 squared is about one half, so the two equal outputs together carry the power of one
    // at full gain.
    gains[0] = gains[1] = kMonoGain;
    return;
  }
  if (mixer && snddrv.outputChannels == 4) {
    // Azimuth 0x4000 selects row 64, which is 90 degrees, halfway between the speakers at 45 and
    // 135. The division turns the stored 16-bit gains back into 0 to 1.
    const uint16_t* four = SNDDRV_dolbypl2balances().gains[voice.azimuth >> 8];
    for (int s = 0; s < 4; ++s) gains[s] = static_cast<float>(four[s]) / kMixGainScale;
    return;
  }
  SNDI_aztospkrvol(voice.azimuth, gains);
}

// Null means either a mixer voice or a slot that holds no DSP voice at present, so callers other
// than the start path test for it. The channel is found by the DSP voice's own index, not by the
// engine voice number.
SNDDRVMIXCHANNEL* MixChannelOf(int voice) {
  if (!SNDDRV_isdspvoice(voice)) return nullptr;
  AXVPB* dsp = snddrv.slots[voice].dspVoice;
  return dsp == nullptr ? nullptr : &sndmixchannels[dsp->index];
}

// The output channel gains as the DSP voice's main-bus mix: stereo (and mono) right
// and left, four channels right, surround right, surround left and left.
AXPBMIX MixOf(const SNDDRVMIXCHANNEL& channel, bool target) {
  const uint16_t* s = target ? channel.speakerTarget : channel.speaker;
  AXPBMIX mix{};
  mix.vR = s[0];
  if (snddrv.outputChannels == 4) {
    mix.vSR = s[1];
    mix.vSL = s[2];
    mix.vL = s[3];
  } else {
    // Entry 1 is left with two outputs but surround right with four, so the gains must come from
    // the same speaker layout as outputChannels.
    mix.vL = s[1];
  }
  // All three sends carry one value, because the audio callback reads back a single buffer of the
  // auxiliary bus.
  mix.vAuxAL = mix.vAuxAR = mix.vAuxAS = target ? channel.auxTarget : channel.auxA;
  return mix;
}

// Sends a mixing channel's values to its DSP voice now (a voice about to start).
void ApplyMixChannel(SNDDRVMIXCHANNEL& channel) {
  channel.inputVolume = channel.inputTarget;
  channel.auxA = channel.auxTarget;
  std::copy(channel.speakerTarget, channel.speakerTarget + 4, channel.speaker);
  channel.flags &= ~(SNDDRVMIX_INPUT_PENDING | SNDDRVMIX_MIX_PENDING);
  // No ramp is requested here, unlike in the tick update, so a new voice begins at its level
  // instead of sliding to it.
  AXSetVoiceMixerCtrl(channel.voice, snddrv.outputChannels == 4 ? uint32_t{AX_MIXER_CTRL_SURROUND} : 0u);
  const AXPBVE ve{channel.inputVolume};
  AXSetVoiceVe(channel.voice, &ve);
  const AXPBMIX mix = MixOf(channel, false);
  AXSetVoiceMix(channel.voice, &mix);
}

// Forgets the DSP voice without freeing it, so the caller must free or queue it beforehand. The
// playing flag is left as it was; SNDDRV_freeaxvoice clears it separately.
void ClearSlot(int voice) {
  SndDspSlot& slot = snddrv.slots[voice];
  if (slot.dspVoice != nullptr) sndmixchannels[slot.dspVoice->index] = SndResetMixChannel(nullptr, SNDDRVMIX_RESET);
  slot.dspVoice = nullptr;
  slot.startAddress = kSndIdleAddress;
  slot.player = -1;
  slot.reclaimPending = 0;
  slot.released = 0;
}

// The voices of the timbre a voice belongs to, copied before freeing changes them.
struct Members {
  int16_t index[kSndMaxChannels];
  int count;
};
Members MembersOf(int voice) {
  const CHANPUB& v = VoiceAt(voice);
  // Any member may be passed in: a negative master means that the voice leads its own group.
  const CHANPUB& lead = VoiceAt(v.master >= 0 ? v.master : voice);
  Members members{};
  std::copy(lead.members, lead.members + kSndMaxChannels, members.index);
  members.count = std::min<int>(lead.channels, kSndMaxChannels);
  return members;
}

// Frees the engine voices of a timbre, its first voice last.
void FreeEngineVoices(const Members& members) {
  for (int c = members.count - 1; c >= 0; --c) {
    if (members.index[c] >= 0) SNDVOICEI_free(members.index[c]);
  }
}

// Frees the DSP voices a timbre acquired so far and clears their slots.
void ReleaseAcquired(const CHANPUB& lead, int upTo) {
  for (int c = 0; c < upTo; ++c) {
    const int m = lead.members[c];
    if (snddrv.slots[m].dspVoice != nullptr) AXFreeVoice(snddrv.slots[m].dspVoice);
    ClearSlot(m);
  }
}

// Works in three passes over the channels: acquire, set up, run. Acquiring all of them first means
// that running out of DSP voices leaves no channel of the timbre sounding.
int PlayOnDsp(SNDIPATCHHEADER* timbre, const uint8_t* sampleBase, int voice) {
  const SNDIPATCHHEADER& t = *timbre;
  CHANPUB& lead = VoiceAt(voice);
  const int channels = t.channels;
  const bool adpcm = t.codec == SND_CODEC_DSPADPCM;
  const uint32_t byte = AXDspByteAddress(sampleBase + t.channelOffset[0]);
  if (t.dspAddressCell != nullptr) kestrel::StoreBE32(t.dspAddressCell, byte);
  // ADPCM must begin on a whole frame and 16-bit PCM on an even byte, since the DSP addresses PCM
  // in words. Only channel 0 is checked, as the others are placed relative to it.
  if ((adpcm && byte % kDspAdpcmFrameBytes != 0) || (!adpcm && byte % 2 != 0)) return SNDERR_NORESOURCE;
  const bool looping = t.loopEnd >= 0;
  for (int c = 0; c < channels; ++c) {
    const int m = lead.members[c];
    // The member's voice number travels as the user context, and SNDDRV_callbackdropvoice uses it
    // to find the group again.
    AXVPB* dsp = AXAcquireVoice(DspPriority(lead.priority), SNDDRV_callbackdropvoice, static_cast<uint32_t>(m));
    if (dsp == nullptr) {
      ReleaseAcquired(lead, c);
      return SNDERR_NORESOURCE;
    }
    SndDspSlot& slot = snddrv.slots[m];
    slot.dspVoice = dsp;
    slot.player = -1;
    SNDDRVMIXCHANNEL& channel = sndmixchannels[dsp->index];
    channel = SndResetMixChannel(dsp, 0);
  }
  for (int c = 0; c < channels; ++c) {
    const int m = lead.members[c];
    CHANPUB& v = VoiceAt(m);
    AXVPB* dsp = snddrv.slots[m].dspVoice;
    // These calls only store targets, and they find the mixing channel through the slot filled in
    // the first pass. ApplyMixChannel then sends the values, so the order of the three matters.
    Snd::Hal::SetPan(m);
    Snd::Hal::SetVol(m);
    ApplyMixChannel(sndmixchannels[dsp->index]);
    AXSetVoiceSrcType(dsp, AX_SRC_TYPE_4TAP);
    // An effective pitch of 4096 is unity; 8192 doubles the ratio and plays an octave higher.
    AXSetVoiceSrcRatio(dsp, static_cast<float>(v.sampleRate) / kSndOutputRate *
                                static_cast<float>(lead.effectivePitch) / 4096.0f);
    AXPBADPCM coding{};
    AXPBADDR addr{};
    addr.loopFlag = looping ? 1 : 0;
    if (adpcm) {
      // ADPCM addresses count nibbles, two to a byte. The channels lie end to end, so channel 1
      // starts one channel's coded length after channel 0.
      const uint32_t start = byte * 2 + static_cast<uint32_t>(c) * (DspAdpcmBytes(t.sampleCount) * 2);
      // The parameter block holds sixteen big-endian coefficients in its first 32 bytes, and the
      // byte after them is the first frame's predictor and scale.
      for (int i = 0; i < 16; ++i) coding.coefficients[i] = static_cast<int16_t>(kestrel::LoadBE16(t.codecParams[c] + 2 * i));
      coding.predScale = t.codecParams[c][32];
      addr.format = AX_PB_FORMAT_ADPCM;
      addr.currentAddress = start;
      // The end address is inclusive, hence the last sample and not the count. A sound without a
      // loop is given the zero buffer as its loop address.
      addr.endAddress = DspAdpcmNibble(start, t.sampleCount - 1);
      addr.loopAddress = looping ? DspAdpcmNibble(start, static_cast<uint32_t>(t.loopStart)) : snddrv.zeroNibble;
      if (looping && t.loopContext[c] != nullptr && t.loopContextLength[c] >= kDspAdpcmLoopContextBytes) {
        // The context stores the two history samples first and the predictor byte at offset 4,
        // while the structure takes the predictor first. A missing or short context is not sent.
        const AXPBADPCMLOOP loop{t.loopContext[c][4], static_cast<int16_t>(kestrel::LoadBE16(t.loopContext[c])),
                                 static_cast<int16_t>(kestrel::LoadBE16(t.loopContext[c] + 2))};
        AXSetVoiceAdpcmLoop(dsp, &loop);
      }
      snddrv.slots[m].startAddress = start;
    } else {
      // PCM uses one word per sample: with 1000 samples, channel 1 starts 1000 words after channel
      // 0, and each channel ends 999 words after its own start.
      const uint32_t start = byte / 2 + static_cast<uint32_t>(c) * t.sampleCount;
      coding.gain = kPcmUnityGain;
      addr.format = AX_PB_FORMAT_PCM16;
      addr.currentAddress = start;
      addr.endAddress = start + t.sampleCount - 1;
      addr.loopAddress = looping ? start + static_cast<uint32_t>(t.loopStart) : snddrv.zeroWord;
      snddrv.slots[m].startAddress = start;
    }
    AXSetVoiceAdpcm(dsp, &coding);
    AXSetVoiceAddr(dsp, &addr);
  }
  // The voices run only once every channel is set up, so that the channels of a sound begin
  // together.
  for (int c = 0; c < channels; ++c) {
    const int m = lead.members[c];
    AXSetVoiceState(snddrv.slots[m].dspVoice, AX_PB_STATE_RUN);
    snddrv.slots[m].playing = 1;
  }
  return 0;
}

// Every member of the group gets its pan and filters, as the DSP path gives each of
// its members; the pitch call walks the members itself.
void SendMixerSettings(int voice, int timeMult, int lowPass, int highPass) {
  const CHANPUB& lead = VoiceAt(voice);
  for (int c = 0; c < lead.channels && c < kSndMaxChannels; ++c) {
    const int m = lead.members[c];
    const int channel = MixerChannel(m);
    // For a mixer voice this sets the volume too, because SetPan ends in SetVolInternal.
    Snd::Hal::SetPan(m);
    MIX_settimemult(channel, timeMult);
    // The low-pass cutoff is passed as a fraction of half the output rate, so a cutoff at that
    // half gives 1.0. The high-pass cutoff is passed unchanged.
    MIX_setlowpass(channel, static_cast<float>(lowPass) / (0.5f * kSndOutputRate));
    MIX_sethighpass(channel, highPass);
  }
  SNDPLATFORM_setpitch(voice);
}

// Initialises every channel, then sends pan, filters and pitch, and only then starts them, so that
// no channel plays with unset values.
int PlayOnMixer(SNDIPATCHHEADER* timbre, const uint8_t* sampleBase, uint32_t sampleBytes, int voice, int timeMult,
                int lowPass, int highPass) {
  const SNDIPATCHHEADER& t = *timbre;
  CHANPUB& lead = VoiceAt(voice);
  for (int c = 0; c < t.channels; ++c) {
    const int m = lead.members[c];
    // The length below is 0 when the offset lies past the data, instead of wrapping round: 1000
    // bytes with an offset of 1200 gives 1000 - min(1000, 1200) = 0.
    const uint8_t* data = sampleBase + t.channelOffset[c];
    // The bytes the decoder may read: to the end of the image (the check keeps the
    // offsets inside it).
    const int dataBytes = static_cast<int>(std::min<uint32_t>(sampleBytes - std::min(sampleBytes, t.channelOffset[c]), INT32_MAX));
    // The second position is counted from channel 0's offset, not from this channel's own.
    const uint8_t* second = sampleBase + t.channelOffset[0] + t.secondWord[c];
    MIXplayinitfn(MixerChannel(m), t.codec, SNDMIX_MODE_BANK, data, second, t.setupBlock[c], t.channels,
                  static_cast<int>(t.sampleCount), t.loopStart, t.loopEnd, t.setupLength[c], dataBytes, t.sampleHeader, c);
  }
  SendMixerSettings(voice, timeMult, lowPass, highPass);
  for (int c = 0; c < t.channels; ++c) MIXplayfn(MixerChannel(lead.members[c]));
  return 0;
}

}  // namespace

int SNDDRV_dspvoices() { return sndgs.opts.set.dspVoices; }

bool SNDDRV_isdspvoice(int voice) { return voice >= 0 && voice < SNDDRV_dspvoices(); }

void SNDPLATFORM_getvoicerange(uint16_t renderFlags, int* first, int* end) {
  // The range excludes end. With 48 DSP voices and 56 in all, DSP modes get 0 to 47 and other
  // modes 48 to 55.
  if ((renderFlags & SND_RENDER_DSP) != 0) {
    *first = 0;
    *end = SNDDRV_dspvoices();
  } else {
    *first = SNDDRV_dspvoices();
    *end = sndgs.totalVoices;
  }
}

int SNDPLATFORM_playtimbre(SNDIPATCHHEADER* timbre, const uint8_t* sampleBase, uint32_t sampleBytes, int voice,
                           int timeMult, int lowPass,
                           int highPass) {
  // The time multiplier and both filters are dropped for DSP voices; only the mixer path applies
  // them.
  if (SNDDRV_isdspvoice(voice)) return PlayOnDsp(timbre, sampleBase, voice);
  if (!snddrv.mixerRunning) return SNDERR_NORESOURCE;
  return PlayOnMixer(timbre, sampleBase, sampleBytes, voice, timeMult, lowPass, highPass);
}

int SNDPLATFORM_packetplay(int player, int voice, int timeMult, int lowPass, int highPass,
                           const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attributes) {
  if (SNDDRV_isdspvoice(voice) || !snddrv.mixerRunning) return SNDERR_PLATFORM;
  (void)player;  // the packet nodes find their player through the group's master voice
  const CHANPUB& lead = VoiceAt(voice);
  for (int c = 0; c < format->channels; ++c) {
    // No data pointers, sample count or loop are given at this point, unlike for a timbre, because
    // packet mode does not play from a sample bank.
    MIXplayinitfn(MixerChannel(lead.members[c]), format->codec, SNDMIX_MODE_PACKET, nullptr, nullptr,
                  attributes->setupBlock[c], format->channels, 0, -1, -1,
                  static_cast<int>(attributes->setupLength[c]), 0, attributes->sampleHeader, c);
  }
  SendMixerSettings(voice, timeMult, lowPass, highPass);
  for (int c = 0; c < format->channels; ++c) MIXplayfn(MixerChannel(lead.members[c]));
  return 0;
}

// Stops the whole group whichever member is named. A DSP member without a hardware voice sets the
// error result, but the remaining members are still stopped and the engine voices freed.
int SNDPLATFORM_stop(int voice) {
  const Members members = MembersOf(voice);
  int result = 0;
  for (int c = 0; c < members.count; ++c) {
    const int m = members.index[c];
    if (m < 0) continue;
    if (SNDDRV_isdspvoice(m)) {
      SndDspSlot& slot = snddrv.slots[m];
      if (slot.dspVoice == nullptr) {
        result = SNDERR_HANDLE;
      } else {
        AXSetVoiceState(slot.dspVoice, AX_PB_STATE_STOP);
        if (slot.playing != 0) AXFreeVoice(slot.dspVoice);
        ClearSlot(m);
      }
    } else {
      MIXstopfn(MixerChannel(m));
    }
  }
  FreeEngineVoices(members);
  return result;
}

// Rate and pitch are read from the voice passed in and applied to its members, so callers pass the
// group's lead.
int SNDPLATFORM_setpitch(int voice) {
  const CHANPUB& lead = VoiceAt(voice);
  const float rate = static_cast<float>(lead.sampleRate);
  for (int c = 0; c < lead.channels && c < kSndMaxChannels; ++c) {
    const int m = lead.members[c];
    if (SNDDRV_isdspvoice(m)) {
      AXVPB* dsp = snddrv.slots[m].dspVoice;
      if (dsp == nullptr) return SNDERR_HANDLE;
      AXSetVoiceSrcRatio(dsp, rate / kSndOutputRate * static_cast<float>(lead.effectivePitch) / 4096.0f);
    } else {
      // The mixer takes a fixed-point ratio in which 0x10000 is unity. At the output rate base is
      // 0x8000, and pitch 4096 gives 4096 x 0x8000 >> 11 = 0x10000. The product is formed in 64
      // bits because it can exceed 32.
      const uint64_t base = static_cast<uint64_t>(lead.sampleRate) * 0x8000 / kSndOutputRate;
      MIXsetpitchfn(MixerChannel(m), static_cast<uint32_t>((lead.effectivePitch * base) >> 11));
    }
  }
  return 0;
}

// This and the two filter calls below change just the one voice, not its group, and refuse DSP
// voices.
int SNDPLATFORM_timemult(int voice) {
  if (SNDDRV_isdspvoice(voice)) return SNDERR_PLATFORM;
  MIX_settimemult(MixerChannel(voice), VoiceAt(voice).timeMult);
  return 0;
}

int SNDPLATFORM_lowpass(int voice, int cutoff) {
  if (SNDDRV_isdspvoice(voice)) return SNDERR_PLATFORM;
  MIX_setlowpass(MixerChannel(voice), static_cast<float>(cutoff) / (0.5f * kSndOutputRate));
  return 0;
}

int SNDPLATFORM_highpass(int voice, int cutoff) {
  if (SNDDRV_isdspvoice(voice)) return SNDERR_PLATFORM;
  MIX_sethighpass(MixerChannel(voice), cutoff);
  return 0;
}

int SNDPLATFORM_setfxlevel(int voice, int bus) {
  const CHANPUB& v = VoiceAt(voice);
  if (SNDDRV_isdspvoice(voice)) {
    // DSP voices have a single effects send, the auxiliary A bus, which serves as bus 0.
    if (bus != 0) return SNDERR_PLATFORM;
    SNDDRVMIXCHANNEL* channel = MixChannelOf(voice);
    if (channel == nullptr) return SNDERR_HANDLE;
    // The send follows the voice's gain, so SetVolInternal calls this again after each volume
    // change. The new value reaches the DSP at the next tick.
    channel->auxTarget = v.lowFrequency != 0 ? 0 : ToVolume(kMixGainScale * v.gain * v.fxSends[0], kMixGainScale);
    channel->flags |= SNDDRVMIX_MIX_PENDING;
    return 0;
  }
  if (bus < 0 || bus >= Snd::gMaxFxBuses) return SNDERR_PLATFORM;
  SNDMIX_setwetgain(MixerChannel(voice), bus, v.gain * v.fxSends[bus]);
  return 0;
}

int SNDPLATFORM_getcurframe(int voice) {
  if (!SNDDRV_isdspvoice(voice)) {
    const int frame = MIX_getframe(MixerChannel(voice));
    return frame < 0 ? SNDERR_NOTIME : frame;
  }
  const SndDspSlot& slot = snddrv.slots[voice];
  if (slot.dspVoice == nullptr || slot.startAddress == kSndIdleAddress) return SNDERR_NOTIME;
  // The three fields are read together under the interrupt lock, so the position and its limits
  // belong to the same moment.
  const bool enabled = OSDisableInterrupts();
  const uint32_t current = slot.dspVoice->pb.addr.currentAddress;
  const uint16_t format = slot.dspVoice->pb.addr.format;
  const uint32_t end = slot.dspVoice->pb.addr.endAddress;
  OSRestoreInterrupts(enabled);
  const uint32_t start = slot.startAddress;
  // A position outside the sample is reported as the full sample count.
  if (current < start || current > end) return static_cast<int>(VoiceAt(voice).sampleCount);
  // ADPCM offsets are in nibbles that include each frame's header, so they need converting; a PCM
  // offset is already a sample number.
  return static_cast<int>(format == AX_PB_FORMAT_ADPCM ? DspAdpcmSampleAt(current - start) : current - start);
}

int SNDPLATFORM_filteradd(int voice, const SNDFILTERDEF* definition) {
  if (SNDDRV_isdspvoice(voice)) return SNDERR_NOTIME;
  MIX_filteradd(MixerChannel(voice), SNDDRV_getsamplechan(MixerChannel(voice)), definition);
  return 0;
}

int SNDPLATFORM_filterremove(int voice, int filterKey) {
  if (SNDDRV_isdspvoice(voice)) return SNDERR_NOTIME;
  MIX_filterremove(MixerChannel(voice), filterKey);
  return 0;
}

namespace Snd::Hal {

void SetVol(int voice) { SetVolInternal(voice); }

void SetVolInternal(int voice) {
  const CHANPUB& v = VoiceAt(voice);
  if (SNDDRV_isdspvoice(voice)) {
    SNDDRVMIXCHANNEL* channel = MixChannelOf(voice);
    if (channel == nullptr) return;
    // Gain 0.5 at dry level 127 gives 0.5 x 127 x 258 = 16383. The result is only a target, sent
    // later with the pending flag.
    channel->inputTarget = ToVolume(v.gain * static_cast<float>(v.dryLevel) * kInputVolumeScale, AX_VOLUME_UNITY);
    channel->flags |= SNDDRVMIX_INPUT_PENDING;
    SNDPLATFORM_setfxlevel(voice, 0);
    return;
  }
  const int channel = MixerChannel(voice);
  const int outputs = std::max(snddrv.outputChannels, 2);
  // These are the gains SetPan last stored for the voice, so a voice must have been panned before
  // its volume means anything.
  const float* speakers = snddrv.mixerSpeakerGains[voice];
  for (int ch = 0; ch < outputs && ch < kSndMaxChannels; ++ch) {
    SNDMIX_setdrygain(channel, ch, v.gain * static_cast<float>(v.dryLevel) / 127.0f * speakers[ch]);
  }
  for (int bus = 0; bus < Snd::gMaxFxBuses; ++bus) SNDMIX_setwetgain(channel, bus, v.gain * v.fxSends[bus]);
}

void SetPan(int voice) {
  const CHANPUB& v = VoiceAt(voice);
  const bool mixer = !SNDDRV_isdspvoice(voice);
  float gains[kSndMaxChannels];
  SpeakerGains(v, mixer, gains);
  if (mixer) {
    std::copy(gains, gains + kSndMaxChannels, snddrv.mixerSpeakerGains[voice]);
    // The mixer takes one gain per output that combines volume and pan, so a new pan means working
    // out the volume again. The DSP keeps the two apart and needs only new speaker targets.
    SetVolInternal(voice);
    return;
  }
  std::copy(gains, gains + kSndMaxChannels, snddrv.slots[voice].speakerGains);
  SNDDRVMIXCHANNEL* channel = MixChannelOf(voice);
  if (channel == nullptr) return;
  for (int s = 0; s < 4; ++s) channel->speakerTarget[s] = ToVolume(gains[s] * kMixGainScale, kMixGainScale);
  channel->flags |= SNDDRVMIX_MIX_PENDING;
}

void SetDry(int voice) { SetVolInternal(voice); }

}  // namespace Snd::Hal

int SNDDRV_getmastervoice(int mixerChannel) {
  const int voice = mixerChannel + SNDDRV_dspvoices();
  const CHANPUB* v = SNDVOICEI_voice(voice);
  if (v == nullptr) return -1;
  return v->master >= 0 ? v->master : voice;
}

int SNDDRV_getsamplechan(int mixerChannel) {
  const int voice = mixerChannel + SNDDRV_dspvoices();
  const CHANPUB* master = SNDVOICEI_voice(SNDDRV_getmastervoice(mixerChannel));
  if (master == nullptr) return 0;
  // Finds the voice's place in its group; a voice that is not listed counts as channel 0.
  for (int c = 0; c < kSndMaxChannels; ++c) {
    if (master->members[c] == voice) return c;
  }
  return 0;
}

// Ends a timbre whose DSP voice has stopped: hardware voices go back first, then the slots are
// cleared, and the engine voices are freed last from the copied list.
void SNDDRV_freeaxvoice(int voice) {
  const Members members = MembersOf(voice);
  for (int c = 0; c < members.count; ++c) {
    const int m = members.index[c];
    if (!SNDDRV_isdspvoice(m)) continue;
    if (snddrv.slots[m].dspVoice != nullptr) AXFreeVoice(snddrv.slots[m].dspVoice);
    ClearSlot(m);
    snddrv.slots[m].playing = 0;
  }
  FreeEngineVoices(members);
}

void SNDDRV_callbackdropvoice(AXVPB* dropped) {
  const auto voice = static_cast<int>(dropped->userContext);
  // The engine voice may already be gone, in which case there is no group to end.
  if (SNDVOICEI_voice(voice) == nullptr) return;
  const Members members = MembersOf(voice);
  for (int c = 0; c < members.count; ++c) {
    const int m = members.index[c];
    if (!SNDDRV_isdspvoice(m)) continue;
    AXVPB* dsp = snddrv.slots[m].dspVoice;
    // The dropped voice is the DSP library's again at once; the others go next tick.
    if (dsp != nullptr && dsp != dropped && snddrv.pendingFree < AX_MAX_VOICES) {
      // Stopping now silences the other channels along with the dropped one, although they are
      // freed later. The slot is cleared just below, so the queue alone remembers the voice until
      // SNDDRV_freenextframe.
      AXSetVoiceState(dsp, AX_PB_STATE_STOP);
      snddrv.freeNextFrame[snddrv.pendingFree++] = dsp;
    }
    ClearSlot(m);
  }
  FreeEngineVoices(members);
}

// Given to the mixer by StartMixer as its callback for freeing a voice; it turns the channel back
// into an engine voice number.
void SNDDRV_mixvoicefree(int mixerChannel) { SNDVOICEI_free(mixerChannel + SNDDRV_dspvoices()); }

void SNDDRV_freenextframe() {
  for (int i = 0; i < snddrv.pendingFree; ++i) AXFreeVoice(snddrv.freeNextFrame[i]);
  snddrv.pendingFree = 0;
}

// Holds the interrupt lock throughout, so that an audio frame cannot fall between a channel's
// volume and its mix.
void SNDDRV_DSPMixerUpdate() {
  const bool enabled = OSDisableInterrupts();
  for (SNDDRVMIXCHANNEL& channel : sndmixchannels) {
    if (channel.voice == nullptr) continue;
    if ((channel.flags & (SNDDRVMIX_INPUT_PENDING | SNDDRVMIX_MIX_PENDING)) == 0) continue;
    // This comparison has to come before the copies below, which make current and target equal. A
    // pending channel whose values did not change is sent again without a ramp.
    const bool changed = channel.inputVolume != channel.inputTarget || channel.auxA != channel.auxTarget ||
                         !std::equal(channel.speaker, channel.speaker + 4, channel.speakerTarget);
    uint32_t control = changed ? uint32_t{AX_MIXER_CTRL_RAMP} : 0u;
    if (snddrv.outputChannels == 4) control |= AX_MIXER_CTRL_SURROUND;
    AXSetVoiceMixerCtrl(channel.voice, control);
    channel.inputVolume = channel.inputTarget;
    channel.auxA = channel.auxTarget;
    std::copy(channel.speakerTarget, channel.speakerTarget + 4, channel.speaker);
    const AXPBVE ve{channel.inputVolume};
    AXSetVoiceVe(channel.voice, &ve);
    const AXPBMIX mix = MixOf(channel, false);
    AXSetVoiceMix(channel.voice, &mix);
    channel.flags &= ~(SNDDRVMIX_INPUT_PENDING | SNDDRVMIX_MIX_PENDING);
  }
  OSRestoreInterrupts(enabled);
}
