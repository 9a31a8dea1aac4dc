// The VUZI ADPCM decoder and its unpack nodes: block decoding with the predictors and
// steps, raw blocks and the history they set, delivery across calls, refused feeds,
// data cut short, and the one-shot and looping nodes of both sample layouts.

#include <gtest/gtest.h>

#include <vector>

#include "sound/CZQXABLKDecf.h"
#include "sound/SndMixer.h"
#include "tests/sound/SoundTestSupport.h"

namespace vuzi_test {
namespace {

using Snd::CZQXABLKDecf;

// The header byte carries the predictor in its high nibble and the step row in its low one: 0x1C
// is predictor 1, row 12. Each fill byte holds two samples, high nibble first, so 14 of them after
// the header give the block's 28 samples.
std::vector<uint8_t> Compressed(uint8_t header, uint8_t fill) {
  std::vector<uint8_t> block(Snd::kVuziBlockBytes, fill);
  block[0] = header;
  return block;
}

// Everything after the marker is big-endian: the two history values, then 28 samples counting up
// from `first`. That makes 1 + 4 + 56 = 61 bytes, against 15 for a compressed block.
std::vector<uint8_t> Raw(int16_t yn1, int16_t yn2, int16_t first) {
  std::vector<uint8_t> block = {Snd::kVuziRawMarker, static_cast<uint8_t>(yn1 >> 8), static_cast<uint8_t>(yn1),
                                static_cast<uint8_t>(yn2 >> 8), static_cast<uint8_t>(yn2)};
  for (int i = 0; i < Snd::kVuziBlockSamples; ++i) {
    const auto s = static_cast<int16_t>(first + i);
    block.push_back(static_cast<uint8_t>(s >> 8));
    block.push_back(static_cast<uint8_t>(s));
  }
  return block;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The result is cut to the count Decode returns, so a short delivery shows up as a smaller vector;
// callers check the size before indexing far into it. `history` stands for y[n-1] and y[n-2] ahead
// of the first block.
std::vector<float> DecodeAll(const std::vector<uint8_t>& data, int samples, Snd::XAFSTATE history = {0, 0}) {
  CZQXABLKDecf decoder;
  decoder.SetState(history);
  EXPECT_EQ(decoder.Feed(data.data(), static_cast<int32_t>(data.size()), samples), 0);
  std::vector<float> out(static_cast<size_t>(samples) + 8, -99.0f);
  out.resize(static_cast<size_t>(decoder.Decode(out.data(), samples)));
  return out;
}

TEST(VuziDecoder, BlocksDecodeWithTheirPredictorAndStep) {
  // Row 12 steps by v x 1 and predictor 0 adds nothing: nibbles 1, 2.
  const std::vector<float> plain = DecodeAll(Compressed(0x0C, 0x12), 28);
  ASSERT_EQ(plain.size(), 28u);
  EXPECT_EQ(plain[0], 1.0f);
  EXPECT_EQ(plain[1], 2.0f);
  // Predictor 1 with y[n-1] = 100: 0.9375 x 100.
  const std::vector<float> predicted = DecodeAll(Compressed(0x1C, 0x00), 28, {100.0f, 0.0f});
  EXPECT_EQ(predicted[0], 93.75f);
  // Shift 0 gives nibble 8 (-8) the step -32768; shifts above 12 give nothing.
  EXPECT_EQ(DecodeAll(Compressed(0x00, 0x80), 28)[0], -32768.0f);
  EXPECT_EQ(DecodeAll(Compressed(0x0D, 0x77), 28)[0], 0.0f);
}

TEST(VuziDecoder, ARawBlockPassesItsSamplesAndSetsTheHistory) {
  // The second block's nibbles are all 0, so its first sample is the prediction alone: 8.984375 -
  // 2.4375 = 6.546875. Predicting from the last raw samples, 1027 and 1026, would give about
  // 1011.8 instead.
  const std::vector<float> out = DecodeAll(Join({Raw(5, 3, 1000), Compressed(0x20 | 12, 0x00)}), 56);
  ASSERT_EQ(out.size(), 56u);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 1000.0f + static_cast<float>(i));
  // Predictor 2 from y[n-1] = 5 and y[n-2] = 3, not from the raw samples.
  EXPECT_EQ(out[28], 1.796875f * 5.0f - 0.8125f * 3.0f);
}

TEST(VuziDecoder, DeliveryKeepsThePartOfABlockNotYetAskedFor) {
  std::vector<uint8_t> data = Join({Compressed(0x0C, 0x11), Compressed(0x0C, 0x22), Compressed(0x0C, 0x33)});
  const std::vector<float> whole = DecodeAll(data, 84);
  CZQXABLKDecf decoder;
  ASSERT_EQ(decoder.Feed(data.data(), static_cast<int32_t>(data.size()), 84), 0);
  std::vector<float> out(84);
  EXPECT_EQ(decoder.Decode(out.data(), 30), 30);  // two blocks, 26 samples kept
  // 54 of the 84 samples are still owed here, so the feed is refused, and the next Decode shows
  // that the refusal left the section as it was.
  EXPECT_EQ(decoder.Feed(data.data(), 45, 84), -1);
  // A request for more than remains is cut to the remainder: 84 - 30 = 54.
  EXPECT_EQ(decoder.Decode(out.data() + 30, 100), 54);
  EXPECT_EQ(out, whole);
  EXPECT_EQ(decoder.Decode(out.data(), 10), 0);
  EXPECT_EQ(decoder.Feed(nullptr, 15, 28), -1);
  EXPECT_EQ(decoder.Feed(data.data(), 15, 28), 0);  // exhausted: a new section is taken
}

// The two blocks take 15 + 61 = 76 bytes and 75 are fed, so the raw block lacks only its last
// byte. None of its samples come out, and the section counts as finished although 56 were
// announced.
TEST(VuziDecoder, DataCutShortEndsTheSectionAtTheLastWholeBlock) {
  const std::vector<uint8_t> data = Join({Compressed(0x0C, 0x11), Raw(0, 0, 7)});
  CZQXABLKDecf decoder;
  ASSERT_EQ(decoder.Feed(data.data(), static_cast<int32_t>(data.size()) - 1, 56), 0);
  std::vector<float> out(56);
  EXPECT_EQ(decoder.Decode(out.data(), 56), 28);
  EXPECT_EQ(decoder.Decode(out.data(), 56), 0);
  EXPECT_EQ(decoder.SamplesToDeliver(), 0);
}

// The nodes as the mixer sets them up, on data in console memory.
class VuziNodes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sound_test::StartEngine()); }
  void TearDown() override {
    for (auto& node : nodes_) {
      if (node->restore != nullptr) node->restore(node);
    }
    sound_test::StopEngine();
  }

  // Builds a node as the mixer would: zeroed storage of the size the mixer's table gives for the
  // kind, then that kind's setup function. `loopEnd` is the last sample of the loop, inclusive,
  // and -1 for both loop bounds is used for a sound without one. `secondOffset` is where the
  // loop's own section begins; at 0 both data pointers are the same.
  SFILTERNODE* Node(int kind, const std::vector<uint8_t>& data, int frames, int loopStart, int loopEnd,
                    uint8_t revision, uint32_t secondOffset = 0) {
    uint8_t* at = sound_test::PlaceImage(data);
    storage_.emplace_back(sndmix.unpackSize[1][kind], 0);
    auto* node = reinterpret_cast<SFILTERNODE*>(storage_.back().data());
    UNPACKINITPARAMS p{at, at + secondOffset, 1, frames, loopStart, loopEnd, 1, 0, 0, revision, at + data.size(), nullptr};
    sndmix.unpackSetup[1][kind](node, &p);
    nodes_.push_back(node);
    return node;
  }

  // The nodes live inside the inner vectors. Growing the outer vector moves these without
  // relocating their bytes, so the pointers in `nodes_` stay valid.
  std::vector<std::vector<uint8_t>> storage_;
  std::vector<SFILTERNODE*> nodes_;
};

