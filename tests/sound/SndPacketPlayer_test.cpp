// The packet player: its ring, the release of packets every channel has taken, and
// the callbacks delivered after a slice or on stop.

#include <gtest/gtest.h>

#include <vector>

#include "sound/SndMixer.h"
#include "sound/SndPacketPlayer.h"
#include "sound/SndTags.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_packet_player_test {
namespace {

using namespace sound_test;

std::vector<const void*> g_released;
std::vector<int> g_frames;
void Released(const void* address) { g_released.push_back(address); }
void Frames(int, int frames) { g_frames.push_back(frames); }

class PacketPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngine());
    g_released.clear();
    g_frames.clear();
  }
  void TearDown() override {
    SNDPKTPLAY_destroy(player_);
    StopEngine();
  }

  // A player of `entries` ring entries over console memory.
  int Create(int entries) {
    const uint32_t size = static_cast<uint32_t>(SNDPKTPLAY_overhead(0) + 32 * entries);
    player_ = SNDPKTPLAY_create(Released, Frames, nullptr, Arena(kImagesOffset), size);
    return player_;
  }

  // Starts the player on mixer voices (or with the DSP's flags) for `channels` channels.
  int Start(int channels, bool mixer = true) {
    SNDSAMPLEFORMAT format{32000, static_cast<uint8_t>(channels), SND_CODEC_PCM16};
    SNDSAMPLEATTR attributes;
    SND_attrsetdef(&attributes);
    if (mixer) attributes.renderFlags = SND_RENDER_MIXER;
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    return SNDPKTPLAY_start(player_, &format, &attributes, &options);
  }

  // A packet of `frames` frames per channel at the given data (one address a channel).
  SNDPACKET Packet(int frames, std::initializer_list<const void*> data, bool continuation = false) {
    SNDPACKET p{};
    p.frameWord = static_cast<uint32_t>(frames) << 1 | (continuation ? 1u : 0u);
    int c = 0;
    for (const void* d : data) p.data[c++] = d;
    return p;
  }

  int player_ = -1;
};

TEST_F(PacketPlayer, ARingOfFourTakesThreePackets) {
  ASSERT_GE(Create(4), 0);
  EngineLock lock;
  ASSERT_GE(Start(1), 0);
  const SNDPACKET p = Packet(10, {Arena(kImagesOffset + 4096)});
  EXPECT_EQ(SNDPKTPLAY_submitspace(player_), 3);
  EXPECT_EQ(SNDPKTPLAY_submit(player_, &p), 0);
  EXPECT_EQ(SNDPKTPLAY_submit(player_, &p), 1);
  EXPECT_EQ(SNDPKTPLAY_submit(player_, &p), 2);
  EXPECT_EQ(SNDPKTPLAY_submit(player_, &p), SNDERR_QUEUEFULL);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(player_), 30);
}

// Two channels: a packet goes back only once both have taken it (and a channel has
// asked for the next); its frames move from queued to in play when both have it.
TEST_F(PacketPlayer, APacketIsReleasedOnlyAfterEveryChannelTookIt) {
  ASSERT_GE(Create(8), 0);
  EngineLock lock;
  const int handle = Start(2);
  ASSERT_GE(handle, 0);
  uint8_t* a = Arena(kImagesOffset + 4096);
  uint8_t* b = Arena(kImagesOffset + 8192);
  const SNDPACKET first = Packet(20, {a, a + 40});
  const SNDPACKET second = Packet(30, {b, b + 60}, true);
  SNDPKTPLAY_submit(player_, &first);
  SNDPKTPLAY_submit(player_, &second);
  int frames = 0;
  int continuation = 0;
  EXPECT_EQ(SNDPKTPLAYI_get(player_, 0, &frames, &continuation), a);
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(continuation, 0);
  EXPECT_EQ(SNDPKTPLAYI_get(player_, 0, &frames, &continuation), b);
  EXPECT_EQ(continuation, -1);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(player_), 50);
  SNDPKTPLAYI_flushcallbackdata();
  EXPECT_TRUE(g_released.empty());  // channel 1 has taken nothing
  EXPECT_EQ(SNDPKTPLAYI_get(player_, 1, &frames, &continuation), a + 40);
  EXPECT_EQ(SNDPKTPLAYI_get(player_, 1, &frames, &continuation), b + 60);
  SNDPKTPLAYI_flushcallbackdata();
  ASSERT_EQ(g_released.size(), 1u);
  EXPECT_EQ(g_released[0], a);
  // Only the counted member's consumption reaches the frames callback.
  const int high = SNDPKTPLAYI_gethighchannel(handle & 0xFF, 2);
  SNDPKTPLAYI_freeframes(player_, 1 - high, 20);
  SNDPKTPLAYI_freeframes(player_, high, 20);
  SNDPKTPLAYI_flushcallbackdata();
  EXPECT_EQ(g_frames, std::vector<int>({20}));
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(player_), 30);
}

// Stopping a player with packets in its ring delivers the callbacks queued so far.
TEST_F(PacketPlayer, StoppingDeliversThePendingCallbacks) {
  ASSERT_GE(Create(8), 0);
  EngineLock lock;
  const int handle = Start(1);
  ASSERT_GE(handle, 0);
  uint8_t* a = Arena(kImagesOffset + 4096);
  const SNDPACKET p = Packet(8, {a});
  SNDPKTPLAY_submit(player_, &p);
  SNDPKTPLAY_submit(player_, &p);
  int frames = 0;
  int continuation = 0;
  SNDPKTPLAYI_get(player_, 0, &frames, &continuation);
  SNDPKTPLAYI_get(player_, 0, &frames, &continuation);  // releases the first
  SNDPKTPLAYI_freeframes(player_, 0, 8);
  SNDPKTPLAY_stop(player_);
  EXPECT_EQ(g_released.size(), 1u);
  EXPECT_EQ(g_frames, std::vector<int>({8}));
  EXPECT_EQ(SNDover(handle), 1);
}

TEST_F(PacketPlayer, PacketsPlayOnlyOnMixerVoicesAndPlayersRunOut) {
  ASSERT_GE(Create(4), 0);
  {
    EngineLock lock;
    EXPECT_EQ(Start(1, false), SNDERR_NORESOURCE);  // the DSP's flags
  }
  std::vector<int> players;
  for (int i = 0; i < 8; ++i) players.push_back(SNDPKTPLAY_create(nullptr, nullptr, nullptr, Arena(kImagesOffset), 1024));
  EXPECT_EQ(SNDPKTPLAY_create(nullptr, nullptr, nullptr, Arena(kImagesOffset), 1024), SNDERR_NORESOURCE);
  EXPECT_EQ(players.back(), SNDERR_NORESOURCE);  // the stream-channel option allows 8 in all
  for (int p : players) SNDPKTPLAY_destroy(p);
  EXPECT_EQ(SNDPKTPLAY_create(nullptr, nullptr, nullptr, Arena(kImagesOffset), 100), SNDERR_MEMORY);
}

}  // namespace
}  // namespace snd_packet_player_test
