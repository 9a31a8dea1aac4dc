#pragma once
// The MAD video codec: key frames ("MADk"), predicted frames that become the new
// reference ("MADm") and predicted frames that are not kept ("MADe"), decoded macroblock
// by macroblock into pooled frames.
//
// Chunk layout after the 8-byte header: 4 bytes unread, the frame period (signed, in
// 1/65535 ms; first chunk only), width and height (16-bit; first chunk only), 1 byte
// unread, the quantiser scale (signed 8-bit), 2 bytes unread, then the bit stream.
//
// Damaged data ends the movie with a message naming it: a first chunk with a period,
// width or height of 0 or a size that is not a multiple of 16, a stream that does not
// begin with a key frame, a motion vector that reads outside the reference plane, a bit
// stream that ends mid-block or holds no code where one must be.

#include <cstdint>

#include "ui/movies/MovieDecoder.h"

namespace Movra {

inline constexpr uint32_t kMadHeaderBytes = 24;
inline constexpr int kMadMaxDimension = 2048;

CODEC* MAD_CODEC_create();
bool MAD_CODEC_is_chunk_for_codec(uint32_t id);

// The frame rate of a frame period in 1/65535 ms.
float MadFrameRate(int32_t period);

}  // namespace Movra
