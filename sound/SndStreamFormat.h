#pragma once
// The chunks of a streamed sound, as the chunk stream (core/ChunkStream.h) carries
// them: every chunk starts with the stream's little-endian id and size words, so the
// ids below read as the bytes "SCHl", "SCDl" and "SCEl" in a file. The words after
// the chunk header are big-endian.
//
//   header "SCHl": a patch ("PT" or generic "GSTR", sound/SndTags.h) describing the
//                  sample format, attributes, codec set-up and total frames
//   data   "SCDl": frame count; one data offset per channel (the header's channel
//                  count); the channel data, channel c at (end of the offset table) +
//                  offset c
//   end    "SCEl": ends a request (the value every stream request carries)
// Other ids are released unread.

#include <cstdint>

#include "core/BigEndian.h"

inline constexpr uint32_t kSndStreamHeaderId = 0x6C484353;  // "SCHl"
inline constexpr uint32_t kSndStreamDataId = 0x6C444353;    // "SCDl"
inline constexpr uint32_t kSndStreamEndId = 0x6C454353;     // "SCEl"

// The chunk header the chunk stream hands out (little-endian words).
struct SNDSTREAMCHUNK {
  kestrel::le_u32 id;
  kestrel::le_u32 size;  // bytes including these 8
};
static_assert(sizeof(SNDSTREAMCHUNK) == 8);

// The start of a data chunk's body; the offset table follows.
struct SNDSTREAMDATA {
  kestrel::be_u32 frames;
};
static_assert(sizeof(SNDSTREAMDATA) == 4);

// Bytes one frame of one channel takes, for the codecs whose data is laid out per
// frame; 0 for block codecs, whose decoders bound their reads themselves.
inline constexpr uint32_t SndStreamBytesPerFrame(uint8_t codec) { return codec == 7 ? 2 : 0; }
