// Starting a patch: its timbres are parsed one by one and every timbre whose velocity
// and key ranges match starts on voices of the first render mode that has room;
// several groups started by one play are tied together by a patch key.

#include <algorithm>

#include "platform/arena/ByteSwap.h"
#include "sound/SndDriver.h"
#include "sound/SndSpeakers.h"
#include "sound/SndUtil.h"
#include "sound/SndVoicePrivate.h"

namespace {

constexpr int kForever = 2147483647;

// The rolling byte patch keys are drawn from (under the engine lock).
uint8_t g_patchKey = 0;

bool KeyInUse(uint8_t key) {
  for (int i = 0; i < sndgs.totalVoices; ++i) {
    // Held voices count as well, so a key is not given out again while a finished lead still keeps
    // its group's handle alive.
    if (sndgs.voices[i].state != SNDVOICE_FREE && sndgs.voices[i].patchKey == key) return true;
  }
  return false;
}

uint8_t FreshPatchKey() {
  for (int tries = 0; tries < 256; ++tries) {
    ++g_patchKey;
    // 256 steps take the byte through each of its values once. 0 is passed over because it marks a
    // voice that belongs to no layered group.
    if (g_patchKey != 0 && !KeyInUse(g_patchKey)) return g_patchKey;
  }
  return 0;  // every key in use: the group goes without one
}

int32_t SegmentLevel(const uint8_t* envelope, int segment) {
  // A segment takes 8 bytes, both values big-endian: its ticks first, then the level it moves to.
  return static_cast<int32_t>(kestrel::LoadBE32(envelope + segment * 8 + 4));
}

// Sets the envelope of a voice to the start of its first segment.
void StartEnvelope(CHANPUB& voice, const SNDIPATCHHEADER& timbre) {
  voice.envelope = timbre.envelope;
  voice.envelopeSegmentCount = timbre.envelopeSegments;
  voice.envelopeSegmentIndex = 0;
  // Levels carry 16 fraction bits, so that slow segments can move by less than one step per tick.
  voice.envelopeLevel = std::clamp(timbre.envelopeStartLevel, 0, 127) << 16;
  voice.envelopeTicks = SNDVOICEI_segmentticks(timbre.envelope, 0);
  const int64_t target = static_cast<int64_t>(std::clamp(SegmentLevel(timbre.envelope, 0), 0, 127)) << 16;
  // The divisor is at least 1, as SNDVOICEI_segmentticks turns 0 into 1. Going from 0 to 127 in
  // 100 ticks gives 8323072 / 100 = 83230 per tick.
  voice.envelopeSlope = static_cast<int32_t>((target - voice.envelopeLevel) / voice.envelopeTicks);
}

uint8_t ModulationStart(int length, int random) {
  if (length <= 0 || random == 0) return 0;
  return static_cast<uint8_t>(iSNDrandom() % static_cast<uint32_t>(length));
}

}  // namespace

// Flags of a kind or place that the timbre leaves empty put no limit on the mode. The accepted
// flags are those shared by both, or the mode's own where the timbre names none.
bool SNDI_validrendermode(uint16_t timbreFlags, int* cursor, uint16_t* accepted) {
  const SNDSYSSET& set = sndgs.opts.set;
  const int modes = std::min<int>(set.renderModeCount, kSndMaxRenderModes);
  while (*cursor < modes) {
    // The cursor moves on before the mode is tested, so the caller's next call goes on with the
    // following mode after a failed start.
    const uint16_t mode = set.renderModeFlags[(*cursor)++];
    const uint16_t kinds = timbreFlags & SND_RENDER_KINDS;
    const uint16_t places = timbreFlags & SND_RENDER_PLACES;
    const bool kindFits = kinds == 0 || (kinds & mode) != 0;
    const bool placeFits = places == 0 || (places & mode) != 0;
    if (!kindFits || !placeFits) continue;
    const uint16_t sharedKinds = kinds == 0 ? (mode & SND_RENDER_KINDS) : (kinds & mode);
    const uint16_t sharedPlaces = places == 0 ? (mode & SND_RENDER_PLACES) : (places & mode);
    *accepted = static_cast<uint16_t>(sharedKinds | sharedPlaces);
    return true;
  }
  return false;
}

