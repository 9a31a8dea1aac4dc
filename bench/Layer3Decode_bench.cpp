// The engine's Layer III decoder in multiples of real time on one core, beside
// libavcodec's MP3 decoder on the same stream in the same run. The stream is made by
// libavcodec's MP3 encoder without a bit reservoir (10 s of music-like signal: tones,
// noise and clicks that switch to short blocks) and the engine decodes its granules
// re-wrapped into its own container. Counter "realtime" is seconds of sound decoded
// per second; "ns_per_sample" is per sample frame (all channels).

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>
#include <string>
#include <vector>

#include "sound/CDEDuruz3DecF.h"
#include "tools/writers/Layer3Peer.h"
#include "tools/writers/Layer3Rewrap.h"

namespace {

struct Layer3BenchStream {
  int rate = 0;
  int channels = 0;
  std::vector<uint8_t> mp3;
  std::vector<uint8_t> patch;
  std::vector<std::vector<uint8_t>> frames;
  size_t sampleFrames = 0;  // per channel, what the engine's decoder delivers
};

const char* const kLayer3BenchSources[] = {
    "rate 44100\nchannels 2\nstereo joint\nkbits 128\nseconds 10\ntone 262 0.3\ntone 330 0.2 0\ntone 392 0.2 1\n"
    "tone 2900 0.05\nnoise 0.05 9\nclick 0.5 0.4\n",
    "rate 44100\nchannels 1\nkbits 96\nseconds 10\ntone 440 0.3\ntone 1760 0.1\nnoise 0.05 4\nclick 0.5 0.4\n",
};

const Layer3BenchStream& Layer3StreamFor(int64_t which) {
  static Layer3BenchStream streams[2];
  Layer3BenchStream& s = streams[which];
  if (s.rate == 0) {
    kestrel::tools::Layer3Signal signal;
    std::string error;
    if (kestrel::tools::ParseLayer3Source(kLayer3BenchSources[which], signal, error) &&
        kestrel::tools::EncodeLayer3(signal, s.mp3, error) && kestrel::tools::RewrapLayer3(s.mp3, s.patch, error) &&
        kestrel::tools::SplitLayer3Frames(s.mp3, s.frames, error)) {
      s.rate = signal.sampleRate;
      s.channels = signal.channels;
    }
  }
  return s;
}

void ReportLayer3Speed(benchmark::State& state, const Layer3BenchStream& s, size_t sampleFrames) {
  const double seconds = static_cast<double>(sampleFrames) / s.rate;
  state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(sampleFrames) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(s.channels == 2 ? "joint stereo 44.1 kHz" : "mono 44.1 kHz");
}

void BM_Layer3EngineDecode(benchmark::State& state) {
  const Layer3BenchStream& s = Layer3StreamFor(state.range(0));
  if (s.rate == 0) {
    state.SkipWithError("no stream (libavcodec's MP3 encoder missing?)");
    return;
  }
  auto decoder = std::make_unique<Snd::CDEDuruz3DecF>();
  std::vector<float> left(576), right(576);
  float* outputs[2] = {left.data(), right.data()};
  size_t delivered = 0;
  for (auto _ : state) {
    decoder->Reset();
    decoder->Feed(s.patch.data(), static_cast<int32_t>(s.patch.size()), -1);
    delivered = 0;
    int n;
    while ((n = decoder->Decode(outputs, 576)) > 0) delivered += static_cast<size_t>(n);
    benchmark::DoNotOptimize(left.data());
  }
  if (decoder->Failed()) state.SkipWithError(decoder->Error());
  ReportLayer3Speed(state, s, delivered + Snd::CDEDuruz3DecF::kStartupSkip);
}

void BM_Layer3LibavcodecDecode(benchmark::State& state) {
  const Layer3BenchStream& s = Layer3StreamFor(state.range(0));
  const AVCodec* codec = avcodec_find_decoder_by_name("mp3float");
  if (s.rate == 0 || codec == nullptr) {
    state.SkipWithError("no stream or no MP3 decoder");
    return;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  avcodec_open2(context, codec, nullptr);
  size_t delivered = 0;
  for (auto _ : state) {
    avcodec_flush_buffers(context);
    delivered = 0;
    for (const std::vector<uint8_t>& bytes : s.frames) {
      packet->data = const_cast<uint8_t*>(bytes.data());
      packet->size = static_cast<int>(bytes.size());
      avcodec_send_packet(context, packet);
      while (avcodec_receive_frame(context, frame) == 0) {
        delivered += static_cast<size_t>(frame->nb_samples);
        av_frame_unref(frame);
      }
    }
  }
  packet->data = nullptr;
  packet->size = 0;
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  ReportLayer3Speed(state, s, delivered);
}

BENCHMARK(BM_Layer3EngineDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer3LibavcodecDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
