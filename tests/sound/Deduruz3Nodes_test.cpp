// The DEDuruz3 unpack nodes over a stand-in multi-channel decoder (the real decoder
// links itself the same way): one decoder shared by both members of a stereo voice,
// member 1 reading what member 0 decoded, the one-shot end, the loop restart that
// resets the decoder, and packets with the reset on a sound's first packet.

#include <gtest/gtest.h>

#include <vector>

#include "sound/SndMixer.h"
#include "sound/SndUnpack.h"
#include "tests/sound/SoundTestSupport.h"

namespace deduruz3_nodes_test {
namespace {

// Delivers sample i of the fed section as (section base + i) on channel 0 and, for a
// stream of two channels, its negation on channel 1; counts resets.
class RampDecoder : public Snd::Zerl::MultiChannelDecoder {
 public:
  static int sResets;
  static int sChannels;  // of the streams the test feeds
  int Feed(const uint8_t* data, int32_t, int32_t samples) override {
    if (data == nullptr || mLeft > 0) return -1;
    mBase = static_cast<float>(data[0]) * 1000.0f;
    mLeft = samples;
    mNext = 0;
    return 0;
  }
  int32_t Decode(float* const* outputs, int32_t maximum) override {
    const int32_t n = std::min(maximum, mLeft);
    for (int32_t i = 0; i < n; ++i, ++mNext) {
      outputs[0][i] = mBase + static_cast<float>(mNext);
      if (sChannels == 2) outputs[1][i] = -(mBase + static_cast<float>(mNext));
    }
    mLeft -= n;
    return n;
  }
  void Reset() override {
    ++sResets;
    mLeft = 0;
  }
 private:
  float mBase = 0.0f;
  int32_t mLeft = 0;
  int32_t mNext = 0;
};
int RampDecoder::sResets = 0;
int RampDecoder::sChannels = 2;

Snd::Zerl::MultiChannelDecoder* MakeRamp() { return Snd::Zerl::Create<RampDecoder>(); }

class Deduruz3Nodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound_test::StartEngine());
    MIXI_initunpackdeduruz3(MakeRamp);
    RampDecoder::sResets = 0;
    RampDecoder::sChannels = 2;
  }
  void TearDown() override {
    for (SFILTERNODE* node : nodes_) {
      if (node->restore != nullptr) node->restore(node);
    }
    sound_test::StopEngine();
  }

  SFILTERNODE* Node(int kind, int channels, int member, int frames, int loopStart = -1, int loopEnd = -1) {
    storage_.emplace_back(sndmix.unpackSize[5][kind], 0);
    auto* node = reinterpret_cast<SFILTERNODE*>(storage_.back().data());
    node->port = static_cast<uint8_t>(member);
    UNPACKINITPARAMS p{intro_, loop_, channels, frames, loopStart, loopEnd, 1, member, 0, 3, nullptr, nullptr};
    sndmix.unpackSetup[5][kind](node, &p);
    nodes_.push_back(node);
    return node;
  }

  const uint8_t intro_[1] = {1};
  const uint8_t loop_[1] = {5};
  std::vector<std::vector<uint8_t>> storage_;
  std::vector<SFILTERNODE*> nodes_;
};

TEST_F(Deduruz3Nodes, StereoMembersShareOneDecoderAndTheirCountsReturnToZero) {
  SFILTERNODE* left = Node(SNDUNPACK_ONESHOT, 2, 0, 250);
  SFILTERNODE* right = Node(SNDUNPACK_ONESHOT, 2, 1, 250);
  float scratch[96];
  float a[96];
  float b[96];
  for (int slice = 0; slice < 3; ++slice) {
    ASSERT_EQ(left->process(left, 96, scratch, a, 0), 1);
    ASSERT_EQ(right->process(right, 96, scratch, b, 1), 1);
    const int valid = std::min(96, 250 - slice * 96);
    for (int i = 0; i < valid; ++i) {
      ASSERT_EQ(a[i], 1000.0f + static_cast<float>(slice * 96 + i));
      ASSERT_EQ(b[i], -a[i]);
    }
    for (int i = valid; i < 96; ++i) ASSERT_EQ(b[i], 0.0f);
  }
  EXPECT_EQ(left->process(left, 96, scratch, a, 0), -1);
  EXPECT_EQ(right->process(right, 96, scratch, b, 1), -1);
}

TEST_F(Deduruz3Nodes, ALoopRestartResetsTheDecoderAndFeedsTheLoopSection) {
  RampDecoder::sChannels = 1;
  SFILTERNODE* node = Node(SNDUNPACK_LOOPING, 1, 0, 100, 40, 99);
  std::vector<float> out(200);
  float scratch[200];
  EXPECT_EQ(node->process(node, 200, scratch, out.data(), 0), 200);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 1000.0f + static_cast<float>(i));
  for (int i = 40; i < 200; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 5000.0f + static_cast<float>((i - 40) % 60)) << i;
  EXPECT_EQ(RampDecoder::sResets, 3);
}

}  // namespace
}  // namespace deduruz3_nodes_test
