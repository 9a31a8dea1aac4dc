// The check a bank image passes before it is registered: every field, offset, tag
// stream and sample range against the image's bytes.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/arena/ByteSwap.h"
#include "sound/CDEDuruz3DecF.h"
#include "sound/CMVBLKDecf.h"
#include "sound/CZQXABLKDecf.h"
#include "sound/SFilterTimeStretch.h"
#include "sound/SndBank.h"
#include "sound/SndTags.h"

namespace {

// What a timbre's checks need of its tags (defaults as the readers use them).
struct TimbreFacts {
  // The default holds for a timbre without tag 0x82. CheckTimbre must accept this number before
  // CheckSamples runs, since it then bounds the loops over the per-channel arrays below.
  int32_t channels = 1;
  int32_t codec = SND_CODEC_PCM16;
  int32_t renderFlags = 0x200;
  int32_t sampleRate = 24000;
  // Zero stands for a missing tag 0x85, so a timbre that never gives its sample count is refused
  // as having no samples.
  int32_t sampleCount = 0;
  int32_t loopStart = -1;
  // Negative means the sample does not loop, and loopStart is then ignored. Otherwise this is the
  // last sample of the loop, inclusive.
  int32_t loopEnd = -1;
  int32_t envelopeSegments = 1;
  int32_t volModLength = 0;
  int32_t pitchModLength = 0;
  int32_t revision = 0;  // tag 0x80
  uint32_t offset[kSndMaxChannels] = {};
  // Signed distance from channel 0's offset to this channel's loop section, used when the loop is
  // stored apart from the intro.
  int32_t secondWord[kSndMaxChannels] = {};
  const uint8_t* setup[kSndMaxChannels] = {};
  uint32_t setupLength[kSndMaxChannels] = {};
  const uint8_t* params[kSndMaxChannels] = {};
  uint32_t paramsLength[kSndMaxChannels] = {};
  const uint8_t* loopContext[kSndMaxChannels] = {};
  uint32_t loopContextLength[kSndMaxChannels] = {};
  // Indexed by tag number. Null means the tag did not occur in this timbre, which a value of 0
  // could not tell: CheckPointer skips absent tags by it, and generic patches choose their codec
  // and sample rate by it.
  const uint8_t* pointerData[256] = {};
  int32_t pointerValue[256] = {};
};

// Walks an image from the outside in: header, patch table, tag streams, then the sample data they
// name. Each level relies on the bounds the one before has proved, so the order of the checks
// matters. The first failure ends the walk and its code is handed up unchanged, leaving the reason
// in why_.
class Checker {
 public:
  Checker(const uint8_t* image, uint32_t size, char* why, size_t capacity)
      : image_(image), size_(size), why_(why), capacity_(capacity) {}

  int Run();

 private:
  int Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int CheckPatch(int patch, const uint8_t* start);
  int CheckTimbre(int patch, int timbre, const TimbreFacts& facts, bool generic);
  int CheckPointer(int patch, int timbre, const TimbreFacts& facts, uint8_t tag, uint64_t needed, const char* what);
  int CheckSamples(int patch, int timbre, const TimbreFacts& facts);
  int CheckCompressed(int patch, int timbre, const TimbreFacts& facts);
  // Why a section of `samples` samples at byte `at` cannot be decoded inside the image,
  // or null.
  const char* CompressedSection(const TimbreFacts& facts, int64_t at, int64_t samples, bool innerLoop,
                                int mivoxVersion) const;

  const uint8_t* image_;
  uint32_t size_;
  char* why_;
  size_t capacity_;
  // The bytes patches and their curves may occupy. Run sets it once the header sizes are proved,
  // before any patch is read; sample data is checked against size_ instead.
  SndBytes resident_{};
};

// Returns the refusal code so that a check can report and leave in one statement. The text is cut
// to the caller's room and still terminated; without a buffer only the code is given.
int Checker::Fail(const char* format, ...) {
  if (why_ != nullptr && capacity_ > 0) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(why_, capacity_, format, arguments);
    va_end(arguments);
  }
  return SNDERR_HANDLE;
}

