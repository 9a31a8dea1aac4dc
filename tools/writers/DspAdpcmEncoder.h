#pragma once
// An encoder for the audio DSP's ADPCM (platform/ax/DspAdpcm.h): it designs eight
// second-order predictors for the sound (least-squares predictors of its frames,
// clustered), then codes each 14-sample frame with the predictor and scale whose
// decoded samples lie closest to the input, predicting from the decoder's own output
// so that errors never accumulate.

#include <cstdint>
#include <vector>

namespace kestrel::tools {

struct DspAdpcmEncoding {
  int16_t coefficients[16] = {};
  std::vector<uint8_t> data;       // whole frames
  uint8_t firstPredScale = 0;      // the first frame's header
  // The decoder's state at the loop start, when asked for one.
  uint8_t loopPredScale = 0;
  int16_t loopYn1 = 0;
  int16_t loopYn2 = 0;
};

// Encodes the samples; `loopStart` (or -1) names the sample whose decoding state the
// loop context records.
DspAdpcmEncoding EncodeDspAdpcm(const std::vector<int16_t>& samples, int64_t loopStart);

}  // namespace kestrel::tools
