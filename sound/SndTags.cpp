/*
 * Turns the tagged byte streams that describe sounds into the records the engine plays from.
 * SNDI_gettag steps through a stream one tag at a time without reading past its end; the parsers
 * collect the tags in a TagTable and then fill their output from it, with a default for each
 * scalar tag that is absent. SNDI_parsetimbre reads one timbre per call and moves the caller's
 * position on, while SNDI_patchtohdr describes the sample of a whole patch and hands generic
 * patches to SNDI_patchtohdrgen. Much of the output points into the patch bytes, so these must
 * outlive it; the setup blocks of a sample description are copies.
 */
#include "sound/SndTags.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/arena/ConsoleArena.h"
#include "sound/SndMemory.h"
#include "sound/SndSpeakers.h"
#include "sound/SndUtil.h"

// One segment of eight bytes, used when a timbre has no envelope tag or its target does not fit
// the image.
const uint8_t kSndBuiltInEnvelope[8] = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 127};

namespace {

// Per-channel tags, channel 0 to 5.
constexpr uint8_t kAzimuthTags[kSndMaxChannels] = {0x9C, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7};

// The data of this tag is a cell in the image that holds a DSP address, big-endian.
constexpr uint8_t kDspCellTag = 0x8A;
constexpr uint8_t kUserDataTag = 0x14;
constexpr int kMaxUserData = 4;

// The tags of one timbre (or of a whole patch): value, data and length of each.
struct TagTable {
  // Entries start zeroed, so data and length read as null and 0 for an absent tag even without a
  // look at seen.
  bool seen[256] = {};
  int32_t value[256] = {};
  const uint8_t* data[256] = {};
  uint32_t length[256] = {};
  int userDataCount = 0;
  const uint8_t* userData[kMaxUserData] = {};
  uint32_t userDataLength[kMaxUserData] = {};

  // The fallback applies to an absent tag only; a tag present with value 0 gives 0.
  int32_t Value(uint8_t tag, int32_t fallback) const { return seen[tag] ? value[tag] : fallback; }
  // A repeated tag overwrites the earlier one, so the last stands. User data is the exception: up
  // to four blocks are kept in stream order.
  void Record(const SNDTAGINFO& info) {
    const auto tag = static_cast<uint8_t>(info.tag);
    if (tag == kUserDataTag) {
      if (userDataCount < kMaxUserData) {  // a fifth is not stored
        userData[userDataCount] = info.data;
        userDataLength[userDataCount] = info.length;
        ++userDataCount;
      }
      return;
    }
    seen[tag] = true;
    value[tag] = info.value;
    data[tag] = info.data;
    length[tag] = info.length;
  }
};

bool IsTimbreTag(int tag) { return tag >= 0x01 && tag <= 0x2A; }
bool IsSampleTag(int tag) { return tag >= 0x80 && tag <= 0xAD; }

// Keeps a channel count from the data within 1 to 6, so it can index the per-channel arrays: 0
// becomes 1 and 9 becomes 6.
int ClampChannels(int32_t channels) { return std::clamp<int32_t>(channels, 1, kSndMaxChannels); }

// The azimuth of a channel: its tag's offset (none for two-channel sources folded to
// stereo) plus the default layout of that channel count.
uint16_t ChannelAzimuth(const TagTable& tags, int channels, int channel) {
  int32_t offset = tags.Value(kAzimuthTags[channel], 0);
  if (channels == 2 && Snd::gSpeakers.foldDownTarget == 1) offset = 0;
  // The sum is cut to 16 bits, so a negative one wraps: -1 becomes 65535.
  return static_cast<uint16_t>(offset + SNDI_defaultazimuth(channels, channel));
}

}  // namespace

void SNDI_taginit(SNDTAGINFO* info, const uint8_t* start, const uint8_t* end) {
  *info = {};
  info->position = start;
  info->end = end;
}

