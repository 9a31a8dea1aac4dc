#pragma once
// An encoder for VUZI ADPCM (sound/CZQXABLKDecf.h): each block of 28 samples is coded
// with the predictor and shift whose decoded samples lie closest to the input,
// predicting from the decoder's own output so that errors never accumulate. The
// decode it chooses by is the engine's own block decoder, so `reference` is bit for
// bit what the engine's decoder gives for `data`.

#include <cstdint>
#include <vector>

namespace kestrel::tools {

struct VuziEncoding {
  std::vector<uint8_t> data;    // whole blocks
  std::vector<float> reference; // the decoder's samples, a multiple of 28
};

// `rawBlocks`: blocks that code too coarsely (largest error above 1/16 of full
// scale) are written raw; without it every block is compressed (the single block
// sequence of a looping sample must be).
VuziEncoding EncodeVuzi(const std::vector<int16_t>& samples, bool rawBlocks);

}  // namespace kestrel::tools
