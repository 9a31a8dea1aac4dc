// The mixer's decoders in multiples of real time on one core: VUZI ADPCM at 32 kHz and
// Mivox speech at 16 kHz, ten seconds of each decoded per iteration in requests of 96
// samples (one mixer slice), from data made by the encoders of tools/writers; and the
// time stretcher at twice the duration over 16-bit samples. The "xRealTime" counter is
// seconds of audio delivered per second of CPU.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/MathFun.h"
#include "sound/CMVBLKDecf.h"
#include "sound/CZQXABLKDecf.h"
#include "sound/SFilterTimeStretch.h"
#include "tools/writers/MivoxWriter.h"
#include "tools/writers/StretchTableWriter.h"
#include "tools/writers/VuziEncoder.h"

namespace {

constexpr int kSlice = 96;
constexpr int kSeconds = 10;

std::vector<int16_t> CodecBenchVoice(int rate) {
  std::vector<int16_t> s(static_cast<size_t>(rate * kSeconds));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double envelope = 0.6 + 0.4 * std::sin(kestrel::core::kTwoPi * 3.0 * t);
    s[i] = static_cast<int16_t>(envelope * (7000 * std::sin(kestrel::core::kTwoPi * 180.0 * t) +
                                            3000 * std::sin(kestrel::core::kTwoPi * 720.0 * t) +
                                            1200 * std::sin(kestrel::core::kTwoPi * 2300.0 * t)));
  }
  return s;
}

// Each iteration builds and feeds a new decoder, so that set-up is timed with the decoding.
// `samples` must be exactly what the data yields, and `version` is used for CMVBLKDecf alone.
template <typename Decoder>
void CodecBenchRun(benchmark::State& state, const std::vector<uint8_t>& data, int32_t samples, int rate,
                   int version) {
  std::vector<float> out(kSlice);
  for (auto _ : state) {
    Decoder decoder;
    // The discarded branch is not instantiated, so the other decoder type needs no
    // SetCodecVersion.
    if constexpr (std::is_same_v<Decoder, Snd::CMVBLKDecf>) decoder.SetCodecVersion(version);
    decoder.Feed(data.data(), static_cast<int32_t>(data.size()), samples);
    int32_t total = 0;
    // The last request may ask for more than remains: 320000 samples are 3333 slices and 32 over,
    // and the decoder must then return just those 32 for the total to match.
    while (total < samples) {
      const int32_t got = decoder.Decode(out.data(), kSlice);
      // Without this exit a decoder that runs dry early would keep the loop going for ever.
      if (got <= 0) break;
      total += got;
      benchmark::DoNotOptimize(out.data());
    }
    if (total != samples) state.SkipWithError("the decoder stopped early");
  }
  state.counters["xRealTime"] =
      benchmark::Counter(static_cast<double>(samples) / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VuziDecode(benchmark::State& state) {
  const std::vector<int16_t> voice = CodecBenchVoice(32000);
  const kestrel::tools::VuziEncoding e = kestrel::tools::EncodeVuzi(voice, true);
  CodecBenchRun<Snd::CZQXABLKDecf>(state, e.data, static_cast<int32_t>(voice.size()), 32000, 0);
}

void BM_MivoxDecode(benchmark::State& state) {
  const std::vector<int16_t> voice = CodecBenchVoice(16000);
  std::vector<uint8_t> bytes;
  std::string error;
  kestrel::tools::WriteMivox(kestrel::tools::EncodeMivox(voice, static_cast<int>(state.range(0))), bytes, error);
  // Only whole groups of 432 samples are expected back: 160000 gives 370 groups, or 159840
  // samples.
  const auto samples = static_cast<int32_t>(voice.size() / 432 * 432);
  CodecBenchRun<Snd::CMVBLKDecf>(state, bytes, samples, 16000, static_cast<int>(state.range(0)));
}

void BM_TimeStretchDouble(benchmark::State& state) {
  const std::vector<int16_t> voice = CodecBenchVoice(32000);
  const std::vector<uint8_t> table = kestrel::tools::WriteStretchTable(voice, 100);
  std::vector<float> source(voice.begin(), voice.end());
  std::vector<float> out(kSlice);
  // Summed over all iterations, which is why the counter below is a plain rate and not an
  // iteration-invariant one.
  int64_t delivered = 0;
  for (auto _ : state) {
    TIMESTRETCHSTATE s{};
    SFILTER_timestretchinit(&s, table.data(), -1);
    SFILTER_timestretchsetratio(&s, 8192);
    const float* read = source.data();
    for (;;) {
      const int32_t need = stretchframesneeded(&s, kSlice);
      // Tested before the call, so stretch never reads past the source; a slice that lacks its
      // full input is not delivered.
      if (s.framesLeft <= 0 || read + need > source.data() + source.size()) break;
      stretch(&s, kSlice, read, out.data());
      read += need;
      delivered += kSlice;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(delivered) / 32000.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_VuziDecode)->Unit(benchmark::kMillisecond);
// The argument goes to both the encoder and the decoder, which keeps their versions in step.
BENCHMARK(BM_MivoxDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeStretchDouble)->Unit(benchmark::kMillisecond);
