// Packet voices of the compressed codecs, pulled as the mixer pulls them: a VUZI packet
// of revision 2 or lower carries the history it continues from, later revisions go on
// from the last packet's history, a Mivox packet is read after its first byte and the
// first packet of a sound starts afresh, and a node without packets gives nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/SndMixer.h"
#include "sound/SndPacketPlayer.h"
#include "sound/SndTags.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/writers/MivoxWriter.h"

namespace snd_codec_packets_test {
namespace {

using namespace sound_test;

void CodecPacketsReleased(const void*) {}
void CodecPacketsFrames(int, int) {}

class CodecPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngine());
    const uint32_t size = static_cast<uint32_t>(SNDPKTPLAY_overhead(0) + 32 * 8);
    player_ = SNDPKTPLAY_create(CodecPacketsReleased, CodecPacketsFrames, nullptr, Arena(kImagesOffset), size);
    ASSERT_GE(player_, 0);
  }
  void TearDown() override {
    SNDPKTPLAY_destroy(player_);
    StopEngine();
  }

  // Starts the player on one mixer voice; its unpack node.
  SFILTERNODE* Start(uint8_t codec, uint8_t revision) {
    SNDSAMPLEFORMAT format{32000, 1, codec};
    SNDSAMPLEATTR attributes;
    SND_attrsetdef(&attributes);
    attributes.renderFlags = SND_RENDER_MIXER;
    attributes.sampleHeader = revision;
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    if (SNDPKTPLAY_start(player_, &format, &attributes, &options) < 0) return nullptr;
    for (int v = 0; v < sndmix.settings.voiceCount; ++v) {
      if (sndmix.voices[v].state != SNDMIX_FREE) return sndmix.voices[v].unpack;
    }
    return nullptr;
  }

  uint8_t* Place(const std::vector<uint8_t>& bytes) {
    uint8_t* at = Arena(kImagesOffset + 4096 + placed_);
    std::memcpy(at, bytes.data(), bytes.size());
    placed_ += static_cast<uint32_t>(bytes.size() + 64);
    return at;
  }

  void Submit(const uint8_t* data, int frames, bool continuation) {
    SNDPACKET p{};
    p.frameWord = static_cast<uint32_t>(frames) << 1 | (continuation ? 1u : 0u);
    p.data[0] = data;
    SNDPKTPLAY_submit(player_, &p);
  }

  int player_ = -1;
  uint32_t placed_ = 0;
};

std::vector<uint8_t> VuziBlock(uint8_t header, uint8_t fill) {
  std::vector<uint8_t> b(15, fill);
  b[0] = header;
  return b;
}

TEST_F(CodecPackets, VuziPacketsOfRevisionTwoCarryTheirHistory) {
  EngineLock lock;
  SFILTERNODE* node = Start(SND_CODEC_VUZI, 2);
  ASSERT_NE(node, nullptr);
  float scratch[96];
  float out[96];
  EXPECT_EQ(node->process(node, 96, scratch, out, 0), 0);  // no packet queued
  std::vector<uint8_t> first = {0x00, 100, 0x00, 0x00};     // y[n-1] = 100, y[n-2] = 0
  const std::vector<uint8_t> block = VuziBlock(0x1C, 0x00);
  first.insert(first.end(), block.begin(), block.end());
  std::vector<uint8_t> second = {0x00, 200, 0x00, 0x00};
  second.insert(second.end(), block.begin(), block.end());
  Submit(Place(first), 28, false);
  Submit(Place(second), 28, true);
  EXPECT_EQ(node->process(node, 96, scratch, out, 0), 56);
  EXPECT_EQ(out[0], 93.75f);
  EXPECT_EQ(out[28], 187.5f);
  for (int i = 56; i < 96; ++i) EXPECT_EQ(out[i], 0.0f);
}

TEST_F(CodecPackets, VuziPacketsOfLaterRevisionsContinueTheHistory) {
  EngineLock lock;
  SFILTERNODE* node = Start(SND_CODEC_VUZI, 3);
  ASSERT_NE(node, nullptr);
  const std::vector<uint8_t> raw = [] {
    std::vector<uint8_t> b = {0xEE, 0x00, 100, 0x00, 0x00};
    b.resize(61, 0);
    return b;
  }();
  Submit(Place(raw), 28, false);
  Submit(Place(VuziBlock(0x1C, 0x00)), 28, true);
  float scratch[96];
  float out[96];
  EXPECT_EQ(node->process(node, 56, scratch, out, 0), 56);
  EXPECT_EQ(out[28], 93.75f);  // predicted from the raw block's history
}

TEST_F(CodecPackets, MivoxPacketsSkipTheirFirstByteAndTheFirstStartsAfresh) {
  kestrel::tools::MivoxStreamSource s;
  s.version = 1;
  kestrel::tools::MivoxFrameSource f;
  f.q = {0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16};
  for (auto& sub : f.subframes) sub.pulses.assign(108, 0);
  f.subframes[0].pulses[5] = 2;
  s.frames = {f};
  std::vector<uint8_t> stream;
  std::string error;
  ASSERT_TRUE(kestrel::tools::WriteMivox(s, stream, error));
  std::vector<uint8_t> packet = {0x77};  // not read
  packet.insert(packet.end(), stream.begin(), stream.end());
  EngineLock lock;
  SFILTERNODE* node = Start(SND_CODEC_MIVOX, 3);
  ASSERT_NE(node, nullptr);
  Submit(Place(packet), 432, false);
  std::vector<float> out(432);
  float scratch[432];
  EXPECT_EQ(node->process(node, 432, scratch, out.data(), 0), 432);
  EXPECT_EQ(out[5], 2.0f * 8.0f);
  EXPECT_EQ(out[4], 0.0f);
}

}  // namespace
}  // namespace snd_codec_packets_test
