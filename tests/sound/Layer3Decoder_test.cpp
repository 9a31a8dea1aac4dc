// The engine's Layer III decoder against libavcodec's MP3 decoder on re-wrapped
// granules, and its container rules: header bytes, the start-up skip, raw patch
// blocks, feeds and refused data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sound/CDEDuruz3DecF.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/writers/Layer3Peer.h"
#include "tools/writers/Layer3Rewrap.h"

namespace {

using kestrel::tools::Layer3Signal;

// Checks the Layer III decoder at three levels. Source text is encoded to an MP3 and re-wrapped
// into the engine's container, so that two decoders can be compared on the same signal sample by
// sample. Hand-built silent frames then exercise the container rules, where exact sample counts
// and positions can be predicted: a frame gives 576 samples, and a newly opened stream drops its
// first 1105. Last, the decoder runs through the mixer's unpack nodes and must deliver the same
// samples as when it is called directly.
struct Layer3TestStream {
  std::vector<uint8_t> mp3;
  std::vector<uint8_t> patch;
};

// EXPECT is used because ASSERT cannot stand in a function that returns a value; after a failed
// step the later ones still run and the stream may come back incomplete.
Layer3TestStream MakeLayer3Stream(const std::string& source) {
  Layer3Signal signal;
  Layer3TestStream stream;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParseLayer3Source(source, signal, error)) << error;
  EXPECT_TRUE(kestrel::tools::EncodeLayer3(signal, stream.mp3, error)) << error;
  EXPECT_TRUE(kestrel::tools::RewrapLayer3(stream.mp3, stream.patch, error)) << error;
  return stream;
}

// Decodes a whole patch; per channel.
std::vector<std::vector<float>> DecodePatch(const std::vector<uint8_t>& patch, int channels, Snd::CDEDuruz3DecF& decoder) {
  // Feeds the patch as one section with no sample limit (-1) and pulls blocks of 96 until one
  // comes back short. A length that divides evenly by 96 costs one more call, which delivers 0.
  // Refused data ends the loop in the same way, so the caller has to ask the decoder it passed in
  // whether it failed.
  std::vector<std::vector<float>> out(static_cast<size_t>(channels));
  EXPECT_EQ(decoder.Feed(patch.data(), static_cast<int32_t>(patch.size()), -1), 0);
  std::vector<float> buffers[2] = {std::vector<float>(96), std::vector<float>(96)};
  float* outputs[2] = {buffers[0].data(), buffers[1].data()};
  for (;;) {
    const int n = decoder.Decode(outputs, 96);
    for (int c = 0; c < channels; ++c) out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), outputs[c], outputs[c] + n);
    if (n < 96) break;
  }
  return out;
}

struct Layer3OracleCase {
  const char* name;
  int channels;
  const char* source;
};

class Layer3OracleTest : public testing::TestWithParam<Layer3OracleCase> {};

