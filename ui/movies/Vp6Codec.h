#pragma once
// The VP6 codec: a header chunk "MVhd" (picture width and height at 12 and 14, frame-rate
// numerator at 24 and denominator at 28), then key frames "MV0K" and inter frames "MV0F"
// each holding one compressed frame after the 8-byte chunk header.
//
// A header with a width, height or denominator of 0 ends the movie with a message naming
// it. A frame that fails to decode shows the last good picture; before the first good
// picture it gives no frame.

#include <cstdint>

#include "ui/movies/MovieDecoder.h"

namespace Movra {

inline constexpr uint32_t kVp6HeaderBytes = 30;

CODEC* VP6_CODEC_create();
bool VP6_CODEC_is_head_chunk_for_codec(uint32_t id);
bool VP6_CODEC_is_chunk_for_codec(uint32_t id);

}  // namespace Movra
