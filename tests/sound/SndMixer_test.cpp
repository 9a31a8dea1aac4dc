// The CPU mixer: slices of 96 samples from the voices' chains, gain ramps, the fade of
// a stopped voice, the output conversion, the per-voice nodes, and the slices against a
// plain reference loop.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "sound/SFilterNodes.h"
#include "sound/SndMixer.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_mixer_test {
namespace {

using namespace sound_test;

constexpr int N = kSndSliceSamples;

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngine(Options()));
    lock_.emplace();  // the engine thread mixes no slice of its own meanwhile
  }
  void TearDown() override {
    lock_.reset();
    StopEngine();
  }
  virtual EngineOptions Options() { return {}; }

  // Big-endian 16-bit samples in console memory.
  const uint8_t* Samples(const std::vector<int16_t>& samples, uint32_t at = 0) {
    uint8_t* p = Arena(kImagesOffset + at);
    for (size_t i = 0; i < samples.size(); ++i) kestrel::StoreBE16(p + 2 * i, static_cast<uint16_t>(samples[i]));
    return p;
  }

  // Sets a voice up on 16-bit samples as the driver does (pitch node always), at a dry
  // gain on channel 0.
  void Start(int voice, const uint8_t* data, int frames, uint32_t step, float gain, int loopStart = -1,
             int loopEnd = -1) {
    MIX_playinit(voice, 7, SNDMIX_MODE_BANK, data, data, nullptr, 1, frames, loopStart, loopEnd, 0, 0, 2, 0);
    MIX_setpitch(voice, step);
    SNDMIX_setdrygain(voice, 0, gain);
    MIX_play(voice);
  }

  std::vector<int32_t> Slice() {
    int32_t* blocks[4] = {out_[0], out_[1], out_[2], out_[3]};
    MIX_audioslice(blocks, N);
    return std::vector<int32_t>(out_[0], out_[0] + N);
  }

  int32_t out_[4][N] = {};
  std::optional<EngineLock> lock_;
};

TEST_F(Mixer, AGainChangeRampsOverSixteenSamples) {
  const uint8_t* data = Samples(std::vector<int16_t>(2000, 1000));
  Start(0, data, 2000, 0x10000, 0.0f);
  SNDMIX_setdrygain(0, 0, 1.0f);
  const std::vector<int32_t> out = Slice();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<int32_t>(1000.0f * (0.0f + (1.0f / 17.0f) * (i + 1)))) << i;
  for (int i = 16; i < N; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 1000) << i;
}

TEST_F(Mixer, AStoppedVoiceFadesOutOverTheNextSlice) {
  const uint8_t* data = Samples(std::vector<int16_t>(2000, 1000));
  Start(0, data, 2000, 0x10000, 0.5f);
  EXPECT_EQ(Slice()[N - 1], 500);
  MIX_stop(0);
  const std::vector<int32_t> out = Slice();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<int32_t>(500.0f * (16 - i) / 17.0f)) << i;
  EXPECT_EQ(out[16], 0);
}

TEST_F(Mixer, AOneShotEndsMidSliceThenStopsOnTheNext) {
  std::vector<int16_t> samples(150);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(100 + i);
  Start(0, Samples(samples), 150, 0x10000, 1.0f);
  Slice();
  std::vector<int32_t> out = Slice();
  EXPECT_EQ(out[0], 196);
  EXPECT_EQ(out[53], 249);
  EXPECT_EQ(out[54], 0);
  EXPECT_EQ(sndmix.voices[0].state, SNDMIX_PLAYING);
  Slice();
  EXPECT_EQ(sndmix.voices[0].state, SNDMIX_FREE);
}

TEST_F(Mixer, ALoopRepeatsFromItsStart) {
  std::vector<int16_t> samples(30);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
  Start(0, Samples(samples), 30, 0x10000, 1.0f, 10, 19);
  const std::vector<int32_t> out = Slice();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i);
  for (int i = 20; i < N; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 10 + (i - 20) % 10) << i;
  EXPECT_EQ(MIX_getframe(0), 10 + (N + 4 - 20) % 10);  // the pitch node reads four ahead
}

