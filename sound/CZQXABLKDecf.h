#pragma once
// The VUZI ADPCM decoder (codec 10): each channel is a sequence of blocks of 28
// samples, either compressed (15 bytes: a header byte, predictor in the high nibble
// and shift in the low one, then 14 bytes of two 4-bit samples each, high nibble
// first) or raw (61 bytes: 0xEE, the big-endian history y[n-1] and y[n-2] for the
// next compressed block, then 28 big-endian 16-bit samples). Samples come out as
// floats at 16-bit scale.
//
// The decoder never reads past the bytes it was fed: a block that does not fit ends
// the section. Used by one unpack node, on the engine thread or under the engine lock.

#include <cstdint>

namespace Snd {

inline constexpr int32_t kVuziBlockSamples = 28;
inline constexpr int32_t kVuziBlockBytes = 15;
inline constexpr int32_t kVuziRawBlockBytes = 61;
inline constexpr uint8_t kVuziRawMarker = 0xEE;

// Predictor coefficients (c1, c2 of predictors 0..3) and the step of each shift and
// nibble: v x 2^(12 - s) for shifts 0..12 and 0 above, v the nibble as signed 4 bits.
extern const float xafilterf[4][2];
extern const float (*const xatablef)[16];  // [shift][nibble]

struct XAFSTATE {
  float yn1;  // y[n-1]
  float yn2;  // y[n-2]
};

// The block decoder's record: decodes whole blocks while `count` is above 0, 28
// samples a block (a count that is not a multiple of 28 ends negative).
struct MXAPACKETF {
  int32_t count;
  float yn1;
  float yn2;
  const uint8_t* input;
  const uint8_t* inputEnd;  // blocks must end at or before it
  float* output;
};

// Bytes of the block at `block` given the bytes to `end`: 15 or 61, or 0 when the
// block does not fit.
int32_t VuziBlockBytes(const uint8_t* block, const uint8_t* end);
// One compressed block into 28 outputs, the history updated. Encoders use it as the
// reference decode.
void VuziDecodeCompressed(const uint8_t* block, float* output, float& yn1, float& yn2);
void process_raw_block(MXAPACKETF* record);
// Whole blocks; false when a block ran past inputEnd (the count is then left above 0).
bool decodexac(MXAPACKETF* record);

class CZQXABLKDecf {
 public:
  CZQXABLKDecf() = default;
  // 0; -1 for null data or while the previous section still has samples to deliver.
  int Feed(const uint8_t* data, int32_t byteCount, int32_t sampleCount);
  // Up to `maximum` samples into `output`: the number written; fewer once the section
  // is exhausted.
  int32_t Decode(float* output, int32_t maximum);
  XAFSTATE GetState() const { return XAFSTATE{mPacket.yn1, mPacket.yn2}; }
  void SetState(const XAFSTATE& state) {
    mPacket.yn1 = state.yn1;
    mPacket.yn2 = state.yn2;
  }
  int32_t SamplesToDeliver() const { return mToDeliver; }

 private:
  void Exhaust();

  int32_t mBufferLeft = 0;   // samples still in the block buffer
  int32_t mToDeliver = 0;    // samples of the fed section still to deliver
  int32_t mByteCount = 0;
  int32_t mBufferRead = 0;   // next sample of the block buffer
  float mBlock[2 + kVuziBlockSamples] = {};
  MXAPACKETF mPacket{0, 0.0f, 0.0f, nullptr, nullptr, nullptr};
};

}  // namespace Snd
