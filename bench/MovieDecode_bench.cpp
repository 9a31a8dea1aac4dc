// Full-motion movies: MAD decoding of a 640x448 movie in multiples of real time at
// 29.97 frames a second on one core (counter "realtime"), beside libavcodec's MPEG-1
// decoder on the same pictures; the VP6 path's cost per frame (chunk pull, decoder and
// codec wrapper) beside libavcodec's own decode of the same frames in the same run
// (counter "overhead_percent", goal <= 10); and the display's conversion of a decoded
// frame into its texture through the YUV palettes (counter "ms_per_frame").

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/writers/MovieWriter.h"
#include "ui/movies/MovieChunkPull.h"
#include "ui/movies/MovieDecoder.h"
#include "ui/movies/MovieHeapHooks.h"
#include "ui/movies/MovieYuv.h"

namespace {

constexpr int kMovieBenchWidth = 640;
constexpr int kMovieBenchHeight = 448;
constexpr int kMovieBenchFrames = 60;
constexpr double kMovieBenchRate = 29.97;

const std::vector<uint8_t>& MovieBenchFile() {
  static const std::vector<uint8_t> movie = [] {
    kestrel::tools::MovieSource source;
    source.width = kMovieBenchWidth;
    source.height = kMovieBenchHeight;
    source.frames = kMovieBenchFrames;
    source.scale = 3;
    source.pattern = "KEEMEEMEEMEE";
    return kestrel::tools::WriteMovie(source);
  }();
  return movie;
}

void BM_MadDecode640x448(benchmark::State& state) {
  Movra::UseMovieHeapHooks();
  const std::vector<uint8_t>& movie = MovieBenchFile();
  int frames = 0;
  for (auto _ : state) {
    Movra::MovieChunkPull pull(movie.data(), movie.size(), "bench.vp6");
    Movra::DECODER decoder(pull.Setup(2));
    frames = 0;
    while (Movra::FRAME* frame = decoder.GetFrame(0)) {
      benchmark::DoNotOptimize(frame->plane[0][0]);
      decoder.ReleaseFrame(frame);
      ++frames;
    }
  }
  state.counters["realtime"] =
      benchmark::Counter(frames / kMovieBenchRate, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_per_frame"] = static_cast<double>(movie.size()) / kMovieBenchFrames;
}
BENCHMARK(BM_MadDecode640x448)->Unit(benchmark::kMillisecond);

// The peer: the same pictures as MPEG-1 video (intra and predicted frames) through
// libavcodec's encoder once, then its decoder timed.
void BM_PeerMpeg1Decode640x448(benchmark::State& state) {
  static std::vector<std::vector<uint8_t>> packets;
  const AVCodec* encoderCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  if (encoderCodec == nullptr || decoderCodec == nullptr) {
    state.SkipWithError("libavcodec has no MPEG-1 video codec");
    return;
  }
  if (packets.empty()) {
    AVCodecContext* enc = avcodec_alloc_context3(encoderCodec);
    enc->width = kMovieBenchWidth;
    enc->height = kMovieBenchHeight;
    enc->time_base = AVRational{1001, 30000};
    enc->framerate = AVRational{30000, 1001};
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->gop_size = 12;
    enc->max_b_frames = 0;
    enc->bit_rate = 1500000;
    avcodec_open2(enc, encoderCodec, nullptr);
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kMovieBenchWidth;
    picture->height = kMovieBenchHeight;
    av_frame_get_buffer(picture, 0);
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i <= kMovieBenchFrames; ++i) {
      if (i < kMovieBenchFrames) {
        av_frame_make_writable(picture);
        const kestrel::tools::YuvPicture p = kestrel::tools::GeneratedMoviePicture(kMovieBenchWidth, kMovieBenchHeight, i);
        const std::vector<uint8_t>* planes[3] = {&p.y, &p.u, &p.v};
        for (int plane = 0; plane < 3; ++plane) {
          const int w = plane == 0 ? kMovieBenchWidth : kMovieBenchWidth / 2;
          const int h = plane == 0 ? kMovieBenchHeight : kMovieBenchHeight / 2;
          for (int y = 0; y < h; ++y) std::memcpy(picture->data[plane] + y * picture->linesize[plane], planes[plane]->data() + y * w, w);
        }
        picture->pts = i;
        avcodec_send_frame(enc, picture);
      } else {
        avcodec_send_frame(enc, nullptr);
      }
      while (avcodec_receive_packet(enc, packet) == 0) {
        packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
      }
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&enc);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  for (auto _ : state) {
    AVCodecContext* dec = avcodec_alloc_context3(decoderCodec);
    dec->thread_count = 1;
    avcodec_open2(dec, decoderCodec, nullptr);
    frames = 0;
    for (const std::vector<uint8_t>& p : packets) {
      av_new_packet(packet, static_cast<int>(p.size()));
      std::memcpy(packet->data, p.data(), p.size());
      avcodec_send_packet(dec, packet);
      av_packet_unref(packet);
      while (avcodec_receive_frame(dec, frame) == 0) ++frames;
    }
    avcodec_send_packet(dec, nullptr);
    while (avcodec_receive_frame(dec, frame) == 0) ++frames;
    avcodec_free_context(&dec);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  state.counters["realtime"] =
      benchmark::Counter(frames / kMovieBenchRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeerMpeg1Decode640x448)->Unit(benchmark::kMillisecond);

// The VP6 path against libavcodec alone, per frame of a 320x240 key-frame movie from
// the project's encoder: each iteration decodes the whole movie through the movie
// library (chunk pull, decoder, VP6 codec over libavcodec, frames handed out and given
// back) and then the same frames straight through libavcodec from packets made once.
void BM_Vp6PathBesideLibavcodec320x240(benchmark::State& state) {
  Movra::UseMovieHeapHooks();
  constexpr int kFrames = 60;
  static const std::vector<uint8_t> movie = [] {
    kestrel::tools::MovieSource source;
    source.codec = kestrel::tools::MovieCodec::Vp6;
    source.width = 320;
    source.height = 240;
    source.frames = kFrames;
    return kestrel::tools::WriteMovie(source);
  }();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6);
  if (codec == nullptr) {
    state.SkipWithError("libavcodec has no VP6 decoder");
    return;
  }
  std::vector<AVPacket*> packets;
  for (size_t at = 0; at + 8 <= movie.size();) {
    const uint32_t size = Movra::geti(movie.data() + at + 4, 4);
    if (std::memcmp(movie.data() + at, "MV0K", 4) == 0) {
      AVPacket* packet = av_packet_alloc();
      av_new_packet(packet, static_cast<int>(size - 8));
      std::memcpy(packet->data, movie.data() + at + 8, size - 8);
      packets.push_back(packet);
    }
    at += size;
  }
  AVFrame* frame = av_frame_alloc();
  auto decodeThroughPath = [&] {
    int frames = 0;
    Movra::MovieChunkPull pull(movie.data(), movie.size(), "bench.vp6");
    Movra::DECODER decoder(pull.Setup(2));
    while (Movra::FRAME* decoded = decoder.GetFrame(0)) {
      benchmark::DoNotOptimize(decoded->plane[0][0]);
      decoder.ReleaseFrame(decoded);
      ++frames;
    }
    return frames;
  };
  auto decodeThroughLibavcodec = [&] {
    int frames = 0;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = 320;
    context->height = 240;
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    for (AVPacket* packet : packets) {
      avcodec_send_packet(context, packet);
      while (avcodec_receive_frame(context, frame) == 0) {
        benchmark::DoNotOptimize(frame->data[0][0]);
        ++frames;
      }
    }
    avcodec_free_context(&context);
    return frames;
  };
  // The thread's own processor time (libavcodec decodes on the calling thread), so a
  // busy machine does not weigh on one side; the two take turns going first.
  auto threadSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
  };
  double pathSeconds = 0.0, peerSeconds = 0.0;
  int64_t pathFrames = 0, peerFrames = 0, turn = 0;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool path = (side ^ (turn & 1)) == 0;
      const double start = threadSeconds();
      const int frames = path ? decodeThroughPath() : decodeThroughLibavcodec();
      (path ? pathSeconds : peerSeconds) += threadSeconds() - start;
      (path ? pathFrames : peerFrames) += frames;
    }
    ++turn;
  }
  av_frame_free(&frame);
  for (AVPacket*& packet : packets) av_packet_free(&packet);
  if (pathFrames == 0 || peerFrames == 0) {
    state.SkipWithError("no VP6 frames decoded");
    return;
  }
  const double pathMs = 1e3 * pathSeconds / static_cast<double>(pathFrames);
  const double peerMs = 1e3 * peerSeconds / static_cast<double>(peerFrames);
  state.counters["path_ms_per_frame"] = pathMs;
  state.counters["libavcodec_ms_per_frame"] = peerMs;
  state.counters["overhead_percent"] = 100.0 * (pathMs - peerMs) / peerMs;
}
BENCHMARK(BM_Vp6PathBesideLibavcodec320x240)->Unit(benchmark::kMillisecond);

// The display's palette conversion of one 640x448 frame into its tiled 32-bit texels.
void BM_MovieFrameToTexels640x448(benchmark::State& state) {
  const kestrel::tools::YuvPicture p = kestrel::tools::GeneratedMoviePicture(kMovieBenchWidth, kMovieBenchHeight, 7);
  Movra::FRAME frame;
  frame.width = kMovieBenchWidth;
  frame.height = kMovieBenchHeight;
  frame.plane[0] = p.y.data();
  frame.plane[1] = p.u.data();
  frame.plane[2] = p.v.data();
  frame.stride[0] = kMovieBenchWidth;
  frame.stride[1] = frame.stride[2] = kMovieBenchWidth / 2;
  std::vector<uint8_t> texels(static_cast<size_t>(kMovieBenchWidth) * kMovieBenchHeight * 4);
  for (auto _ : state) {
    Movra::MovieFrameToTiledTexels(frame, texels.data());
    benchmark::DoNotOptimize(texels.data());
  }
  state.counters["ms_per_frame"] =
      benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MovieFrameToTexels640x448)->Unit(benchmark::kMillisecond);

}  // namespace
