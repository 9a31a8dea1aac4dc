// The sound engine's mix of 48 voices, a second of audio per iteration (333 frames of
// 96 samples at 32 kHz): 36 DSP voices (half the DSP's ADPCM, half 16-bit PCM) decoded
// and resampled by the emulated DSP, and 12 mixer voices of 16-bit PCM through their
// pitch, low-pass and high-pass nodes, all at assorted pitches, summed to the output.
// The "xRealTime" counter is seconds of audio mixed per second of CPU on one core.
//
// Beside it, in the same run, a peer does the same decoding, resampling and summing of
// 48 voices through libswresample (a context per voice from its rate at its pitch to
// 32 kHz, in blocks of ten frames); both report output samples a second (items).

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstring>
#include <vector>

#include "core/MathFun.h"
#include "platform/ax/AX.h"
#include "platform/ax/DspAdpcm.h"
#include "platform/os/OSArena.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"
#include "tools/writers/DspAdpcmEncoder.h"
#include "tools/writers/SoundBankWriter.h"

namespace {

using kestrel::tools::SoundBankPatch;
constexpr double kTwoPi = kestrel::core::kTwoPi;
using kestrel::tools::SoundBankTimbre;
using kestrel::tools::SoundCodec;

constexpr int kFramesPerSecond = 333;
constexpr int kOutputRate = 32000;
constexpr int kDspVoices = 36;
constexpr int kMixerVoices = 12;
constexpr int kVoices = kDspVoices + kMixerVoices;
constexpr int kSampleRate = 22050;
constexpr size_t kSampleLength = 22050;  // a second, looped
constexpr uint32_t kHeapOffset = 8u << 20;
constexpr uint32_t kImageOffset = 12u << 20;

uint8_t* Arena(uint32_t offset) { return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + offset; }

std::vector<int16_t> Sound(int voice) {
  std::vector<int16_t> s(kSampleLength);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    s[i] = static_cast<int16_t>(6000 * std::sin(kTwoPi * (110.0 + 37.0 * voice) * t) +
                                2000 * std::sin(kTwoPi * 1760.0 * t));
  }
  return s;
}

// The pitch of voice v (4.12): from 0.5 to about 1.9.
uint16_t Pitch(int voice) { return static_cast<uint16_t>(2048 + 120 * voice); }

// Three looping patches: ADPCM and 16-bit PCM on the DSP, 16-bit PCM on the mixer.
std::vector<SoundBankPatch> Patches() {
  std::vector<SoundBankPatch> patches(3);
  const SoundCodec codecs[3] = {SoundCodec::Adpcm, SoundCodec::Pcm16, SoundCodec::Pcm16};
  const uint16_t render[3] = {0x200, 0x200, 0x4};
  for (int p = 0; p < 3; ++p) {
    SoundBankTimbre t;
    t.rate = kSampleRate;
    t.samples = Sound(p);
    t.codec = codecs[p];
    t.renderFlags = render[p];
    t.loopStart = 0;
    t.loopEnd = kSampleLength - 1;
    t.values.emplace_back(0x06, 60);
    patches[p].timbres.push_back(t);
  }
  return patches;
}

void BM_SoundEngineMix48Voices(benchmark::State& state) {
  Snd::System::SetVoices(Snd::kDeviceMixer, kMixerVoices);
  Snd::Memory::SetHeap(Snd::kDeviceMixer, Arena(kHeapOffset), 0x100000);
  Snd::System::Init(0);
  if (!Snd::System::IsInited()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  // The bench thread renders the frames itself: the engine thread is not woken.
  AXRegisterAuxACallback(nullptr, nullptr);
  const std::vector<uint8_t> image = kestrel::tools::WriteSoundBank(Patches());
  std::memcpy(Arena(kImageOffset), image.data(), image.size());
  SNDSYS_entercritical();
  int bank = -1;
  SNDbankadd(&bank, Arena(kImageOffset), static_cast<uint32_t>(image.size()));
  int started = 0;
  for (int v = 0; v < kVoices; ++v) {
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    options.pitchMult = Pitch(v);
    options.azimuth = static_cast<uint16_t>(v * 1365);
    options.volume = 40;
    if (v >= kDspVoices) {
      options.lowPass = 6000;
      options.highPass = 80;
    }
    if (SNDBANK_play(bank, v < kDspVoices ? v % 2 : 2, &options) >= 0) ++started;
  }
  if (started != kVoices) state.SkipWithError("not every voice started");
  int16_t stereo[2 * AX_FRAME_SAMPLES];
  int32_t blocks[4][kSndSliceSamples];
  int32_t* out[4] = {blocks[0], blocks[1], blocks[2], blocks[3]};
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
      MIX_audioslice(out, kSndSliceSamples);
      AXRenderFrame(stereo);
    }
    benchmark::DoNotOptimize(stereo);
    benchmark::ClobberMemory();
  }
  SNDbankremove(bank);
  SNDSYS_leavecritical();
  Snd::System::Restore();
  const double samples = static_cast<double>(kFramesPerSecond) * kSndSliceSamples;
  state.counters["xRealTime"] = benchmark::Counter(samples / kOutputRate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));  // output samples
}
BENCHMARK(BM_SoundEngineMix48Voices)->Unit(benchmark::kMillisecond);

