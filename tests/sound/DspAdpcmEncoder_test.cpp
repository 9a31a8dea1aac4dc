// The DSP ADPCM encoder of the tools: what the DSP's decoder makes of its frames stays
// within the codec's error of the input, and the loop context it records restarts
// the decoding exactly where the samples loop.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/MathFun.h"
#include "platform/ax/DspAdpcm.h"
#include "tools/writers/DspAdpcmEncoder.h"

namespace dsp_adpcm_encoder_test {
namespace {

std::vector<int16_t> Signal(size_t n, double hz, double amplitude, double noise) {
  std::vector<int16_t> s(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double random = (static_cast<double>(seed >> 8 & 0xFFFF) / 65535.0 - 0.5) * 2.0 * noise;
    s[i] = static_cast<int16_t>(amplitude * std::sin(kestrel::core::kTwoPi * hz * static_cast<double>(i) / 32000.0) + random);
  }
  return s;
}

// Signal to error ratio in dB of the decoding against the input.
double SignalToError(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded) {
  double signal = 0.0;
  double error = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    signal += static_cast<double>(input[i]) * input[i];
    error += static_cast<double>(input[i] - decoded[i]) * (input[i] - decoded[i]);
  }
  return 10.0 * std::log10(signal / std::max(error, 1.0));
}

TEST(DspAdpcmEncoder, DecodingStaysWithinTheCodecsError) {
  const struct {
    double hz;
    double amplitude;
    double noise;
    double leastDb;
  } cases[] = {{440.0, 16000.0, 0.0, 30.0}, {3000.0, 8000.0, 0.0, 20.0}, {200.0, 12000.0, 2000.0, 18.0},
               {100.0, 30000.0, 0.0, 30.0}};
  for (const auto& c : cases) {
    const std::vector<int16_t> input = Signal(3000, c.hz, c.amplitude, c.noise);
    const kestrel::tools::DspAdpcmEncoding e = kestrel::tools::EncodeDspAdpcm(input, -1);
    ASSERT_EQ(e.data.size(), DspAdpcmBytes(3000));
    EXPECT_EQ(e.firstPredScale, e.data[0]);
    std::vector<int16_t> decoded(input.size());
    DspAdpcmDecode(e.data.data(), static_cast<uint32_t>(input.size()), e.coefficients, 0, 0, decoded.data());
    EXPECT_GT(SignalToError(input, decoded), c.leastDb) << c.hz;
  }
  // Silence codes as silence.
  const std::vector<int16_t> silence(100, 0);
  const kestrel::tools::DspAdpcmEncoding e = kestrel::tools::EncodeDspAdpcm(silence, -1);
  std::vector<int16_t> decoded(100, 1);
  DspAdpcmDecode(e.data.data(), 100, e.coefficients, 0, 0, decoded.data());
  EXPECT_EQ(decoded, silence);
}

// Decoding from the loop start's frame with the loop context gives what a decoding
// from the start gives there: a loop repeats seamlessly.
TEST(DspAdpcmEncoder, TheLoopContextRestartsTheDecodingExactly) {
  const std::vector<int16_t> input = Signal(700, 500.0, 12000.0, 500.0);
  for (int64_t loopStart : {0, 14, 33, 140}) {
    const kestrel::tools::DspAdpcmEncoding e = kestrel::tools::EncodeDspAdpcm(input, loopStart);
    std::vector<int16_t> whole(input.size());
    DspAdpcmDecode(e.data.data(), static_cast<uint32_t>(input.size()), e.coefficients, 0, 0, whole.data());
    // From the loop start's frame, with the frame's own header and the context's history.
    const size_t frame = static_cast<size_t>(loopStart) / kDspAdpcmFrameSamples;
    EXPECT_EQ(e.loopPredScale, e.data[frame * kDspAdpcmFrameBytes]) << loopStart;
    const size_t within = static_cast<size_t>(loopStart) % kDspAdpcmFrameSamples;
    std::vector<int16_t> again(input.size() - frame * kDspAdpcmFrameSamples);
    int16_t yn1 = e.loopYn1;
    int16_t yn2 = e.loopYn2;
    const uint8_t* data = e.data.data() + frame * kDspAdpcmFrameBytes;
    for (size_t s = within; s < again.size(); ++s) {
      const uint8_t* f = data + s / kDspAdpcmFrameSamples * kDspAdpcmFrameBytes;
      const uint8_t byte = f[1 + s % kDspAdpcmFrameSamples / 2];
      const int raw = (s % kDspAdpcmFrameSamples) % 2 == 0 ? byte >> 4 : byte & 0xF;
      again[s] = DspAdpcmStep(raw >= 8 ? raw - 16 : raw, f[0], e.coefficients, yn1, yn2);
    }
    for (size_t s = within; s < again.size(); ++s) {
      ASSERT_EQ(again[s], whole[frame * kDspAdpcmFrameSamples + s]) << loopStart << " " << s;
    }
  }
}

}  // namespace
}  // namespace dsp_adpcm_encoder_test