// A tag is an id byte, a length byte and that many data bytes; pad bytes are skipped, and the
// next-timbre and marker tags are an id alone. The bytes 84 02 5D C0 give tag 0x84, length 2 and
// data at the 5D, and position moves on by four. The result is 0 at the end tag or where the bytes
// run out, and only the latter sets truncated, which then stays set.
int SNDI_gettag(SNDTAGINFO* info) {
  const uint8_t* p = info->position;
  const uint8_t* end = info->end;
  auto stop = [&](bool truncated) {
    info->truncated = info->truncated || truncated;
    info->tag = SNDTAG_END;
    info->value = 0;
    info->data = nullptr;
    info->length = 0;
    info->position = p;
    return 0;
  };
  for (;;) {
    if (p >= end) return stop(true);
    const uint8_t byte = *p++;
    if (byte == SNDTAG_PAD) continue;
    if (byte == SNDTAG_END) return stop(false);
    info->tag = byte;
    info->value = 0;
    info->data = nullptr;
    info->length = 0;
    if (byte == SNDTAG_NEXTTIMBRE || byte == SNDTAG_MARKER) {
      info->position = p;
      return 1;
    }
    if (p >= end) return stop(true);
    uint32_t length = *p++;
    // A length byte of 0xFF means that the real length follows as four big-endian bytes, so a
    // plain length reaches 254 at most.
    if (length == 0xFF) {
      if (end - p < 4) return stop(true);
      length = kestrel::LoadBE32(p);
      p += 4;
    }
    // The length is compared with the bytes left instead of being added to p, so a huge one cannot
    // carry the pointer past the end before the test.
    if (length > static_cast<uint64_t>(end - p)) return stop(true);
    info->data = p;
    info->length = length;
    // Data longer than four bytes gives value 0 and has to be read through data and length.
    info->value = length <= 4 ? SNDI_getb(p, static_cast<int>(length)) : 0;
    info->position = p + length;
    return 1;
  }
}

// The value is a signed distance from the tag's own data, so a target may lie before or after it.
// The sum is made on integers, and it is returned as a pointer only if the image holds the needed
// bytes there. An absent tag arrives as null data and gives null.
const uint8_t* SNDI_tagpointer(const uint8_t* data, int32_t value, uint64_t needed, const SndBytes& bytes) {
  if (data == nullptr) return nullptr;
  const intptr_t target = reinterpret_cast<intptr_t>(data) + value;
  const auto* p = reinterpret_cast<const uint8_t*>(target);
  return bytes.Holds(p, needed) ? p : nullptr;
}

