/*
 * Codes samples block by block through an exhaustive search: 4 predictors times 13 shifts, 52
 * candidates, of which the smallest squared error wins. The history the chosen block leaves behind
 * (yn1, yn2) is what the next block predicts from, so blocks must be coded in order.
 */
#include "tools/writers/VuziEncoder.h"

#include <algorithm>
#include <cmath>

#include "sound/CZQXABLKDecf.h"

namespace kestrel::tools {

namespace {

constexpr int kBlock = Snd::kVuziBlockSamples;
constexpr float kRawErrorLimit = 2048.0f;

struct VuziCandidate {
  uint8_t bytes[Snd::kVuziBlockBytes] = {};
  float decoded[kBlock] = {};
  float yn1 = 0.0f;
  float yn2 = 0.0f;
  float error = 0.0f;     // squared
  float largest = 0.0f;   // largest absolute error
};

// Codes one block with predictor p and shift s against the decoder's history.
VuziCandidate VuziTry(const int16_t* x, int p, int s, float yn1, float yn2) {
  VuziCandidate c;
  // The header byte holds the predictor in its high half and the shift in its low half: p = 2, s =
  // 5 gives 0x25.
  c.bytes[0] = static_cast<uint8_t>(p << 4 | s);
  const float c1 = Snd::xafilterf[p][0];
  const float c2 = Snd::xafilterf[p][1];
  // The step runs from 4096 at shift 0 down to 1 at shift 12, the last shift the search tries.
  const float step = static_cast<float>(1 << (12 - s));
  float y1 = yn1;
  float y2 = yn2;
  for (int i = 0; i < kBlock; ++i) {
    const float predicted = c1 * y1 + c2 * y2;
    // For a sample of 1000, a prediction of 100 and step 256, 900 / 256 = 3.52 rounds to 4. The
    // clamp keeps the result within a signed nibble.
    const int q = std::clamp(static_cast<int>(std::lround((static_cast<float>(x[i]) - predicted) / step)), -8, 7);
    const uint8_t nibble = static_cast<uint8_t>(q & 0x0F);
    // Even samples take the high nibble, odd ones the low; the OR relies on `bytes` starting as
    // zeros.
    c.bytes[1 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
    const float y = Snd::xatablef[s][nibble] + c1 * y1 + c2 * y2;
    y2 = y1;
    y1 = y;
  }
  // The decoder has to start from the history before this block, not from y1 and y2, which have
  // already moved past it.
  c.yn1 = yn1;
  c.yn2 = yn2;
  Snd::VuziDecodeCompressed(c.bytes, c.decoded, c.yn1, c.yn2);
  for (int i = 0; i < kBlock; ++i) {
    const float e = c.decoded[i] - static_cast<float>(x[i]);
    c.error += e * e;
    c.largest = std::max(c.largest, std::abs(e));
  }
  return c;
}

}  // namespace

VuziEncoding EncodeVuzi(const std::vector<int16_t>& samples, bool rawBlocks) {
  VuziEncoding out;
  // Rounds up: 30 samples make 2 blocks, the second filled out with 26 zeros, so the reference can
  // be longer than the input.
  const size_t blocks = (samples.size() + kBlock - 1) / kBlock;
  std::vector<int16_t> padded(samples);
  padded.resize(blocks * kBlock, 0);
  float yn1 = 0.0f;
  float yn2 = 0.0f;
  for (size_t b = 0; b < blocks; ++b) {
    const int16_t* x = padded.data() + b * kBlock;
    VuziCandidate best;
    best.error = INFINITY;
    for (int p = 0; p < 4; ++p) {
      for (int s = 0; s <= 12; ++s) {
        VuziCandidate c = VuziTry(x, p, s, yn1, yn2);
        // The strict comparison keeps the earlier candidate on a tie.
        if (c.error < best.error) best = c;
      }
    }
    if (rawBlocks && best.largest > kRawErrorLimit) {
      // A raw block: its samples exactly, and its own last two samples as the history
      // the next block predicts from.
      const int16_t h1 = x[kBlock - 1];
      const int16_t h2 = x[kBlock - 2];
      // Marker, last sample, second last sample, then the 28 samples, all high byte first: 5 + 56
      // = 61 bytes.
      std::vector<uint8_t> raw = {Snd::kVuziRawMarker, static_cast<uint8_t>(h1 >> 8), static_cast<uint8_t>(h1),
                                  static_cast<uint8_t>(h2 >> 8), static_cast<uint8_t>(h2)};
      for (int i = 0; i < kBlock; ++i) {
        raw.push_back(static_cast<uint8_t>(static_cast<uint16_t>(x[i]) >> 8));
        raw.push_back(static_cast<uint8_t>(x[i]));
      }
      Snd::MXAPACKETF record{kBlock, yn1, yn2, raw.data(), raw.data() + raw.size(), nullptr};
      float decoded[kBlock];
      record.output = decoded;
      Snd::decodexac(&record);
      yn1 = record.yn1;
      yn2 = record.yn2;
      out.data.insert(out.data.end(), raw.begin(), raw.end());
      out.reference.insert(out.reference.end(), decoded, decoded + kBlock);
      continue;
    }
    yn1 = best.yn1;
    yn2 = best.yn2;
    out.data.insert(out.data.end(), best.bytes, best.bytes + Snd::kVuziBlockBytes);
    out.reference.insert(out.reference.end(), best.decoded, best.decoded + kBlock);
  }
  return out;
}

}  // namespace kestrel::tools
