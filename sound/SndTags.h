#pragma once
// Patch tag streams: the tag encoding of patches in sound banks and of streamed
// sounds' headers, the timbre header voices start from, and the sample description
// used by streams, the packet player and patch information.
//
// Encoding (big-endian): 0xFC padding; 0xFF ends the stream; 0xFE ends a timbre, more
// follow; 0xFD a marker without length; any other byte a tag, then a length byte
// (0xFF: the length follows in 4 bytes), then the data. Data of at most 4 bytes is the
// tag's value (sign-extended for 1 to 3 bytes); pointer tags hold an offset from their
// own data bytes.
//
// Every reader is bounded by the bytes it was given: a stream that runs past them ends
// there, and a pointer tag whose target lies outside them is treated as absent.
// SNDBANK_check (SndBank.h) says what is wrong with a bank's streams.

#include <cstdint>

#include "sound/SndSystem.h"

// A timbre's per-channel tags, channel 0 to 5: its sample offset, its codec's
// parameters and its loop's decoder context.
inline constexpr uint8_t kSndOffsetTags[kSndMaxChannels] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
inline constexpr uint8_t kSndCodecParamTags[kSndMaxChannels] = {0x8F, 0x90, 0x91, 0xAB, 0xAC, 0xAD};
inline constexpr uint8_t kSndLoopContextTags[kSndMaxChannels] = {0x8D, 0x8E, 0x8B, 0xA8, 0xA9, 0xAA};
// A channel's codec setup block (the mixer's time-stretch table) and the offset of its
// second data section (a loop section) from channel 0's data.
inline constexpr uint8_t kSndSetupTags[kSndMaxChannels] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
inline constexpr uint8_t kSndSecondWordTags[kSndMaxChannels] = {0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A};

// Tags without length.
enum : uint8_t {
  SNDTAG_PAD = 0xFC,
  SNDTAG_MARKER = 0xFD,
  SNDTAG_NEXTTIMBRE = 0xFE,
  SNDTAG_END = 0xFF,
};

// Codec numbers of sample descriptions.
enum : uint8_t {
  SND_CODEC_MIVOX = 4,
  SND_CODEC_PCM16 = 7,  // 16-bit big-endian PCM
  SND_CODEC_VUZI = 10,
  SND_CODEC_NONE16 = 16,
  SND_CODEC_DSPADPCM = 18,  // the console DSP's ADPCM
  SND_CODEC_MIVOX2 = 22,
  SND_CODEC_DEDURUZ3 = 23,
};

// Bytes of DSP ADPCM codec parameters: 16 big-endian coefficients and the initial
// predictor/scale byte; of a loop context: two history samples and the loop
// predictor/scale byte at offset 4.
inline constexpr uint32_t kDspAdpcmParamBytes = 33;
inline constexpr uint32_t kDspAdpcmLoopContextBytes = 5;

// The bytes a reader may touch.
struct SndBytes {
  const uint8_t* begin;
  const uint8_t* end;
  bool Holds(const uint8_t* p, uint64_t length) const {
    return p >= begin && p <= end && length <= static_cast<uint64_t>(end - p);
  }
};

struct SNDTAGINFO {
  const uint8_t* position;  // the next byte to read
  const uint8_t* end;       // the end of the readable bytes
  int tag;
  int32_t value;
  const uint8_t* data;
  uint32_t length;
  bool truncated;           // the stream ran past `end`
};

// Starts a reader over [start, end).
void SNDI_taginit(SNDTAGINFO* info, const uint8_t* start, const uint8_t* end);
// Advances over one tag: 0 at the end of the stream (0xFF, or the end of the bytes,
// which also sets `truncated`), else 1.
int SNDI_gettag(SNDTAGINFO* info);

