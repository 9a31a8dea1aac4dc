#pragma once
// The DSP's ADPCM: frames of 8 bytes, a header byte (predictor index in the high
// nibble, scale exponent in the low) and 14 signed 4-bit samples, high nibble first.
// A sample is ((nibble << scale) << 11 + 1024 + c1 yn1 + c2 yn2) >> 11, clamped to
// 16 bits, with the frame's predictor pair (c1, c2) of 8 and the two samples before
// it. The encoder in tools/ predicts with this same step.

#include <cstdint>

inline constexpr int kDspAdpcmFrameBytes = 8;
inline constexpr int kDspAdpcmFrameSamples = 14;
inline constexpr int kDspAdpcmFrameNibbles = 16;

// One sample from a signed nibble (-8..7), updating the history.
inline int16_t DspAdpcmStep(int nibble, int predScale, const int16_t* coefficients, int16_t& yn1, int16_t& yn2) {
  const int predictor = (predScale >> 4) & 7;
  const int scale = predScale & 0xF;
  const int64_t c1 = coefficients[predictor * 2];
  const int64_t c2 = coefficients[predictor * 2 + 1];
  int64_t value = (static_cast<int64_t>(nibble) * (1 << scale) * 2048 + 1024 + c1 * yn1 + c2 * yn2) >> 11;
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32768;
  yn2 = yn1;
  yn1 = static_cast<int16_t>(value);
  return yn1;
}

// Bytes of `samples` samples.
inline uint32_t DspAdpcmBytes(uint32_t samples) {
  return (samples + kDspAdpcmFrameSamples - 1) / kDspAdpcmFrameSamples * kDspAdpcmFrameBytes;
}

// The nibble address of sample `sample` of data starting at nibble `start` (a frame
// start): past the frame headers.
inline uint32_t DspAdpcmNibble(uint32_t start, uint32_t sample) {
  return start + sample / kDspAdpcmFrameSamples * kDspAdpcmFrameNibbles + sample % kDspAdpcmFrameSamples + 2;
}

// The sample at nibble offset `offset` from a frame start (a header nibble counts as
// the frame's first sample).
inline uint32_t DspAdpcmSampleAt(uint32_t offset) {
  const uint32_t within = offset % kDspAdpcmFrameNibbles;
  return offset / kDspAdpcmFrameNibbles * kDspAdpcmFrameSamples + (within < 2 ? 0 : within - 2);
}

// Decodes `samples` samples from the start of `data` with starting history.
void DspAdpcmDecode(const uint8_t* data, uint32_t samples, const int16_t coefficients[16], int16_t yn1, int16_t yn2,
                    int16_t* out);
