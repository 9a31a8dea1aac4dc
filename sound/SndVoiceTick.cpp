// The voices' 100 Hz tick (modulation, fades, envelopes) and the volume and pitch
// they are sent with.

#include <algorithm>

#include "platform/arena/ByteSwap.h"
#include "sound/SndDriver.h"
#include "sound/SndUtil.h"
#include "sound/SndVoicePrivate.h"

// 256 (2^(i/256) - 1), rounded: the fraction of an octave step in 1/256 octaves.
const uint8_t sndcents[256] = {
    0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 8, 9, 10, 11,
    11, 12, 13, 14, 14, 15, 16, 16, 17, 18, 19, 19, 20, 21, 22, 22,
    23, 24, 25, 25, 26, 27, 28, 29, 29, 30, 31, 32, 32, 33, 34, 35,
    36, 36, 37, 38, 39, 40, 40, 41, 42, 43, 44, 44, 45, 46, 47, 48,
    48, 49, 50, 51, 52, 53, 53, 54, 55, 56, 57, 58, 58, 59, 60, 61,
    62, 63, 64, 65, 65, 66, 67, 68, 69, 70, 71, 72, 72, 73, 74, 75,
    76, 77, 78, 79, 80, 81, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,
    91, 92, 93, 94, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
    106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
    122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 135, 136, 137, 138,
    139, 140, 141, 142, 143, 144, 145, 146, 147, 149, 150, 151, 152, 153, 154, 155,
    156, 157, 159, 160, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173,
    175, 176, 177, 178, 179, 180, 182, 183, 184, 185, 186, 188, 189, 190, 191, 192,
    194, 195, 196, 197, 198, 200, 201, 202, 203, 205, 206, 207, 208, 210, 211, 212,
    214, 215, 216, 217, 219, 220, 221, 222, 224, 225, 226, 228, 229, 230, 232, 233,
    234, 236, 237, 238, 240, 241, 242, 244, 245, 246, 248, 249, 250, 252, 253, 255,
};

namespace {

// Stops the group of a voice through its first voice's handle.
void StopGroupOf(const CHANPUB& voice, int index) {
  // Only a first voice carries a handle, so another channel goes through its master. SNDstop then
  // ends all layers of the play.
  const int first = voice.master >= 0 ? voice.master : index;
  const CHANPUB* lead = SNDVOICEI_voice(first);
  if (lead != nullptr && lead->handle >= 0) SNDstop(lead->handle);
}

// The next envelope segment, or false past the last.
bool NextSegment(CHANPUB& voice) {
  ++voice.envelopeSegmentIndex;
  if (voice.envelopeSegmentIndex >= voice.envelopeSegmentCount) return false;
  const uint8_t* segment = voice.envelope + voice.envelopeSegmentIndex * 8;
  const int32_t ticks = SNDVOICEI_segmentticks(voice.envelope, voice.envelopeSegmentIndex);
  const int64_t target = static_cast<int64_t>(std::clamp<int32_t>(static_cast<int32_t>(kestrel::LoadBE32(segment + 4)), 0, 127)) << 16;
  voice.envelopeTicks = ticks;
  // The slope starts from the level actually reached, not from the last target, so what the
  // division cuts off does not add up over the segments. From 64 to 0 in 50 ticks is -4194304 / 50
  // = -83886 per tick.
  voice.envelopeSlope = static_cast<int32_t>((target - voice.envelopeLevel) / ticks);
  return true;
}

void SendPitch(int index) { SNDPLATFORM_setpitch(index); }

}  // namespace