// Tries one render mode after another until voices can be had and the driver takes the timbre. The
// result is the new handle, or SNDERR_NORESOURCE when the modes run out.
int SNDBANKI_playtimbre(int bank, int patchIndex, const SndSampleImage& samples, const SNDPLAYOPTS* options,
                        SNDIPATCHHEADER* timbre, int key, int velocity, int randomPitch) {
  const SNDIPATCHHEADER& t = *timbre;
  const int channels = t.channels;
  int cursor = 0;
  uint16_t accepted = 0;
  while (SNDI_validrendermode(t.renderFlags, &cursor, &accepted)) {
    int first = 0;
    int end = 0;
    SNDPLATFORM_getvoicerange(accepted, &first, &end);
    int handle = 0;
    // A channel count outside 1 to 6 is refused here, so the loops and table lookups below run
    // only with a count in that range.
    const int v = SNDVOICEI_alloc(channels, t.priority, &handle, first, end);
    if (v < 0) continue;
    CHANPUB& lead = sndgs.voices[v];

    // Timbre values come from data: worked out wide, then brought into range.
    const int pan = static_cast<int>(std::clamp<int64_t>(int64_t{t.pan} + randrange(t.panSpread), 0, 127));
    const uint16_t panAzimuth = SNDI_pantoazimuth(pan);
    // The offset is in cents: key 72 on a root of 60 with a detune of 5 gives 1205 before the
    // random parts.
    const int64_t pitchOffset = int64_t{t.detune} + (int64_t{key} - t.rootKey) * 100 + randomPitch + randrange(t.detuneSpread);
    // Velocity scales the clamped volume in whole numbers: 100 at velocity 64 gives 6400 / 127 =
    // 50.
    const int volume = static_cast<int>(std::clamp<int64_t>(int64_t{t.volume} + randrange(t.volumeSpread), 0, 127)) *
                       std::clamp(velocity, 0, 127) / 127;
    const uint8_t volModStart = ModulationStart(t.volModLength, t.volModRandom);
    const uint8_t pitchModStart = ModulationStart(t.pitchModLength, t.pitchModRandom);
    const int target = Snd::gSpeakers.foldDownTarget;

    for (int c = 0; c < channels; ++c) {
      CHANPUB& voice = sndgs.voices[lead.members[c]];
      voice.patchIndex = static_cast<int16_t>(patchIndex);
      voice.bankHandle = static_cast<int16_t>(bank);
      voice.loopEnd = t.loopEnd;
      voice.sampleCount = t.sampleCount;
      voice.sampleRate = t.sampleRate;
      voice.codec = t.codec;
      voice.channels = static_cast<uint8_t>(channels);
      voice.renderFlags = accepted;
      voice.panAzimuth = panAzimuth;
      voice.pitchOffset = static_cast<int16_t>(std::clamp<int64_t>(pitchOffset, -32768, 32767));
      voice.bendCurve = t.bendCurve;
      voice.bendRange = static_cast<int16_t>(std::clamp<int64_t>(int64_t{t.bendSemitones} * 100, -32768, 32767));
      voice.bend = static_cast<int8_t>(options->pitchBend & 0x7F);
      voice.volume = static_cast<uint8_t>(volume);
      voice.dryLevel = options->dryLevel;
      voice.level = static_cast<float>(options->volume) / 127.0f;
      voice.volumeCurve = t.volumeCurve;
      // The voice may have been fading in its last play, and a step left over would go on changing
      // the level.
      voice.fadeStep = 0.0f;
      voice.fadeTarget = 0.0f;
      StartEnvelope(voice, t);
      voice.pitchModTable = t.pitchModLength > 0 ? t.pitchModTable : nullptr;
      // The length is kept in a byte, so longer tables are used only up to entry 254.
      voice.pitchModLength = static_cast<uint8_t>(std::min(t.pitchModLength, 255));
      voice.pitchModDepth = t.pitchModDepth;
      voice.pitchModPosition = pitchModStart;
      voice.volModTable = t.volModLength > 0 ? t.volModTable : nullptr;
      voice.volModLength = static_cast<uint8_t>(std::min(t.volModLength, 255));
      voice.volModPosition = volModStart;
      voice.timeMult = options->timeMult;
      voice.pitchMult = options->pitchMult;
      // 0 makes iSNDcalcpitch work out the ratio from the cents; a value left from the voice's
      // last play would be used as it is.
      voice.linearPitch = 0;
      voice.voiceByte = t.voiceByte;
      // Stored as the distance from the usual direction of this channel, so 0 means the timbre
      // asks for nothing special.
      voice.channelAzimuthOffset =
          static_cast<int16_t>(t.channelAzimuth[c] - SNDI_defaultazimuth(channels, c));
      voice.lowFrequency = channels == 6 && c == 5 ? 1 : 0;
      if (channels == 1) {
        voice.azimuth = static_cast<uint16_t>(panAzimuth + options->azimuth + voice.channelAzimuthOffset);
        voice.secondAngle = std::clamp<int16_t>(options->secondAngle, -16384, 16383);
      } else {
        // A multichannel sound ignores pan and the caller's azimuth: each channel takes its
        // direction from the table for the speaker target, widened from 8 to 16 bits.
        voice.azimuth = static_cast<uint16_t>((Snd::gAzimuthFoldDownLut[target][channels - 1][c] << 8) +
                                              voice.channelAzimuthOffset);
        voice.secondAngle = 0;
      }
      voice.fxLevel = options->fxLevel;
      for (int b = 0; b < Snd::gMaxFxBuses; ++b) voice.fxSends[b] = static_cast<float>(options->fxLevel) / 127.0f;
      iSNDcalcpitch(&voice);
      // The gain comes last because it reads the volume, level, envelope, modulation and curve set
      // above.
      voice.gain = iSNDcalcvol(&voice);
    }
    if (SNDPLATFORM_playtimbre(timbre, samples.base, samples.size, v, options->timeMult, options->lowPass, options->highPass) == 0) {
      return handle;
    }
    // The driver refused the timbre, so the voices go back before the next mode is tried. They
    // carry no patch key yet, so SNDVOICEI_free frees each one outright.
    for (int c = channels - 1; c >= 0; --c) SNDVOICEI_free(lead.members[c]);
  }
  return SNDERR_NORESOURCE;
}