// Predictor 1 makes every sample depend on the one before, so a wrong history shows in the output.
// Rows go 10, 9, 8, 10 and fills 0x13, 0x26, 0x39, 0x4C, which keeps the blocks distinct.
std::vector<uint8_t> Ramp(int blocks) {
  std::vector<uint8_t> data;
  for (int b = 0; b < blocks; ++b) {
    const std::vector<uint8_t> block = Compressed(static_cast<uint8_t>(0x1A - (b % 3)), static_cast<uint8_t>(0x13 * (b + 1)));
    data.insert(data.end(), block.begin(), block.end());
  }
  return data;
}

// Four blocks hold 112 samples, but the frame count of 100 ends the sound. The second request gets
// 4 samples and 92 zeros and still reports 96; only the third returns -1.
TEST_F(VuziNodes, AOneShotPadsItsLastRequestThenEnds) {
  const std::vector<uint8_t> data = Ramp(4);
  const std::vector<float> reference = DecodeAll(data, 100);
  SFILTERNODE* node = Node(SNDUNPACK_ONESHOT, data, 100, -1, -1, 3);
  float a[96];
  float b[96];
  EXPECT_EQ(node->process(node, 96, a, b, 0), 96);
  EXPECT_EQ(std::vector<float>(b, b + 96), std::vector<float>(reference.begin(), reference.begin() + 96));
  EXPECT_EQ(node->process(node, 96, a, b, 0), 96);
  EXPECT_EQ(std::vector<float>(b, b + 4), std::vector<float>(reference.begin() + 96, reference.end()));
  for (int i = 4; i < 96; ++i) EXPECT_EQ(b[i], 0.0f);
  EXPECT_EQ(node->process(node, 96, a, b, 0), -1);
}