// The peer: each voice's samples decoded as the DSP decodes them (ADPCM) or from
// big-endian PCM, resampled by libswresample from its rate at its pitch, and summed at
// its gains into a stereo float mix.
struct PeerVoice {
  SwrContext* context = nullptr;
  std::vector<int16_t> decoded;  // the whole looped sample, decoded once a block
  size_t position = 0;
  float left = 0.0f;
  float right = 0.0f;
  bool adpcm = false;
  kestrel::tools::DspAdpcmEncoding encoding;
  std::vector<uint8_t> pcm;  // big-endian
};

void BM_SwresamplePeerMix48Voices(benchmark::State& state) {
  constexpr int kBlock = 10 * kSndSliceSamples;
  std::vector<PeerVoice> voices(kVoices);
  for (int v = 0; v < kVoices; ++v) {
    PeerVoice& p = voices[static_cast<size_t>(v)];
    const std::vector<int16_t> sound = Sound(v < kDspVoices ? v % 2 : 2);
    p.adpcm = v < kDspVoices && v % 2 == 0;
    if (p.adpcm) {
      p.encoding = kestrel::tools::EncodeDspAdpcm(sound, 0);
    } else {
      p.pcm.resize(sound.size() * 2);
      for (size_t i = 0; i < sound.size(); ++i) {
        p.pcm[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(sound[i]) >> 8);
        p.pcm[2 * i + 1] = static_cast<uint8_t>(sound[i]);
      }
    }
    const int inRate = static_cast<int>(std::lround(kSampleRate * Pitch(v) / 4096.0));
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&p.context, &mono, AV_SAMPLE_FMT_FLT, kOutputRate, &mono, AV_SAMPLE_FMT_S16, inRate, 0,
                            nullptr) < 0 ||
        swr_init(p.context) < 0) {
      state.SkipWithError("libswresample refused a context");
      return;
    }
    const float azimuth = static_cast<float>(v) * 1365.0f / 65536.0f * kestrel::core::kTwoPi;
    p.left = 0.3f * std::cos(azimuth * 0.5f);
    p.right = 0.3f * std::sin(azimuth * 0.5f);
  }
  std::vector<int16_t> input;
  std::vector<float> resampled(kBlock + 64);
  std::vector<float> mix(2 * kBlock);
  const int blocks = kFramesPerSecond / 10;
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) {
      std::fill(mix.begin(), mix.end(), 0.0f);
      for (int v = 0; v < kVoices; ++v) {
        PeerVoice& p = voices[static_cast<size_t>(v)];
        // The input this block needs at the voice's ratio, decoded from its position.
        const int need = static_cast<int>(std::ceil(kBlock * Pitch(v) / 4096.0 * kSampleRate / kOutputRate)) + 1;
        input.resize(static_cast<size_t>(need));
        for (int i = 0; i < need;) {
          const size_t run = std::min<size_t>(static_cast<size_t>(need - i), kSampleLength - p.position);
          if (p.adpcm) {
            // Whole frames from the frame holding the position, the history carried.
            const size_t first = p.position / kDspAdpcmFrameSamples * kDspAdpcmFrameSamples;
            const size_t count = p.position + run - first;
            p.decoded.resize(count);
            DspAdpcmDecode(p.encoding.data.data() + first / kDspAdpcmFrameSamples * kDspAdpcmFrameBytes,
                           static_cast<uint32_t>(count), p.encoding.coefficients, 0, 0, p.decoded.data());
            std::memcpy(input.data() + i, p.decoded.data() + (p.position - first), run * sizeof(int16_t));
          } else {
            for (size_t k = 0; k < run; ++k) {
              const uint8_t* s = p.pcm.data() + 2 * (p.position + k);
              input[static_cast<size_t>(i) + k] = static_cast<int16_t>(s[0] << 8 | s[1]);
            }
          }
          i += static_cast<int>(run);
          p.position = (p.position + run) % kSampleLength;
        }
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(input.data())};
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(resampled.data())};
        const int got = swr_convert(p.context, outPlanes, kBlock, in, need);
        for (int i = 0; i < got && i < kBlock; ++i) {
          mix[2 * static_cast<size_t>(i)] += resampled[static_cast<size_t>(i)] * p.left;
          mix[2 * static_cast<size_t>(i) + 1] += resampled[static_cast<size_t>(i)] * p.right;
        }
      }
      benchmark::DoNotOptimize(mix.data());
    }
    benchmark::ClobberMemory();
  }
  for (PeerVoice& p : voices) swr_free(&p.context);
  const double samples = static_cast<double>(blocks) * kBlock;
  state.counters["xRealTime"] = benchmark::Counter(samples / kOutputRate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));  // output samples
}
BENCHMARK(BM_SwresamplePeerMix48Voices)->Unit(benchmark::kMillisecond);

}  // namespace