TEST_P(Layer3OracleTest, MatchesTheReferenceDecoderWithinOneStep) {
  const Layer3OracleCase& c = GetParam();
  const Layer3TestStream stream = MakeLayer3Stream(c.source);
  std::vector<std::vector<float>> reference;
  std::string error;
  ASSERT_TRUE(kestrel::tools::DecodeLayer3Reference(stream.mp3, reference, error)) << error;
  auto decoder = std::make_unique<Snd::CDEDuruz3DecF>();
  const std::vector<std::vector<float>> ours = DecodePatch(stream.patch, c.channels, *decoder);
  ASSERT_FALSE(decoder->Failed()) << decoder->Error();
  ASSERT_EQ(reference.size(), static_cast<size_t>(c.channels));
  // The reference keeps the start-up delay that the engine's decoder drops, so our sample i stands
  // at reference sample i + skip, and the two lengths differ by exactly that.
  const size_t skip = Snd::CDEDuruz3DecF::kStartupSkip;
  ASSERT_GT(ours[0].size(), 10000u);
  EXPECT_EQ(ours[0].size() + skip, reference[0].size());
  for (int ch = 0; ch < c.channels; ++ch) {
    double worst = 0.0;
    size_t worstAt = 0;
    const size_t n = std::min(ours[ch].size(), reference[ch].size() - skip);
    for (size_t i = 0; i < n; ++i) {
      // Both are rounded and clipped to the 16-bit range before they are compared. A difference of
      // 1 has to be allowed: 100.4 and 100.6 are nearly equal but round to 100 and 101.
      const double ourSample = std::clamp(std::nearbyint(ours[ch][i]), -32768.0f, 32767.0f);
      const double theirSample = std::clamp(std::nearbyint(reference[ch][i + skip]), -32768.0f, 32767.0f);
      const double difference = std::fabs(ourSample - theirSample);
      if (difference > worst) {
        worst = difference;
        worstAt = i;
      }
    }
    EXPECT_LE(worst, 1.0) << "channel " << ch << " at sample " << worstAt;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Layer3OracleTest,
    testing::Values(
        Layer3OracleCase{"Mono44k", 1, "rate 44100\nchannels 1\nkbits 128\nseconds 1.5\ntone 440 0.3\ntone 3150 0.1\nnoise 0.02 7\nclick 0.37 0.6\n"},
        Layer3OracleCase{"Stereo22k", 2, "rate 22050\nchannels 2\nstereo plain\nkbits 64\nseconds 1.5\ntone 330 0.4 0\ntone 1210 0.3 1\nnoise 0.01 3\nclick 0.41 0.5\n"},
        Layer3OracleCase{"JointStereo44k", 2, "rate 44100\nchannels 2\nstereo joint\nkbits 96\nseconds 1.5\ntone 262 0.4\ntone 5000 0.05 1\nnoise 0.03 11\nclick 0.29 0.5\n"}),
    [](const testing::TestParamInfo<Layer3OracleCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Hand-made frames of the engine's container: marker, header byte, granule bit and the
// side information of one mono MPEG-1 granule with no main data (a silent frame).
class Layer3PatchBuilder {
 public:
  // A silent mono frame; `partBits` sets the part 2/3 length (main data that is not there
  // unless the caller appends it).
  Layer3PatchBuilder& Frame(uint8_t header = 0xCC, int partBits = 0, int bigValues = 0) {
    bytes_.push_back(0x00);
    bit_ = 0;
    Bits(header, 8);
    Bits(0, 1);  // granule 0
    Bits(static_cast<uint32_t>(partBits), 12);
    Bits(static_cast<uint32_t>(bigValues), 9);
    // The two fields above used 21 of the channel's 59 bits. With the header byte and the granule
    // bit that makes 68 bits, which take nine bytes; with the marker a frame is ten bytes long.
    Bits(0, 59 - 21);  // the rest of the channel's fields
    bit_ = 0;
    return *this;
  }
  // Appends a raw block: marker, A, N, then values counting up from the first. The last argument
  // lets the block hold fewer values than N claims, for broken data.
  Layer3PatchBuilder& RawPatch(int a, int n, int16_t firstValue, int frames = -1) {
    bytes_.push_back(Snd::CDEDuruz3DecF::kRawPatchMarker);
    Word(a);
    Word(n);
    for (int i = 0; i < (frames < 0 ? n : frames); ++i) Word(firstValue + i);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // Writes the highest bit first. A bit position of 0 means that the next bit opens a new byte, so
  // Word, which leaves the position alone, relies on Frame having set it back to 0.
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (bit_ == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - bit_));
      bit_ = (bit_ + 1) & 7;
    }
  }
  // High byte first; a negative number goes out in two's complement, -4 as FF FC.
  void Word(int value) {
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    bytes_.push_back(static_cast<uint8_t>(value));
  }
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

TEST(Layer3Container, HeaderByteGivesVersionRateAndChannels) {
  struct Case {
    uint8_t header;
    int result, version, rate, channels, mode;
  };
  // The top two bits are the version, the next two the rate index and the next two the channel
  // mode. 0x84 is 10 00 01 00: version 2, rate index 0 (22050 there) and mode 1, two channels.
  // 0x2C is 00 10 11 00: version 0, index 2 (8000) and mode 3, mono.
  const Case cases[] = {{0xCC, 0, 3, 44100, 1, 3},  {0x84, 0, 2, 22050, 2, 1},
                        {0x2C, 0, 0, 8000, 1, 3},   {0x5C, -1, 0, 0, 0, 0},  // version 1 is reserved
                        {0xFC, -1, 0, 0, 0, 0}};                             // rate index 3 is reserved
  for (const Case& c : cases) {
    auto decoder = std::make_unique<Snd::CDEDuruz3>();
    const uint8_t data[2] = {c.header, 0};
    ASSERT_EQ(decoder->Open(data, data + 2), c.result) << int(c.header);
    if (c.result < 0) continue;
    EXPECT_EQ(decoder->version(), c.version);
    EXPECT_EQ(decoder->sampleRate(), c.rate);
    EXPECT_EQ(decoder->channels(), c.channels);
    EXPECT_EQ(decoder->channelMode(), c.mode);
    EXPECT_EQ(decoder->streamChannels(), c.channels);
  }
}

// Two frames: the first is skipped whole, of the second only its last 47 samples come
// out; a raw patch A=10 N=4 after the second frame replaces its samples 566 to 569.
TEST(Layer3Container, StartupSkipAndRawPatchPlaceSamplesExactly) {
  const std::vector<uint8_t> patch = Layer3PatchBuilder().Frame().Frame().RawPatch(10, 4, 1000).bytes();
  auto decoder = std::make_unique<Snd::CDEDuruz3DecF>();
  ASSERT_EQ(decoder->Feed(patch.data(), static_cast<int32_t>(patch.size()), -1), 0);
  // Filling with -1 tells samples the decoder never wrote from silent ones.
  std::vector<float> out(2000, -1.0f);
  float* outputs[1] = {out.data()};
  ASSERT_EQ(decoder->Decode(outputs, 2000), 47);
  EXPECT_FALSE(decoder->Failed()) << decoder->Error();
  for (int i = 0; i < 47; ++i) {
    // Of the 1105 skipped samples 576 are the first frame, so output starts at sample 529 of the
    // second. A counts back from the frame's end: 576 - 10 = 566, which is output index 37.
    const int frameIndex = 529 + i;
    const float expected = frameIndex >= 566 && frameIndex <= 569 ? static_cast<float>(1000 + frameIndex - 566) : 0.0f;
    EXPECT_EQ(out[static_cast<size_t>(i)], expected) << "frame sample " << frameIndex;
  }
  // A reset reopens the stream: the same data skips its start-up delay again.
  decoder->Reset();
  ASSERT_EQ(decoder->Feed(patch.data(), static_cast<int32_t>(patch.size()), -1), 0);
  EXPECT_EQ(decoder->Decode(outputs, 2000), 47);
}

TEST(Layer3Container, FeedsAreRefusedWhileTheSectionLastsOrWhenTooShort) {
  const std::vector<uint8_t> patch = Layer3PatchBuilder().Frame().Frame().Frame().bytes();
  auto decoder = std::make_unique<Snd::CDEDuruz3DecF>();
  // One byte less than a single mono frame from the builder.
  EXPECT_EQ(decoder->Feed(patch.data(), 9, -1), -2);
  EXPECT_EQ(decoder->Feed(nullptr, 100, -1), -1);
  ASSERT_EQ(decoder->Feed(patch.data(), static_cast<int32_t>(patch.size()), 100), 0);
  EXPECT_EQ(decoder->Feed(patch.data(), static_cast<int32_t>(patch.size()), 100), -1);
  std::vector<float> out(2000);
  float* outputs[1] = {out.data()};
  // The sample count bounds the section: 100 of the 623 the frames hold.
  EXPECT_EQ(decoder->Decode(outputs, 2000), 100);
  EXPECT_EQ(decoder->Decode(outputs, 2000), 0);
  // Used up: the next section is taken and continues the stream (no second skip).
  ASSERT_EQ(decoder->Feed(patch.data(), static_cast<int32_t>(patch.size()), -1), 0);
  // All 1728 samples come out, where a newly opened stream would give 623.
  EXPECT_EQ(decoder->Decode(outputs, 2000), 3 * 576);
}

TEST(Layer3Container, BadDataIsRefusedOrBounded) {
  struct Case {
    const char* name;
    std::vector<uint8_t> patch;
    bool refused;
    int delivered;  // samples before the refusal (or in all, when bounded)
  };
  std::vector<uint8_t> truncated = MakeLayer3Stream("rate 44100\nchannels 1\nseconds 0.2\ntone 440 0.5\n").patch;
  truncated.resize(truncated.size() / 2);
  // The first two frames give 47 samples and each later one 576. A raw block is handled with the
  // frame before it, so a bad count there loses that frame's 47 samples too. Blocks that reach
  // outside the frame (576 - 700 is below 0, 574 + 5 is past 576) and 511 big-value pairs, 1022
  // values for 576 places, are bounded, and decoding goes on.
  const Case cases[] = {
      {"main data past the end", Layer3PatchBuilder().Frame().Frame().Frame(0xCC, 4095).bytes(), true, 47},
      {"reserved header later", Layer3PatchBuilder().Frame().Frame().Frame(0xFC).bytes(), true, 47},
      {"raw patch count past the data", Layer3PatchBuilder().Frame().Frame().RawPatch(10, 400, 1, 3).Frame().bytes(), true, 0},
      {"raw patch negative count", Layer3PatchBuilder().Frame().Frame().RawPatch(10, -4, 1, 0).Frame().bytes(), true, 0},
      {"raw patch outside the frame", Layer3PatchBuilder().Frame().Frame().RawPatch(700, 3, 1).Frame().RawPatch(2, 5, 1).Frame().bytes(), false, 47 + 2 * 576},
      {"big values past the granule", Layer3PatchBuilder().Frame().Frame(0xCC, 0, 511).Frame().bytes(), false, 47 + 576},
      {"stream cut inside a frame", truncated, true, -1},
  };
  for (const Case& c : cases) {
    auto decoder = std::make_unique<Snd::CDEDuruz3DecF>();
    // Feed accepts all of these; the damage only shows while decoding.
    ASSERT_EQ(decoder->Feed(c.patch.data(), static_cast<int32_t>(c.patch.size()), -1), 0) << c.name;
    std::vector<float> out(20000);
    float* outputs[1] = {out.data()};
    const int delivered = decoder->Decode(outputs, 20000);
    EXPECT_EQ(decoder->Failed(), c.refused) << c.name;
    // The cut stream's count depends on where the encoder's frames fall, so its -1 leaves it
    // unchecked.
    if (c.delivered >= 0) {
      EXPECT_EQ(delivered, c.delivered) << c.name;
    }
    if (c.refused) {
      EXPECT_STRNE(decoder->Error(), "") << c.name;
      EXPECT_EQ(decoder->Decode(outputs, 20000), 0) << c.name;
    }
  }
}

}  // namespace

namespace {

// The decoder linked into the mixer's DEDuruz3 row: a stereo one-shot voice's two
// members, pulled a slice at a time, give the decoder's own two channels and then end.
TEST(Layer3Voice, StereoOneShotMembersDeliverTheDecodedChannels) {
  ASSERT_TRUE(sound_test::StartEngine());
  SNDSYS_linkdeduruz3();
  const Layer3TestStream stream = MakeLayer3Stream("rate 22050\nchannels 2\nstereo joint\nkbits 64\nseconds 0.3\ntone 500 0.3 0\ntone 700 0.3 1\n");
  auto reference = std::make_unique<Snd::CDEDuruz3DecF>();
  const std::vector<std::vector<float>> expected = DecodePatch(stream.patch, 2, *reference);
  // Shorter than the decoded signal, so the voice ends by its own frame count and not for lack of
  // data. 3000 is 31 slices of 96 and 24 samples more.
  const int frames = 3000;
  ASSERT_GT(expected[0].size(), static_cast<size_t>(frames));
  std::vector<std::vector<uint8_t>> storage;
  SFILTERNODE* members[2];
  for (int member = 0; member < 2; ++member) {
    // The node memory is zeroed and sized by the mixer's table. When the outer vector grows it
    // moves the inner ones, whose buffers stay where they are, so the node pointers remain valid.
    storage.emplace_back(sndmix.unpackSize[5][SNDUNPACK_ONESHOT], 0);
    members[member] = reinterpret_cast<SFILTERNODE*>(storage.back().data());
    members[member]->port = static_cast<uint8_t>(member);
    UNPACKINITPARAMS p{stream.patch.data(), nullptr, 2, frames, -1, -1, 1, member, 0, 3, nullptr, nullptr};
    sndmix.unpackSetup[5][SNDUNPACK_ONESHOT](members[member], &p);
  }
  float scratch[96];
  float out[2][96];
  int position = 0;
  while (position < frames) {
    // Member 0 has to go first, as member 1 reads what it decoded.
    for (int member = 0; member < 2; ++member) {
      ASSERT_EQ(members[member]->process(members[member], 96, scratch, out[member], member), 1);
    }
    for (int i = 0; i < 96 && position + i < frames; ++i) {
      ASSERT_EQ(out[0][i], expected[0][static_cast<size_t>(position + i)]) << position + i;
      ASSERT_EQ(out[1][i], expected[1][static_cast<size_t>(position + i)]) << position + i;
    }
    position += 96;
  }
  EXPECT_EQ(members[0]->process(members[0], 96, scratch, out[0], 0), -1);
  for (SFILTERNODE* node : members) node->restore(node);
  sound_test::StopEngine();
}

}  // namespace
