// Patch tag streams: the encoding, timbre headers with their defaults and pointers,
// sample descriptions, and streams cut short.

#include <gtest/gtest.h>

#include <vector>

#include "sound/SndMemory.h"
#include "sound/SndSpeakers.h"
#include "sound/SndTags.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_tags_test {
namespace {

using namespace sound_test;

SndBytes Bytes(const std::vector<uint8_t>& v) { return SndBytes{v.data(), v.data() + v.size()}; }

TEST(SndTags, TheEncodingReadsValuesLengthsAndPadding) {
  const std::vector<uint8_t> stream = {0x0E, 0x01, 0x64,                          // volume 100
                                       0xFC, 0xFC,                                // padding
                                       0x12, 0xFF, 0x00, 0x00, 0x00, 0x04, 1, 2, 3, 4,  // a long length
                                       0x87, 0x01, 0xFF,                          // -1
                                       0xFD,                                      // a marker
                                       0x05, 0x00,                                // no data: 0
                                       0xFF};
  SNDTAGINFO info;
  SNDI_taginit(&info, stream.data(), stream.data() + stream.size());
  ASSERT_EQ(SNDI_gettag(&info), 1);
  EXPECT_EQ(info.tag, 0x0E);
  EXPECT_EQ(info.value, 100);
  ASSERT_EQ(SNDI_gettag(&info), 1);
  EXPECT_EQ(info.tag, 0x12);
  EXPECT_EQ(info.length, 4u);
  EXPECT_EQ(info.data, stream.data() + 11);
  ASSERT_EQ(SNDI_gettag(&info), 1);
  EXPECT_EQ(info.value, -1);
  ASSERT_EQ(SNDI_gettag(&info), 1);
  EXPECT_EQ(info.tag, SNDTAG_MARKER);
  ASSERT_EQ(SNDI_gettag(&info), 1);
  EXPECT_EQ(info.value, 0);
  EXPECT_EQ(SNDI_gettag(&info), 0);
  EXPECT_FALSE(info.truncated);
}

// A stream that runs past its bytes ends there, whatever cuts it: no end tag, a
// length byte, a long length or the data itself.
TEST(SndTags, AStreamCutShortEndsAtItsBytes) {
  const std::vector<std::vector<uint8_t>> cuts = {
      {0x0E, 0x01, 0x64}, {0x0E}, {0x12, 0xFF, 0x00, 0x00}, {0x12, 0x04, 1, 2}, {}};
  for (const auto& cut : cuts) {
    SNDTAGINFO info;
    SNDI_taginit(&info, cut.data(), cut.data() + cut.size());
    while (SNDI_gettag(&info) != 0) {
    }
    EXPECT_TRUE(info.truncated) << cut.size();
    EXPECT_LE(info.position, cut.data() + cut.size());
  }
}

TEST(SndTags, ThreeTimbresGiveThreeHeadersWithTheirOwnDefaults) {
  const std::vector<uint8_t> patch = {0x0E, 0x01, 0x20, 0xFE,  // volume 32
                                      0x0C, 0x01, 0x10, 0xFE,  // pan 16
                                      0x06, 0x01, 0x65, 0xFF}; // priority 101
  const SndBytes bytes = Bytes(patch);
  const uint8_t* position = patch.data();
  SNDIPATCHHEADER h;
  EXPECT_EQ(SNDI_parsetimbre(&position, bytes, &h), 1);
  EXPECT_EQ(h.volume, 32);
  EXPECT_EQ(h.pan, 64);
  EXPECT_EQ(SNDI_parsetimbre(&position, bytes, &h), 1);
  EXPECT_EQ(h.volume, 127);
  EXPECT_EQ(h.pan, 16);
  EXPECT_EQ(SNDI_parsetimbre(&position, bytes, &h), 0);
  EXPECT_EQ(h.priority, 101);
  // The defaults of a timbre that says nothing.
  EXPECT_EQ(h.rootKey, 60);
  EXPECT_EQ(h.keyHigh, 127);
  EXPECT_EQ(h.sampleRate, 24000);
  EXPECT_EQ(h.loopEnd, -1);
  EXPECT_EQ(h.codec, SND_CODEC_PCM16);
  EXPECT_EQ(h.renderFlags, SND_RENDER_DSP);
  EXPECT_EQ(h.envelope, kSndBuiltInEnvelope);
  EXPECT_EQ(h.voiceByte, -1);
}

// A pointer tag is relative to its own data; one whose target runs past the bytes is
// treated as absent, and a fifth user-data tag is not stored.
TEST(SndTags, PointersAreCheckedAgainstTheBytes) {
  std::vector<uint8_t> patch(128 + 40, 0);
  size_t at = 0;
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) patch[at++] = b;
  };
  put({0x12, 0x04, 0x00, 0x00, 0x00, 0x08});  // volume curve 8 bytes past its data: 128 fit
  put({0x17, 0x04, 0x00, 0x00, 0x00, 0x40});  // bend curve: its 128 bytes run past the end
  for (int i = 0; i < 5; ++i) put({0x14, 0x01, static_cast<uint8_t>(i)});
  put({0xFF});
  const SndBytes bytes = Bytes(patch);
  const uint8_t* position = patch.data();
  SNDIPATCHHEADER h;
  SNDI_parsetimbre(&position, bytes, &h);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(h.volumeCurve), patch.data() + 2 + 8);
  EXPECT_EQ(h.bendCurve, nullptr);
  EXPECT_EQ(h.userDataCount, 4);
  EXPECT_EQ(h.userData[3][0], 3);
}