TEST_F(Mixer, PitchIsLimitedAndFiltersComeAndGo) {
  Start(0, Samples(std::vector<int16_t>(2000, 1)), 2000, 0x50000, 1.0f);
  EXPECT_EQ(reinterpret_cast<RSFSTATE*>(sndmix.voices[0].pitch)->step, kSndMaxPitchStep);
  MIX_setlowpass(0, 0.25f);
  MIX_sethighpass(0, 300);
  ASSERT_NE(sndmix.voices[0].lowPass, nullptr);
  ASSERT_NE(sndmix.voices[0].highPass, nullptr);
  EXPECT_EQ(sndmix.voices[0].chain, sndmix.voices[0].lowPass);
  EXPECT_EQ(sndmix.voices[0].chain->input1, sndmix.voices[0].highPass);
  MIX_setlowpass(0, 1.0f);
  MIX_sethighpass(0, 0);
  EXPECT_EQ(sndmix.voices[0].lowPass, nullptr);
  EXPECT_EQ(sndmix.voices[0].highPass, nullptr);
  EXPECT_EQ(sndmix.voices[0].chain, sndmix.voices[0].pitch);
}

// The cases at the start of a block, which goes through in chunks of 16, and again in
// the samples after the last whole chunk.
TEST(MixerOutput, TheConversionTruncatesAndClamps) {
  FT24_32STATE node;
  SFILTER_ft24_32init(&node, 0, 0);
  const float cases[6] = {40000.7f, -40000.0f, 12.9f, -12.9f, 0.0f, std::nanf("")};
  const int32_t expected[6] = {32767, -32767, 12, -12, 0, 0};
  constexpr int kCount = 16 + 6;
  float in[kCount] = {};
  for (int i = 0; i < 6; ++i) in[i] = in[16 + i] = cases[i];
  int32_t out[kCount];
  SFILTER_ft24_32(&node.node, kCount, in, reinterpret_cast<float*>(out), 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(out[16 + i], expected[i]) << i;
  }
}

// Three voices at different steps and gains, slice after slice, against the same mix
// worked out sample by sample from the samples.
TEST_F(Mixer, SlicesMatchAPlainReferenceLoop) {
  struct VoiceCase {
    uint32_t step;
    float gain;
    std::vector<int16_t> samples;
  };
  std::vector<VoiceCase> voices = {{0x10000, 0.5f, {}}, {0x8000, 0.25f, {}}, {0x18000, 0.3f, {}}};
  for (size_t v = 0; v < voices.size(); ++v) {
    voices[v].samples.resize(4000);
    for (size_t i = 0; i < 4000; ++i) {
      voices[v].samples[i] = static_cast<int16_t>(9000 * std::sin(0.013 * (v + 1) * static_cast<double>(i)));
    }
    Start(static_cast<int>(v), Samples(voices[v].samples, static_cast<uint32_t>(v) * 10000), 4000, voices[v].step,
          voices[v].gain);
  }
  std::vector<uint32_t> position(voices.size(), 0);  // 16.16 source position
  for (int slice = 0; slice < 20; ++slice) {
    const std::vector<int32_t> out = Slice();
    for (int i = 0; i < N; ++i) {
      float sum = 0.0f;
      for (size_t v = 0; v < voices.size(); ++v) {
        const uint32_t p = position[v];
        const float a = voices[v].samples[p >> 16];
        const float b = voices[v].samples[(p >> 16) + 1];
        sum += (a + (b - a) * static_cast<float>(p & 0xFFFF) * 1.5258e-05f) * voices[v].gain;
        position[v] += voices[v].step;
      }
      ASSERT_NEAR(out[static_cast<size_t>(i)], sum, 1.0f) << slice << " " << i;
    }
  }
}

class FourChannelMixer : public Mixer {
 protected:
  EngineOptions Options() override { return EngineOptions{.outputMode = Snd::kOutputSurround}; }
};

TEST_F(FourChannelMixer, FourOutputChannelsHaveTheirOwnBuffersAndChains) {
  EXPECT_EQ(sndmix.settings.outputChannels, 4);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_NE(sndmix.dry[ch], nullptr);
    EXPECT_NE(sndmix.outputChain[ch], nullptr);
  }
  EXPECT_EQ(sndmix.dry[4], nullptr);
  Start(0, Samples(std::vector<int16_t>(2000, 800)), 2000, 0x10000, 0.0f);
  SNDMIX_setdrygain(0, 3, 1.0f);
  SNDMIX_setdrygain(0, 4, 1.0f);  // no such output channel: never used
  Slice();
  Slice();
  EXPECT_EQ(out_[3][N - 1], 800);
  EXPECT_EQ(out_[0][N - 1], 0);
}

}  // namespace
}  // namespace snd_mixer_test
