#pragma once
// Re-wraps a Layer III stream encoded without a bit reservoir into the sound engine's
// own container (sound/CDEDuruz3.h): each granule becomes a frame of its own behind a
// marker byte, with a one-byte header, a granule bit, that granule's side information
// and its main data, padded to a byte.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// The frames of a Layer III stream, each a whole frame (header to its last byte).
// False with `error` for a stream that is not Layer III, is cut short or changes its
// sample rate or channel mode.
bool SplitLayer3Frames(const std::vector<uint8_t>& stream, std::vector<std::vector<uint8_t>>& frames,
                       std::string& error);

// Re-wraps every granule of `stream`. False with `error` when the stream cannot be
// split or a frame draws on a bit reservoir (main data begins before the frame).
bool RewrapLayer3(const std::vector<uint8_t>& stream, std::vector<uint8_t>& patch, std::string& error);

}  // namespace kestrel::tools