// Returns 1 when a next-timbre tag ended this timbre, with the position just behind that tag, so a
// caller can loop until 0. Tags outside the timbre and sample ranges are passed over. The table
// takes several kilobytes and is therefore kept off the stack.
int SNDI_parsetimbre(const uint8_t** position, const SndBytes& bytes, SNDIPATCHHEADER* header) {
  auto tags = std::make_unique<TagTable>();
  const uint8_t* first = *position;
  SNDTAGINFO info;
  SNDI_taginit(&info, first, bytes.end);
  int more = 0;
  while (SNDI_gettag(&info) != 0) {
    if (info.tag == SNDTAG_NEXTTIMBRE) {
      more = 1;
      break;
    }
    if (IsTimbreTag(info.tag) || IsSampleTag(info.tag)) tags->Record(info);
  }
  *position = info.position;
  const TagTable& t = *tags;

  SNDIPATCHHEADER& h = *header;
  h = {};
  h.firstTag = first;
  h.randomPitch = static_cast<int16_t>(t.Value(0x24, 0));
  h.sampleHeader = static_cast<uint8_t>(t.Value(0x80, 2));
  h.channels = static_cast<uint8_t>(ClampChannels(t.Value(0x82, 1)));
  h.detune = static_cast<int16_t>(t.Value(0x10, 0));
  h.detuneSpread = static_cast<int16_t>(t.Value(0x11, 0));
  h.velocityLow = t.Value(0x01, 0);
  h.velocityHigh = t.Value(0x02, 127);
  h.keyLow = t.Value(0x03, 0);
  h.keyHigh = t.Value(0x04, 127);
  h.priority = std::clamp(t.Value(0x06, 0), 0, 127);
  h.rootKey = t.Value(0x07, 60);
  h.voiceByte = static_cast<int8_t>(t.Value(0x08, -1));
  h.envelopeSegments = static_cast<int8_t>(t.Value(0x09, 1));
  h.bendSemitones = t.Value(0x0A, 0);
  h.pan = t.Value(0x0C, 64);
  h.panSpread = t.Value(0x0D, 0);
  h.volume = t.Value(0x0E, 127);
  h.volumeSpread = t.Value(0x0F, 0);
  h.byte13 = static_cast<uint8_t>(t.Value(0x13, 0));
  h.codec = static_cast<uint8_t>(t.Value(0xA0, SND_CODEC_PCM16));
  h.renderFlags = static_cast<uint16_t>(t.Value(0x8C, SND_RENDER_DSP));
  h.envelopeStartLevel = t.Value(0x1C, 127);
  // A negative length becomes 0 here, because it is widened to an unsigned byte count when the
  // table's pointer is checked below.
  h.volModLength = std::max(t.Value(0x1E, 0), 0);
  h.volModRandom = t.Value(0x1F, 0);
  h.pitchModLength = std::max(t.Value(0x21, 0), 0);
  h.pitchModRandom = t.Value(0x23, 0);
  h.pitchModDepth = static_cast<int16_t>(t.Value(0x22, 0));
  h.byte25 = static_cast<uint8_t>(t.Value(0x25, 1));
  h.sampleRate = static_cast<uint16_t>(t.Value(0x84, 24000));
  h.sampleCount = static_cast<uint32_t>(t.Value(0x85, 0));
  h.loopStart = t.Value(0x86, -1);
  h.loopEnd = t.Value(0x87, -1);

  // Pointer tags: their targets must hold what the voices read of them.
  h.volumeCurve = reinterpret_cast<const int8_t*>(SNDI_tagpointer(t.data[0x12], t.value[0x12], 128, bytes));
  h.bendCurve = reinterpret_cast<const int8_t*>(SNDI_tagpointer(t.data[0x17], t.value[0x17], 128, bytes));
  // An envelope takes eight bytes per segment, so three segments need 24. A count of 0 or less is
  // checked as one segment, which keeps the product from turning huge.
  const uint32_t segments = static_cast<uint32_t>(std::max<int>(h.envelopeSegments, 1));
  h.envelope = SNDI_tagpointer(t.data[0x19], t.value[0x19], segments * 8ull, bytes);
  if (h.envelope == nullptr) {
    h.envelope = kSndBuiltInEnvelope;
    // The built-in envelope has a single segment, so the timbre's own count must not stay with it.
    h.envelopeSegments = 1;
  }
  h.volModTable = reinterpret_cast<const int8_t*>(
      SNDI_tagpointer(t.data[0x1D], t.value[0x1D], static_cast<uint64_t>(h.volModLength), bytes));
  h.pitchModTable = reinterpret_cast<const int8_t*>(
      SNDI_tagpointer(t.data[0x20], t.value[0x20], static_cast<uint64_t>(h.pitchModLength), bytes));

  h.userDataCount = static_cast<uint8_t>(t.userDataCount);
  for (int i = 0; i < t.userDataCount; ++i) {
    h.userData[i] = t.userData[i];
    h.userDataLength[i] = t.userDataLength[i];
  }
  // The cell is stored only if it holds a whole four-byte address.
  if (t.seen[kDspCellTag] && t.length[kDspCellTag] >= 4) {
    h.dspAddressCell = const_cast<uint8_t*>(t.data[kDspCellTag]);  // the image is writable memory
  }
  for (int c = 0; c < kSndMaxChannels; ++c) {
    // Offsets, second words and setup blocks are read for all six channels, whatever the channel
    // count; the loop after this one stops at the timbre's count.
    h.channelOffset[c] = static_cast<uint32_t>(t.Value(kSndOffsetTags[c], 0));
    h.secondWord[c] = t.Value(kSndSecondWordTags[c], 0);
    if (t.seen[kSndSetupTags[c]]) {
      h.setupBlock[c] = t.data[kSndSetupTags[c]];
      // The length is capped at 65535 because the field has 16 bits; a plain cast would turn 65536
      // into 0.
      h.setupLength[c] = static_cast<uint16_t>(std::min<uint32_t>(t.length[kSndSetupTags[c]], 0xFFFF));
    }
  }
  for (int c = 0; c < h.channels; ++c) {
    h.codecParams[c] = t.data[kSndCodecParamTags[c]];
    h.codecParamsLength[c] = t.length[kSndCodecParamTags[c]];
    h.loopContext[c] = t.data[kSndLoopContextTags[c]];
    h.loopContextLength[c] = t.length[kSndLoopContextTags[c]];
    h.channelAzimuth[c] = ChannelAzimuth(t, h.channels, c);
  }
  return more;
}