TEST_F(VuziNodes, ALoopInsideOneBlockSequenceResumesAtItsStartWithTheSavedHistory) {
  // Revision 2, loop 40..99: the intro runs to sample 28; each repeat decodes the block
  // at byte 15 from the history saved there and drops its first 12 samples.
  const std::vector<uint8_t> data = Ramp(4);
  const std::vector<float> reference = DecodeAll(data, 112);
  SFILTERNODE* node = Node(SNDUNPACK_LOOPING, data, 112, 40, 99, 2);
  std::vector<float> out(300);
  float scratch[300];
  EXPECT_EQ(node->process(node, 300, scratch, out.data(), 0), 300);
  for (int i = 0; i < 300; ++i) {
    // The loop is 99 - 40 + 1 = 60 samples long: output 100 is sample 40 again, and so is output
    // 160. The 300 samples cover three whole repeats and 20 samples of a fourth, and samples 100
    // to 111 are never heard.
    const int expected = i < 100 ? i : 40 + (i - 100) % 60;
    ASSERT_EQ(out[static_cast<size_t>(i)], reference[static_cast<size_t>(expected)]) << i;
  }
}

TEST_F(VuziNodes, ASeparateLoopSectionContinuesFromTheIntrosHistory) {
  const std::vector<uint8_t> intro = Ramp(1);
  const std::vector<uint8_t> loop = Ramp(2);
  std::vector<uint8_t> data = Join({intro, loop});
  // The loop section starts at byte 15, and its samples 28 to 83 are its two whole blocks, so
  // nothing is dropped on a repeat.
  SFILTERNODE* node = Node(SNDUNPACK_LOOPING, data, 84, 28, 83, 3, static_cast<uint32_t>(intro.size()));
  const std::vector<float> first = DecodeAll(data, 84);
  std::vector<float> out(28 + 56 * 2);
  float scratch[140];
  EXPECT_EQ(node->process(node, static_cast<int32_t>(out.size()), scratch, out.data(), 0), static_cast<int32_t>(out.size()));
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 84), first);
  // The second pass predicts from where the first ended.
  CZQXABLKDecf check;
  check.Feed(data.data(), static_cast<int32_t>(data.size()), 84);
  std::vector<float> pass(84);
  check.Decode(pass.data(), 84);
  // The first section is used up, so this feed is taken, and without a SetState the decoder keeps
  // the history the first pass left. That gives the expected second pass; only the first 56
  // entries of `pass` are rewritten.
  check.Feed(data.data() + intro.size(), static_cast<int32_t>(loop.size()), 56);
  check.Decode(pass.data(), 56);
  EXPECT_EQ(std::vector<float>(out.begin() + 84, out.end()), std::vector<float>(pass.begin(), pass.begin() + 56));
}

}  // namespace
}  // namespace vuzi_test
