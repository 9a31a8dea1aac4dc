/*
 * Compresses 16-bit PCM into 4-bit ADPCM frames by exhaustive search. DesignPredictors first fixes
 * one coefficient table for the whole sound. EncodeDspAdpcm then walks the frames in order and has
 * TryFrame code each one with every predictor and scale, 8 x 13 = 104 attempts, keeping the
 * attempt with the least squared error. The last two decoded samples, yn1 and yn2, pass from frame
 * to frame, so a frame can only be coded once the one before it is settled.
 */
#include "tools/writers/DspAdpcmEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/ax/DspAdpcm.h"

namespace kestrel::tools {

namespace {

constexpr int kPredictors = 8;
// The largest step is 1 << 12 = 4096, with which nibbles -8 to 7 span -32768 to 28672, nearly the
// whole 16-bit range.
constexpr int kMostScale = 12;
constexpr double kCoefficientOne = 2048.0;
constexpr int kClusterRounds = 12;

using Pair = std::array<double, 2>;

// Predictors a sound starts from before its own frames move them.
constexpr Pair kSeeds[kPredictors] = {{0.0, 0.0},   {1.0, 0.0},   {1.9, -0.95}, {1.6, -0.7},
                                      {1.2, -0.35}, {0.5, 0.0},   {1.98, -0.99}, {0.9, -0.2}};

// The least-squares predictor (c1, c2) of x[n] from x[n-1], x[n-2] over one frame.
bool FramePredictor(const std::vector<int16_t>& x, size_t start, size_t count, Pair& pair) {
  // Sums of the normal equations. The history reaches back into the previous frame, and samples
  // before the sound count as zero.
  double r11 = 0, r12 = 0, r22 = 0, b1 = 0, b2 = 0;
  for (size_t n = start; n < start + count; ++n) {
    const double y1 = n >= 1 ? x[n - 1] : 0.0;
    const double y2 = n >= 2 ? x[n - 2] : 0.0;
    r11 += y1 * y1;
    r12 += y1 * y2;
    r22 += y2 * y2;
    b1 += x[n] * y1;
    b2 += x[n] * y2;
  }
  const double det = r11 * r22 - r12 * r12;
  // A silent or constant frame makes the two equations (nearly) dependent, so it has no single
  // solution and gives no predictor. The added 1.0 keeps the test true when all sums are zero.
  if (std::fabs(det) < 1e-6 * (r11 * r22 + 1.0)) return false;
  pair = {(b1 * r22 - b2 * r12) / det, (r11 * b2 - r12 * b1) / det};
  return std::isfinite(pair[0]) && std::isfinite(pair[1]);
}

// Eight predictors: the seeds moved to the means of the frames' predictors nearest them.
void DesignPredictors(const std::vector<int16_t>& x, int16_t coefficients[16]) {
  std::vector<Pair> frames;
  for (size_t start = 0; start < x.size(); start += kDspAdpcmFrameSamples) {
    Pair pair;
    const size_t count = std::min<size_t>(kDspAdpcmFrameSamples, x.size() - start);
    if (FramePredictor(x, start, count, pair)) {
      // Times 2048, a limit of 15 gives 30720, which still fits the 16-bit coefficients.
      pair[0] = std::clamp(pair[0], -15.0, 15.0);
      pair[1] = std::clamp(pair[1], -15.0, 15.0);
      frames.push_back(pair);
    }
  }
  std::array<Pair, kPredictors> centres;
  std::copy(std::begin(kSeeds), std::end(kSeeds), centres.begin());
  // Each round assigns every frame's pair to its nearest centre, then moves the centres to the
  // means. With no usable frames the seeds stand as they are.
  for (int round = 0; round < kClusterRounds && !frames.empty(); ++round) {
    std::array<Pair, kPredictors> sums{};
    std::array<int, kPredictors> counts{};
    for (const Pair& p : frames) {
      int best = 0;
      double bestDistance = std::numeric_limits<double>::max();
      for (int k = 0; k < kPredictors; ++k) {
        const double d = (p[0] - centres[k][0]) * (p[0] - centres[k][0]) + (p[1] - centres[k][1]) * (p[1] - centres[k][1]);
        if (d < bestDistance) {
          bestDistance = d;
          best = k;
        }
      }
      sums[best][0] += p[0];
      sums[best][1] += p[1];
      ++counts[best];
    }
    // The silent predictor stays: it codes silence and the first frame well.
    for (int k = 1; k < kPredictors; ++k) {
      // A centre that drew no frames keeps its place, which also avoids dividing by zero.
      if (counts[k] > 0) centres[k] = {sums[k][0] / counts[k], sums[k][1] / counts[k]};
    }
  }
  for (int k = 0; k < kPredictors; ++k) {
    for (int j = 0; j < 2; ++j) {
      // Coefficients are fixed point with 2048 as 1.0: 1.9 becomes 3891 and -0.95 becomes -1946.
      coefficients[k * 2 + j] = static_cast<int16_t>(std::clamp<long>(std::lround(centres[k][j] * kCoefficientOne), -32768, 32767));
    }
  }
}

// One attempt at a frame. The error stays at the maximum until the attempt is finished, so an
// abandoned one can't win.
struct FrameCode {
  double error = std::numeric_limits<double>::max();
  uint8_t header = 0;
  int8_t nibbles[kDspAdpcmFrameSamples] = {};
  int16_t decoded[kDspAdpcmFrameSamples] = {};
};

// Codes one frame with a predictor and scale, from the decoder's history.
FrameCode TryFrame(const int16_t* x, int count, const int16_t coefficients[16], int predictor, int scale, int16_t yn1,
                   int16_t yn2, double bound) {
  FrameCode code;
  // Predictor in the high nibble, scale in the low one: predictor 7 with scale 12 gives 0x7C.
  code.header = static_cast<uint8_t>(predictor << 4 | scale);
  double error = 0.0;
  const double c1 = coefficients[predictor * 2];
  const double c2 = coefficients[predictor * 2 + 1];
  for (int i = 0; i < kDspAdpcmFrameSamples; ++i) {
    // Places past the end of the sound are coded towards zero, but their error isn't counted.
    const double target = i < count ? x[i] : 0.0;
    const double predicted = (c1 * yn1 + c2 * yn2 + 1024.0) / kCoefficientOne;
    // With target 100, prediction 60 and scale 3, this is 40 / 8 = 5, so 4, 5 and 6 are tried. Far
    // outside the range, all three clamp to the same end nibble.
    const long ideal = std::lround((target - predicted) / static_cast<double>(1 << scale));
    // The nearest nibble and its neighbour: the decoder's rounding decides.
    int bestNibble = 0;
    int16_t bestValue = 0;
    double bestError = std::numeric_limits<double>::max();
    for (long candidate = ideal - 1; candidate <= ideal + 1; ++candidate) {
      const int nibble = static_cast<int>(std::clamp(candidate, -8L, 7L));
      // Each candidate starts from its own copies, so a trial leaves yn1 and yn2 as they were.
      int16_t a = yn1;
      int16_t b = yn2;
      const int16_t value = DspAdpcmStep(nibble, code.header, coefficients, a, b);
      const double e = (value - target) * (value - target);
      if (e < bestError) {
        bestError = e;
        bestNibble = nibble;
        bestValue = value;
      }
    }
    code.nibbles[i] = static_cast<int8_t>(bestNibble);
    code.decoded[i] = bestValue;
    yn2 = yn1;
    yn1 = bestValue;
    if (i < count) error += bestError;
    // On a tie the earlier attempt is kept: the lower predictor, then the lower scale.
    if (error >= bound) return code;  // no better than the best so far
  }
  code.error = error;
  return code;
}

}  // namespace

DspAdpcmEncoding EncodeDspAdpcm(const std::vector<int16_t>& samples, int64_t loopStart) {
  DspAdpcmEncoding out;
  DesignPredictors(samples, out.coefficients);
  // Rounds up to whole frames: 15 samples take 2.
  const size_t frames = (samples.size() + kDspAdpcmFrameSamples - 1) / kDspAdpcmFrameSamples;
  out.data.assign(frames * kDspAdpcmFrameBytes, 0);
  int16_t yn1 = 0;
  int16_t yn2 = 0;
  for (size_t f = 0; f < frames; ++f) {
    const size_t start = f * kDspAdpcmFrameSamples;
    const int count = static_cast<int>(std::min<size_t>(kDspAdpcmFrameSamples, samples.size() - start));
    FrameCode best;
    for (int predictor = 0; predictor < kPredictors; ++predictor) {
      for (int scale = 0; scale <= kMostScale; ++scale) {
        FrameCode code = TryFrame(samples.data() + start, count, out.coefficients, predictor, scale, yn1, yn2, best.error);
        if (code.error < best.error) best = code;
      }
    }
    uint8_t* frame = out.data.data() + f * kDspAdpcmFrameBytes;
    frame[0] = best.header;
    for (int i = 0; i < kDspAdpcmFrameSamples; ++i) {
      // The mask keeps the two's complement bits: -3 becomes 0xD, and followed by 5 it packs to
      // 0xD5. The OR below relies on the data having been zeroed.
      const auto nibble = static_cast<uint8_t>(best.nibbles[i] & 0xF);
      frame[1 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
    }
    if (f == 0) out.firstPredScale = best.header;
    // Replays the decoded frame to carry the history on. The loop state is taken before the shift,
    // so for loop start 20 it holds decoded samples 19 and 18. A loop start of -1 matches no
    // sample.
    for (int i = 0; i < kDspAdpcmFrameSamples; ++i) {
      const int64_t sample = static_cast<int64_t>(start) + i;
      if (sample == loopStart) {
        out.loopPredScale = best.header;
        out.loopYn1 = yn1;
        out.loopYn2 = yn2;
      }
      yn2 = yn1;
      yn1 = best.decoded[i];
    }
  }
  return out;
}

}  // namespace kestrel::tools