// Clears the whole record, including any setup-block pointers in it, so copies it still owns must
// be released or saved first. Volume 127, pan 64 and the DSP flag match the defaults of
// SNDI_parsetimbre.
int SND_attrsetdef(SNDSAMPLEATTR* attributes) {
  *attributes = {};
  attributes->volume = 127;
  attributes->pan = 64;
  attributes->sampleHeader = 2;
  attributes->renderFlags = SND_RENDER_DSP;
  return 0;
}

// Eight bytes are required although four are compared, because the tags of a generic patch start
// at byte 8.
bool SNDI_isgenericpatch(const uint8_t* patch, const SndBytes& bytes) {
  return bytes.Holds(patch, 8) && std::memcmp(patch, "GSTR", 4) == 0;
}

namespace {

// What tagged and generic patches share once their tags are read: the sample
// description's channels, setup-block copies and data addresses.
void FillDescription(const TagTable& t, const uint8_t* sampleBase, SNDSAMPLEFORMAT* format,
                     SNDSAMPLEATTR* attributes, SNDSAMPLEDESC* description) {
  // Reads the channel count from format and the render flags from attributes, so both must be set
  // before the call.
  const int channels = format->channels;
  for (int c = 0; c < channels; ++c) {
    if (t.seen[kSndSetupTags[c]] && t.length[kSndSetupTags[c]] > 0) {
      // When the heap refuses a copy, the channel's block and length keep the values they had, and
      // the rest of the description is still filled.
      void* copy = SNDMEMI_allocz(t.length[kSndSetupTags[c]]);
      if (copy != nullptr) {
        Snd::Util::MemCpy(copy, t.data[kSndSetupTags[c]], t.length[kSndSetupTags[c]]);
        attributes->setupBlock[c] = copy;
        attributes->setupLength[c] = t.length[kSndSetupTags[c]];
      }
    }
  }
  const uint16_t flags = attributes->renderFlags;
  // The mask includes the DSP flag 0x200 but not the mixer flag 0x4, so a generic patch, which is
  // marked for the mixer, never takes its addresses from a cell.
  const bool dspCell = (flags & 0x308) != 0 && t.seen[kDspCellTag] && t.length[kDspCellTag] >= 4;
  const uint32_t offset0 = static_cast<uint32_t>(t.Value(kSndOffsetTags[0], 0));
  for (int c = channels - 1; c >= 0; --c) {
    attributes->azimuth[c] = ChannelAzimuth(t, channels, c);
    const uint32_t offset = static_cast<uint32_t>(t.Value(kSndOffsetTags[c], 0));
    if (dspCell) {
      // The DSP address the driver wrote when it last played the timbre (an image may
      // hold anything there: an address outside console memory gives no data).
      const uint32_t address = kestrel::LoadBE32(t.data[kDspCellTag]) + (offset - offset0);
      description->data[c] = address == 0 || kestrel::ConsoleRegionProblem(address, 1) != nullptr
                                 ? nullptr
                                 : kestrel::ToHost<uint8_t>(address);
    } else {
      // Without a sample base the channels get null data, while the format and attributes are
      // still filled.
      description->data[c] = sampleBase == nullptr ? nullptr : sampleBase + offset;
    }
  }
}

}  // namespace