int Checker::Run() {
  if (image_ == nullptr) return Fail("no image");
  // Must come before the header is read, or a tiny image would be read past its end.
  if (size_ < kSndBankPatchTable) return Fail("its header needs 20 bytes, it has %u", size_);
  const auto* header = reinterpret_cast<const SNDBANKHEADER*>(image_);
  const uint32_t count = header->patchCount;
  const uint64_t tableEnd = kSndBankPatchTable + static_cast<uint64_t>(count) * kSndBankTableEntry;
  if (tableEnd > size_) return Fail("its table of %u patches runs past its %u bytes", count, size_);
  // Added in 64 bits: two large 32-bit words could wrap to a small sum that looks valid.
  const uint64_t resident = static_cast<uint64_t>(header->headerSize0) + header->headerSize1;
  // The table itself must be resident. With 3 patches it ends at 20 + 3 * 4 = 32, so a resident
  // size of 31 is refused, as is one greater than the image.
  if (resident < tableEnd || resident > size_) {
    return Fail("its resident header of %llu bytes does not fit its patch table and %u bytes",
                static_cast<unsigned long long>(resident), size_);
  }
  resident_ = SndBytes{image_, image_ + resident};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = image_ + kSndBankPatchTable + i * kSndBankTableEntry;
    // Signed, so a patch may lie before its table entry.
    const auto offset = static_cast<int32_t>(kestrel::LoadBE32(entry));
    if (offset == 0) continue;
    // Offsets count from the entry, not from the image: entry 2 lies at 20 + 2 * 4 = 28, so an
    // offset of 100 puts its patch at 128. The next test also asks for 4 bytes there, enough for
    // the signature CheckPatch reads.
    const int64_t at = (entry - image_) + static_cast<int64_t>(offset);
    if (at < 0 || at + 4 > static_cast<int64_t>(resident)) {
      return Fail("patch %u at offset %lld lies outside its resident header of %llu bytes", i,
                  static_cast<long long>(at), static_cast<unsigned long long>(resident));
    }
    const int result = CheckPatch(static_cast<int>(i), image_ + at);
    if (result != 0) return result;
  }
  return 0;
}

// Gathers one timbre's tags into a TimbreFacts, checks them, and goes on with the same tag reader,
// which then stands just past the separator. Nothing is judged while tags are still coming in, so
// their order does not matter; if a tag repeats, its last value counts.
int Checker::CheckPatch(int patch, const uint8_t* start) {
  const bool generic = SNDI_isgenericpatch(start, resident_);
  if (!generic && (start[0] != 'P' || start[1] != 'T')) return Fail("patch %d has no patch header", patch);
  SNDTAGINFO info;
  SNDI_taginit(&info, start + (generic ? 8 : 4), resident_.end);
  for (int timbre = 0;; ++timbre) {
    // A new record for each timbre, so that no tag of the previous one carries over. It lies on
    // the heap because its two 256-entry tables take at least 2 KB.
    auto facts = std::make_unique<TimbreFacts>();
    bool more = false;
    while (SNDI_gettag(&info) != 0) {
      const int tag = info.tag;
      // Tested before the range filter below, so the separator ends the timbre whatever its number
      // is.
      if (tag == SNDTAG_NEXTTIMBRE) {
        more = true;
        break;
      }
      // The tag indexes the two 256-entry tables, so anything outside 0 to 255 must be passed over
      // here.
      if (tag < 0 || tag > 0xFF) continue;
      facts->pointerData[tag] = info.data;
      facts->pointerValue[tag] = info.value;
      switch (tag) {
        case 0x82: facts->channels = info.value; break;
        case 0xA0: facts->codec = info.value; break;
        case 0x8C: facts->renderFlags = info.value; break;
        case 0x84: facts->sampleRate = info.value; break;
        case 0x85: facts->sampleCount = info.value; break;
        case 0x86: facts->loopStart = info.value; break;
        case 0x87: facts->loopEnd = info.value; break;
        case 0x09: facts->envelopeSegments = info.value; break;
        case 0x1E: facts->volModLength = info.value; break;
        case 0x21: facts->pitchModLength = info.value; break;
        case 0x80: facts->revision = info.value; break;
        default: break;
      }
      // Each channel has its own tag number for the same kind of data; the position in the tag
      // table gives the channel.
      for (int c = 0; c < kSndMaxChannels; ++c) {
        if (tag == kSndOffsetTags[c]) facts->offset[c] = static_cast<uint32_t>(info.value);
        if (tag == kSndSecondWordTags[c]) facts->secondWord[c] = info.value;
        if (tag == kSndSetupTags[c]) {
          facts->setup[c] = info.data;
          facts->setupLength[c] = info.length;
        }
        if (tag == kSndCodecParamTags[c]) {
          facts->params[c] = info.data;
          facts->paramsLength[c] = info.length;
        }
        if (tag == kSndLoopContextTags[c]) {
          facts->loopContext[c] = info.data;
          facts->loopContextLength[c] = info.length;
        }
      }
    }
    // The reader's loop also stops when the stream is cut off, so this must be asked before the
    // facts are used: they may be incomplete.
    if (info.truncated) return Fail("patch %d runs past its resident header without its end tag", patch);
    // A generic patch has other defaults for codec and sample rate, which apply only where the tag
    // is absent. Its render flags are fixed, even if tag 0x8C gave others.
    if (generic) {
      facts->codec = facts->pointerData[0xA0] != nullptr ? facts->codec : SND_CODEC_VUZI;
      facts->sampleRate = facts->pointerData[0x84] != nullptr ? facts->sampleRate : 48000;
      facts->renderFlags = 0x4;
    }
    const int result = CheckTimbre(patch, timbre, *facts, generic);
    // Only one timbre of a generic patch is checked; other patches continue until a timbre ends
    // without a separator.
    if (result != 0 || !more || generic) return result;
  }
}