// Each playing voice goes through modulation, fade and envelope in that order, and its gain is
// computed and sent at most once, at the end. Held voices are left alone.
void SNDVOICEI_tick() {
  for (int i = 0; i < sndgs.totalVoices; ++i) {
    CHANPUB& voice = sndgs.voices[i];
    if (voice.state != SNDVOICE_PLAYING) continue;
    bool volumeChanged = false;
    // Pitch is sent per group through the first voice, so the other channels are skipped here,
    // while volume modulation below runs on each channel.
    if (voice.master < 0 && voice.pitchModTable != nullptr && voice.pitchModLength > 0) {
      voice.pitchModPosition = static_cast<uint8_t>((voice.pitchModPosition + 1) % voice.pitchModLength);
      // Without this reset iSNDcalcpitch would keep the old ratio and the new table position would
      // have no effect.
      voice.linearPitch = 0;
      iSNDcalcpitch(&voice);
      SendPitch(i);
    }
    if (voice.volModTable != nullptr && voice.volModLength > 0) {
      voice.volModPosition = static_cast<uint8_t>((voice.volModPosition + 1) % voice.volModLength);
      volumeChanged = true;
    }
    if (voice.fadeStep != 0.0f) {
      voice.level += voice.fadeStep;
      // The test depends on the direction of the fade. A step that passes the target is brought
      // back to it exactly, and the fade ends.
      if ((voice.fadeStep < 0.0f && voice.level <= voice.fadeTarget) ||
          (voice.fadeStep > 0.0f && voice.level >= voice.fadeTarget)) {
        voice.level = voice.fadeTarget;
        voice.fadeStep = 0.0f;
      }
      volumeChanged = true;
      // A fade to a target below zero is a fade-out that ends the play, while one to exactly 0
      // leaves it running in silence.
      if (voice.level < 0.0f) {
        StopGroupOf(voice, i);
        continue;
      }
    }
    voice.envelopeTicks -= 1;
    voice.envelopeLevel += voice.envelopeSlope;
    if (voice.envelopeSlope != 0) volumeChanged = true;
    // The slope was added before this test, so a segment of 3 ticks gets three steps before the
    // next begins. Running out of segments ends the whole play.
    if (voice.envelopeTicks <= 0 && !NextSegment(voice)) {
      StopGroupOf(voice, i);
      continue;
    }
    if (volumeChanged) {
      voice.gain = iSNDcalcvol(&voice);
      Snd::Hal::SetVol(i);
    }
  }
}

float iSNDcalcvol(const CHANPUB* voice) {
  // 16129 is 127 * 127, which brings volume and envelope to the range 0 to 1: volume 127 and
  // envelope 64 at level 1.0 give 0.504.
  float gain = static_cast<float>(voice->volume) * static_cast<float>(voice->envelopeLevel >> 16) * voice->level /
               16129.0f;
  if (voice->volModTable != nullptr && voice->volModLength > 0) {
    gain = gain * static_cast<float>(voice->volModTable[voice->volModPosition]) / 127.0f;
  }
  // The curve is applied after the modulation and so shapes the modulated gain; the master volume
  // is multiplied in afterwards and bypasses it.
  if (voice->volumeCurve != nullptr) {
    const int index = std::clamp(SNDI_ftoiround(gain * 127.0f), 0, 127);
    gain = static_cast<float>(voice->volumeCurve[index]) / 127.0f;
  }
  return std::max(gain, 0.0f) * Snd::gMasterVol;
}

void iSNDcalcpitch(CHANPUB* voice) {
  // 0 means that the ratio has yet to be worked out, which is why the result below is clamped to
  // at least 1.
  if (voice->linearPitch == 0) {
    int cents = voice->pitchOffset;
    if (voice->bendRange != 0) {
      const int bend = std::clamp<int>(voice->bend, 0, 127);
      const int b = voice->bendCurve != nullptr ? voice->bendCurve[bend] : bend;
      // 64 is the centre. With a range of 200 cents, bend 0 gives -200 and bend 127 gives (63 *
      // 200) >> 6 = 196.
      cents += ((b - 64) * voice->bendRange) >> 6;
    }
    if (voice->pitchModTable != nullptr && voice->pitchModLength > 0) {
      cents += ((voice->pitchModTable[voice->pitchModPosition] - 64) * voice->pitchModDepth) >> 6;
    }
    voice->linearPitch = static_cast<uint16_t>(std::clamp<uint32_t>(iSNDdetunetolinear(cents), 1, 0xFFFF));
  }
  const uint32_t effective = (static_cast<uint32_t>(voice->linearPitch) * voice->pitchMult) >> 12;
  voice->effectivePitch = static_cast<uint16_t>(std::min<uint32_t>(effective, 0xFFFF));
}

uint32_t iSNDdetunetolinear(int cents) {
  // Beyond 40 octaves either way the ratio is out of any voice's range.
  cents = std::clamp(cents, -48000, 48000);
  uint64_t m = 0x1000;
  while (cents >= 1200) {
    m <<= 1;
    cents -= 1200;
  }
  while (cents <= -1200) {
    m >>= 1;
    cents += 1200;
  }
  // 0x369D / 65536 is about 256 / 1200, turning the cents left over into 1/256 octaves. For 1900
  // cents, m is 0x2000 and 700 remain: i is 149, the table gives 127, and 8192 * 383 >> 8 = 12256,
  // close to 2.99 times 4096.
  const int i = std::max((cents * 0x369D) >> 16, -255);
  // A negative step is read from the octave below, hence the shift by 9: -100 cents give i = -22,
  // entry 234 is 226, and 4096 * 482 >> 9 = 3856.
  const uint64_t ratio = i >= 0 ? m * (256u + sndcents[i]) >> 8 : m * (256u + sndcents[256 + i]) >> 9;
  return static_cast<uint32_t>(std::min<uint64_t>(ratio, 0xFFFFFFFFu));
}