// Either every matching timbre starts or the patch fails as a whole. With no match at all the
// result stays SNDERR_NORESOURCE.
int SNDBANKI_playpatch(const uint8_t* patch, const SndBytes& tags, const SndSampleImage& samples, int bank,
                       int patchIndex, SNDPLAYOPTS* options) {
  if (patch == nullptr || !tags.Holds(patch, 4)) return SNDERR_HANDLE;
  const int key = options->key;
  const int velocity = options->velocity;
  const uint8_t patchKey = FreshPatchKey();
  int started[64];
  int startedCount = 0;
  int result = SNDERR_NORESOURCE;
  int randomPitch = 0;
  SNDIPATCHHEADER timbre;
  const uint8_t* position = patch + 4;
  bool first = true;
  bool more = true;
  while (more) {
    // When the parser reports that no more follow, the timbre it has just filled in is still tried
    // below.
    more = SNDI_parsetimbre(&position, tags, &timbre) != 0;
    // Only the first timbre's random pitch is drawn, and the one value goes to all layers, so they
    // shift together and stay in tune with each other.
    if (first && timbre.randomPitch != 0) randomPitch = randrange(timbre.randomPitch);
    first = false;
    if (velocity < timbre.velocityLow || velocity > timbre.velocityHigh || key < timbre.keyLow ||
        key > timbre.keyHigh) {
      continue;
    }
    result = SNDBANKI_playtimbre(bank, patchIndex, samples, options, &timbre, key, velocity, randomPitch);
    if (result < 0) {
      // Layers already sounding are stopped one by one through their own handles, since no patch
      // key ties them yet.
      for (int i = 0; i < startedCount; ++i) SNDstop(started[i]);
      return result;
    }
    if (startedCount < 64) started[startedCount++] = result;
  }
  // Tie the groups still playing together; the last one leads.
  int live[64];
  int liveCount = 0;
  for (int i = 0; i < startedCount; ++i) {
    // A later timbre may have stolen the voices of an earlier one, so each handle is checked again
    // before its low byte is used as an index.
    if (SNDover(started[i]) == 0) live[liveCount++] = started[i] & 0xFF;
  }
  if (liveCount == 1) {
    // A single group needs no key: the iterator then yields it alone and SNDVOICEI_free skips the
    // count of layers.
    sndgs.voices[live[0]].patchKey = 0;
    sndgs.voices[live[0]].lead = 0;
  } else if (liveCount > 1) {
    for (int i = 0; i < liveCount; ++i) {
      sndgs.voices[live[i]].patchKey = patchKey;
      // The last group's handle is the one returned to the caller. As lead it is held when it ends
      // early, so that handle keeps reaching the other layers.
      sndgs.voices[live[i]].lead = i == liveCount - 1 ? 1 : 0;
    }
  }
  return result;
}

int32_t SNDVOICEI_segmentticks(const uint8_t* envelope, int segment) {
  const int32_t ticks = static_cast<int32_t>(kestrel::LoadBE32(envelope + segment * 8));
  // With so many ticks the slope divides down to 0, so the envelope stays at the level it has
  // instead of moving to the segment's own.
  if (ticks < 0) return kForever;
  return ticks == 0 ? 1 : ticks;  // a segment of no ticks ends on the next tick
}