// An absent tag passes, since the data is optional. A present one must resolve to `needed` bytes
// that all lie in the resident header.
int Checker::CheckPointer(int patch, int timbre, const TimbreFacts& facts, uint8_t tag, uint64_t needed,
                          const char* what) {
  if (facts.pointerData[tag] == nullptr) return 0;
  if (SNDI_tagpointer(facts.pointerData[tag], facts.pointerValue[tag], needed, resident_) == nullptr) {
    return Fail("patch %d, timbre %d: its %s lies outside the resident header", patch, timbre, what);
  }
  return 0;
}

int Checker::CheckTimbre(int patch, int timbre, const TimbreFacts& facts, bool generic) {
  if (facts.channels < 1 || facts.channels > kSndMaxChannels) {
    return Fail("patch %d, timbre %d: %d channels (1 to 6 play)", patch, timbre, facts.channels);
  }
  if (facts.sampleRate <= 0 || facts.sampleRate > 0xFFFF) {
    return Fail("patch %d, timbre %d: sample rate %d", patch, timbre, facts.sampleRate);
  }
  // Flags without a kind of voice fit every render mode.
  const bool anyVoice = (facts.renderFlags & SND_RENDER_KINDS) == 0;
  // A timbre that names no kind of voice must pass both codec tests. That leaves PCM16 alone: DSP
  // ADPCM passes the first and fails the second.
  const bool onDsp = anyVoice || (facts.renderFlags & SND_RENDER_DSP) != 0;
  const bool onMixer = anyVoice || (facts.renderFlags & SND_RENDER_MIXER) != 0;
  if (onDsp && facts.codec != SND_CODEC_PCM16 && facts.codec != SND_CODEC_DSPADPCM) {
    return Fail("patch %d, timbre %d: codec %d cannot play on the DSP", patch, timbre, facts.codec);
  }
  if (onMixer && facts.codec == SND_CODEC_DSPADPCM) {
    return Fail("patch %d, timbre %d: DSP ADPCM plays only on the DSP", patch, timbre);
  }
  if (!generic) {
    int result = CheckPointer(patch, timbre, facts, 0x12, 128, "volume curve");
    if (result == 0) result = CheckPointer(patch, timbre, facts, 0x17, 128, "bend curve");
    // A count of zero or less is taken as one segment, which also keeps a negative number from
    // becoming a huge unsigned size. Three segments need 3 * 8 = 24 bytes.
    const uint64_t segments = static_cast<uint64_t>(facts.envelopeSegments > 0 ? facts.envelopeSegments : 1);
    if (result == 0) result = CheckPointer(patch, timbre, facts, 0x19, segments * 8, "envelope");
    // Only a positive length is checked; a negative one would turn into an enormous size in the
    // cast.
    if (result == 0 && facts.volModLength > 0) {
      result = CheckPointer(patch, timbre, facts, 0x1D, static_cast<uint64_t>(facts.volModLength), "volume modulation");
    }
    if (result == 0 && facts.pitchModLength > 0) {
      result = CheckPointer(patch, timbre, facts, 0x20, static_cast<uint64_t>(facts.pitchModLength), "pitch modulation");
    }
    if (result != 0) return result;
  }
  return CheckSamples(patch, timbre, facts);
}