void SNDI_patchtohdr(const uint8_t* sampleBase, const uint8_t* patch, const SndBytes& bytes,
                     SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attributes, SNDSAMPLEDESC* description,
                     int* generic) {
  *format = {};
  *description = {};
  SND_attrsetdef(attributes);
  if (SNDI_isgenericpatch(patch, bytes)) {
    SNDI_patchtohdrgen(sampleBase, patch, bytes, format, attributes, description);
    if (generic != nullptr) *generic = 1;
    return;
  }
  if (generic != nullptr) *generic = 0;
  auto tags = std::make_unique<TagTable>();
  SNDTAGINFO info;
  // The tags start behind the four leading bytes. A patch too short for these starts at the end,
  // so no tag is read and the defaults stand.
  SNDI_taginit(&info, bytes.Holds(patch, 4) ? patch + 4 : bytes.end, bytes.end);
  // The loop does not stop at a next-timbre tag, so tags behind it count too, and the last of a
  // repeated tag stands.
  while (SNDI_gettag(&info) != 0) {
    if (IsSampleTag(info.tag) || info.tag == 0x06 || info.tag == 0x0A || info.tag == 0x13 ||
        info.tag == kUserDataTag) {
      tags->Record(info);
    }
  }
  const TagTable& t = *tags;
  format->sampleRate = static_cast<uint16_t>(t.Value(0x84, 24000));
  format->channels = static_cast<uint8_t>(ClampChannels(t.Value(0x82, 1)));
  format->codec = static_cast<uint8_t>(t.Value(0xA0, SND_CODEC_PCM16));
  attributes->priority = static_cast<uint8_t>(std::clamp(t.Value(0x06, 0), 0, 127));
  attributes->byte13 = static_cast<uint8_t>(t.Value(0x13, 0));
  attributes->bendSemitones = static_cast<uint8_t>(t.Value(0x0A, 0));
  attributes->sampleHeader = static_cast<uint8_t>(t.Value(0x80, 2));
  attributes->renderFlags = static_cast<uint16_t>(t.Value(0x8C, SND_RENDER_DSP));
  for (int i = 0; i < t.userDataCount; ++i) {
    // User data is not copied: these pointers lead into the patch.
    attributes->userData[i] = t.userData[i];
    attributes->userDataLength[i] = t.userDataLength[i];
  }
  description->samples = static_cast<uint32_t>(t.Value(0x85, 0));
  FillDescription(t, sampleBase, format, attributes, description);
}

// Sets only some fields and clears none, so the three records must come in initialised, as
// SNDI_patchtohdr does. Reading stops at the first next-timbre tag, and rate and codec defaults
// differ from those of a tagged patch.
void SNDI_patchtohdrgen(const uint8_t* sampleBase, const uint8_t* patch, const SndBytes& bytes,
                        SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attributes, SNDSAMPLEDESC* description) {
  auto tags = std::make_unique<TagTable>();
  SNDTAGINFO info;
  SNDI_taginit(&info, bytes.Holds(patch, 8) ? patch + 8 : bytes.end, bytes.end);
  while (SNDI_gettag(&info) != 0 && info.tag != SNDTAG_NEXTTIMBRE) {
    if (IsSampleTag(info.tag) || info.tag == kUserDataTag) tags->Record(info);
  }
  const TagTable& t = *tags;
  format->sampleRate = static_cast<uint16_t>(t.Value(0x84, 48000));
  format->channels = static_cast<uint8_t>(ClampChannels(t.Value(0x82, 1)));
  format->codec = static_cast<uint8_t>(t.Value(0xA0, SND_CODEC_VUZI));
  // Fixed here rather than read from tag 0x8C, and set before FillDescription, which chooses the
  // source of the data addresses by it.
  attributes->renderFlags = SND_RENDER_MIXER;
  attributes->sampleHeader = 3;
  for (int i = 0; i < t.userDataCount; ++i) {
    attributes->userData[i] = t.userData[i];
    attributes->userDataLength[i] = t.userDataLength[i];
  }
  description->samples = static_cast<uint32_t>(t.Value(0x85, 0));
  // Clearing seen is enough, since ChannelAzimuth reads these tags through Value and then gets an
  // offset of 0.
  for (uint8_t tag : kAzimuthTags) tags->seen[tag] = false;  // the default layout stands
  FillDescription(t, sampleBase, format, attributes, description);
}