// Two channels with zero azimuth offsets take the default layout of the output.
TEST(SndTags, AStereoSampleTakesTheOutputsLayout) {
  const std::vector<uint8_t> patch = {0x82, 0x01, 0x02, 0x9C, 0x01, 0x00, 0x9D, 0x01, 0x00, 0xFF};
  const uint8_t saved = Snd::gTotalOutputChannels;
  const struct {
    int outputs;
    uint16_t left;
    uint16_t right;
  } cases[] = {{2, 0xC000, 0x4000}, {4, 0xE000, 0x2000}};
  for (const auto& c : cases) {
    Snd::gTotalOutputChannels = static_cast<uint8_t>(c.outputs);
    SNDI_spkrconfig();
    const uint8_t* position = patch.data();
    SNDIPATCHHEADER h;
    SNDI_parsetimbre(&position, Bytes(patch), &h);
    EXPECT_EQ(h.channelAzimuth[0], c.left) << c.outputs;
    EXPECT_EQ(h.channelAzimuth[1], c.right) << c.outputs;
  }
  Snd::gTotalOutputChannels = saved;
  SNDI_spkrconfig();
}

class SampleDescription : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngine()); }
  void TearDown() override { StopEngine(); }
};

// A tagged patch reads all its timbres' sample tags (the later ones win); its setup
// blocks are copied into the engine heap and its data offsets become addresses.
TEST_F(SampleDescription, ATaggedPatchDescribesItsSample) {
  std::vector<uint8_t> patch = {'P', 'T', 0, 0,
                                0x84, 0x02, 0x3E, 0x80,        // 16000 Hz
                                0x82, 0x01, 0x02,              // two channels
                                0x8C, 0x01, 0x04,              // mixer
                                0x88, 0x02, 0x01, 0x00,        // channel 0 at 256
                                0x89, 0x02, 0x02, 0x00,        // channel 1 at 512
                                0x98, 0x03, 7, 8, 9,           // a setup block
                                0x06, 0x01, 0x33, 0xFE,        // priority 51
                                0x85, 0x02, 0x01, 0x2C,        // 300 samples
                                0xFF};
  const uint8_t* base = Arena(kImagesOffset);
  SNDSAMPLEFORMAT format;
  SNDSAMPLEATTR attributes;
  SNDSAMPLEDESC description;
  int generic = -1;
  EngineLock lock;
  SNDI_patchtohdr(base, patch.data(), Bytes(patch), &format, &attributes, &description, &generic);
  EXPECT_EQ(generic, 0);
  EXPECT_EQ(format.sampleRate, 16000);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.codec, SND_CODEC_PCM16);
  EXPECT_EQ(attributes.priority, 51);
  EXPECT_EQ(attributes.volume, 127);
  EXPECT_EQ(attributes.pan, 64);
  EXPECT_EQ(description.samples, 300u);
  EXPECT_EQ(description.data[0], base + 256);
  EXPECT_EQ(description.data[1], base + 512);
  ASSERT_NE(attributes.setupBlock[0], nullptr);
  EXPECT_EQ(attributes.setupLength[0], 3u);
  EXPECT_EQ(static_cast<uint8_t*>(attributes.setupBlock[0])[2], 9);
  SNDMEMI_free(attributes.setupBlock[0]);
}

TEST_F(SampleDescription, AGenericPatchPlaysOnTheMixerWithItsOwnDefaults) {
  const std::vector<uint8_t> patch = {'G', 'S', 'T', 'R', 0, 0, 0, 0, 0x85, 0x01, 0x10, 0xFE, 0x84, 0x01, 0x01, 0xFF};
  SNDSAMPLEFORMAT format;
  SNDSAMPLEATTR attributes;
  SNDSAMPLEDESC description;
  int generic = 0;
  EngineLock lock;
  SNDI_patchtohdr(Arena(kImagesOffset), patch.data(), Bytes(patch), &format, &attributes, &description, &generic);
  EXPECT_EQ(generic, 1);
  EXPECT_EQ(format.codec, SND_CODEC_VUZI);
  EXPECT_EQ(format.sampleRate, 48000);  // its tags end at the first timbre's end
  EXPECT_EQ(description.samples, 16u);
  EXPECT_EQ(attributes.renderFlags, SND_RENDER_MIXER);
  EXPECT_EQ(attributes.sampleHeader, 3);
}

}  // namespace
}  // namespace snd_tags_test