int Checker::CheckSamples(int patch, int timbre, const TimbreFacts& facts) {
  if (facts.sampleCount <= 0) return Fail("patch %d, timbre %d: no samples", patch, timbre);
  const auto count = static_cast<uint64_t>(facts.sampleCount);
  // The end is inclusive: of 1000 samples, a loop 0..999 passes and 0..1000 is refused.
  if (facts.loopEnd >= 0 && (facts.loopStart < 0 || facts.loopStart > facts.loopEnd ||
                             static_cast<uint64_t>(facts.loopEnd) >= count)) {
    return Fail("patch %d, timbre %d: loop %d..%d lies outside its %d samples", patch, timbre, facts.loopStart,
                facts.loopEnd, facts.sampleCount);
  }
  // Stays 0 for the compressed codecs, whose size is known only by walking their blocks. For them
  // the loop below merely refuses an offset past the image, and CheckCompressed does the rest.
  uint64_t bytesPerChannel = 0;
  if (facts.codec == SND_CODEC_PCM16) bytesPerChannel = count * 2;
  // Frames of 8 bytes hold 14 samples, and a partly used frame counts whole: 15 samples give (15 +
  // 13) / 14 = 2 frames, 16 bytes.
  if (facts.codec == SND_CODEC_DSPADPCM) bytesPerChannel = (count + 13) / 14 * 8;
  for (int c = 0; c < facts.channels; ++c) {
    if (facts.offset[c] + bytesPerChannel > size_) {
      return Fail("patch %d, timbre %d: channel %d's %llu bytes of samples at %u run past the bank's %u bytes", patch,
                  timbre, c, static_cast<unsigned long long>(bytesPerChannel), facts.offset[c], size_);
    }
    if (facts.codec != SND_CODEC_DSPADPCM) continue;
    if (facts.params[c] == nullptr || facts.paramsLength[c] < kDspAdpcmParamBytes) {
      return Fail("patch %d, timbre %d: DSP ADPCM channel %d has no coefficients", patch, timbre, c);
    }
    // The loop context may be missing, but one that is given must be complete.
    if (facts.loopContext[c] != nullptr && facts.loopContextLength[c] < kDspAdpcmLoopContextBytes) {
      return Fail("patch %d, timbre %d: DSP ADPCM channel %d's loop context is short", patch, timbre, c);
    }
  }
  if (facts.codec == SND_CODEC_VUZI || facts.codec == SND_CODEC_MIVOX || facts.codec == SND_CODEC_MIVOX2 ||
      facts.codec == SND_CODEC_DEDURUZ3) {
    const int result = CheckCompressed(patch, timbre, facts);
    if (result != 0) return result;
  }
  const bool onMixerVoice = (facts.renderFlags & SND_RENDER_KINDS) == 0 || (facts.renderFlags & SND_RENDER_MIXER) != 0;
  for (int c = 0; onMixerVoice && c < facts.channels; ++c) {
    if (facts.setup[c] == nullptr) continue;
    const char* why = SFILTER_timestretchcheck(facts.setup[c], facts.setupLength[c], facts.sampleCount);
    if (why != nullptr) return Fail("patch %d, timbre %d: channel %d: %s", patch, timbre, c, why);
  }
  // DSP voices read the channels one after another from channel 0's data.
  const bool onDsp = (facts.renderFlags & SND_RENDER_KINDS) == 0 || (facts.renderFlags & SND_RENDER_DSP) != 0;
  const uint32_t alignment = facts.codec == SND_CODEC_DSPADPCM ? 8 : 2;
  if (onDsp && facts.offset[0] % alignment != 0) {
    return Fail("patch %d, timbre %d: the DSP reads its samples from a %u-byte boundary, not from %u", patch, timbre,
                alignment, facts.offset[0]);
  }
  // The loop above tested each channel at its own offset, which such a voice does not use. Two
  // channels of 1000 PCM16 samples at 4096 need 4096 + 2 * 2000 = 8096 bytes.
  if (onDsp &&
      facts.offset[0] + bytesPerChannel * static_cast<uint64_t>(facts.channels) > size_) {
    return Fail("patch %d, timbre %d: its %d channels of samples at %u run past the bank's %u bytes", patch, timbre,
                facts.channels, facts.offset[0], size_);
  }
  return 0;
}