// The in-memory timbre header voices start from.
struct SNDIPATCHHEADER {
  int16_t randomPitch;  // 0x24, read from the first timbre of a patch
  uint8_t sampleHeader; // 0x80
  uint8_t channels;     // 0x82, 1..6
  int16_t detune;       // cents
  int16_t detuneSpread;
  int32_t velocityLow, velocityHigh, keyLow, keyHigh;
  int32_t priority;
  int32_t rootKey;
  int8_t voiceByte;     // tag 8, copied to each voice
  int8_t envelopeSegments;
  int32_t bendSemitones;
  int32_t pan, panSpread;
  uint8_t codec;
  int32_t volume, volumeSpread;
  uint8_t byte13;
  uint8_t userDataCount;
  uint16_t renderFlags;
  int32_t envelopeStartLevel;
  int32_t volModLength, volModRandom;
  int32_t pitchModLength, pitchModRandom;
  uint8_t byte25;
  const int8_t* volumeCurve;    // 128 signed bytes, or null
  const int8_t* bendCurve;      // indexed by the bend value, or null
  const uint8_t* envelope;      // big-endian {ticks, level} pairs
  const int8_t* volModTable;
  const int8_t* pitchModTable;
  const uint8_t* userData[4];
  uint32_t userDataLength[4];
  int16_t pitchModDepth;        // cents
  uint16_t sampleRate;
  uint32_t sampleCount;
  int32_t loopStart, loopEnd;   // -1: one-shot
  uint8_t* dspAddressCell;      // 4 bytes the driver writes channel 0's DSP address to
  uint32_t channelOffset[kSndMaxChannels];
  int32_t secondWord[kSndMaxChannels];  // 0x1A, 0x26..0x2A
  const uint8_t* setupBlock[kSndMaxChannels];
  uint16_t setupLength[kSndMaxChannels];
  uint16_t channelAzimuth[kSndMaxChannels];
  const uint8_t* codecParams[kSndMaxChannels];
  uint32_t codecParamsLength[kSndMaxChannels];
  const uint8_t* loopContext[kSndMaxChannels];
  uint32_t loopContextLength[kSndMaxChannels];
  const uint8_t* firstTag;
};

struct SNDSAMPLEFORMAT {
  uint16_t sampleRate;
  uint8_t channels;
  uint8_t codec;
};

struct SNDSAMPLEATTR {
  int16_t reserved;
  uint8_t priority;
  uint8_t volume;
  uint8_t pan;
  uint8_t byte13;
  uint8_t bendSemitones;
  uint8_t sampleHeader;  // tag 0x80
  uint16_t renderFlags;
  uint16_t azimuth[kSndMaxChannels];
  void* setupBlock[kSndMaxChannels];  // engine-heap copies; the caller frees them
  uint32_t setupLength[kSndMaxChannels];
  const void* userData[4];
  uint32_t userDataLength[4];
};

struct SNDSAMPLEDESC {
  uint32_t samples;  // per channel
  const void* data[kSndMaxChannels];
};

// The built-in envelope: one segment of 2147483647 ticks at level 127.
extern const uint8_t kSndBuiltInEnvelope[8];

// Parses one timbre from *position into header; the position is left after its
// terminating marker. 1 when another timbre follows, 0 at the end.
int SNDI_parsetimbre(const uint8_t** position, const SndBytes& bytes, SNDIPATCHHEADER* header);
// Converts a patch (tagged "PT..", or generic "GSTR....") into a sample description;
// channel data offsets are relative to `sampleBase`. The codec setup blocks are
// copied into engine-heap blocks that the caller frees.
void SNDI_patchtohdr(const uint8_t* sampleBase, const uint8_t* patch, const SndBytes& bytes,
                     SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attributes, SNDSAMPLEDESC* description,
                     int* generic);
void SNDI_patchtohdrgen(const uint8_t* sampleBase, const uint8_t* patch, const SndBytes& bytes,
                        SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attributes, SNDSAMPLEDESC* description);
int SND_attrsetdef(SNDSAMPLEATTR* attributes);

// Whether a patch is generic ("GSTR").
bool SNDI_isgenericpatch(const uint8_t* patch, const SndBytes& bytes);
// A pointer tag's target (data + value) when `needed` bytes from it lie in bytes,
// else null.
const uint8_t* SNDI_tagpointer(const uint8_t* data, int32_t value, uint64_t needed, const SndBytes& bytes);