const char* Checker::CompressedSection(const TimbreFacts& facts, int64_t at, int64_t samples, bool innerLoop,
                                      int mivoxVersion) const {
  // An empty section needs no data, as with the intro of a loop that starts at sample 0, so its
  // position is not tested.
  if (samples <= 0) return nullptr;
  if (at < 0 || at >= static_cast<int64_t>(size_)) return "its data lies outside the bank";
  const uint8_t* data = image_ + at;
  const uint8_t* end = image_ + size_;
  if (facts.codec == SND_CODEC_DEDURUZ3) {
    return Snd::Deduruz3CheckSection(data, static_cast<uint32_t>(end - data), static_cast<int32_t>(samples));
  }
  if (facts.codec != SND_CODEC_VUZI) {
    return Snd::MivoxCheckSection(data, static_cast<uint32_t>(end - data), static_cast<int32_t>(samples), mivoxVersion);
  }
  // Blocks can differ in size, so the only way to find the end is to step through them. A last
  // block that is only partly needed must still be whole.
  for (int64_t s = 0; s < samples; s += Snd::kVuziBlockSamples) {
    const int32_t bytes = Snd::VuziBlockBytes(data, end);
    if (bytes == 0) return "its blocks run past the bank";
    // A loop inside one block sequence finds its blocks by their size, 15 bytes each.
    if (innerLoop && bytes != Snd::kVuziBlockBytes) return "a raw block lies in a looping sample of revision 2 or lower";
    data += bytes;
  }
  return nullptr;
}

int Checker::CheckCompressed(int patch, int timbre, const TimbreFacts& facts) {
  const bool looping = facts.loopEnd >= 0;
  const bool vuzi = facts.codec == SND_CODEC_VUZI;
  // The nodes' layouts: VUZI of revision 2 or lower loops inside one block sequence;
  // every other looping sample has its loop section apart, after its intro.
  const bool separateLoop = looping && (!vuzi || facts.revision > 2);
  // Only the Mivox check uses this: 1 for any looping sample or a revision above 2, else 0.
  const int version = looping || facts.revision > 2 ? 1 : 0;
  // One DEDuruz3 stream holds every channel; its voice's members share one decoder.
  const int streams = facts.codec == SND_CODEC_DEDURUZ3 ? 1 : facts.channels;
  for (int c = 0; c < streams; ++c) {
    const int64_t at = facts.offset[c];
    const char* why = nullptr;
    if (!separateLoop) {
      why = CompressedSection(facts, at, facts.sampleCount, looping, version);
    } else {
      // The intro is every sample before loopStart. With a loop 2800..5599 it has 2800 samples,
      // and the loop section has 5599 - 2800 + 1 = 2800.
      why = CompressedSection(facts, at, facts.loopStart, false, version);
      if (why == nullptr) {
        // Loop sections are placed from channel 0's offset for every channel, not from the
        // channel's own. The sum is signed 64-bit, so a negative result reaches
        // CompressedSection's range test instead of wrapping.
        why = CompressedSection(facts, static_cast<int64_t>(facts.offset[0]) + facts.secondWord[c],
                                static_cast<int64_t>(facts.loopEnd) - facts.loopStart + 1, false, version);
      }
    }
    if (why != nullptr) return Fail("patch %d, timbre %d: codec %d channel %d: %s", patch, timbre, facts.codec, c, why);
  }
  return 0;
}

}  // namespace

// Clears the reason first, so after a result of 0 the caller finds an empty string and not text
// from an earlier call.
int SNDBANK_check(const void* image, uint32_t size, char* why, size_t whyCapacity) {
  if (why != nullptr && whyCapacity > 0) why[0] = '\0';
  Checker checker(static_cast<const uint8_t*>(image), size, why, whyCapacity);
  return checker.Run();
}
