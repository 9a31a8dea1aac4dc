// The music engine's projects, tracks, events, branches and fades, on a clock and a
// back end the test moves.

#include <gtest/gtest.h>

#include <vector>

#include "sound/MusicEngine.h"
#include "sound/MusicPrivate.h"
#include "sound/SndUtil.h"
#include "tests/sound/MusicTestSupport.h"

namespace {

using music_test::BuildMap;
using music_test::FakeMusicTrack;
using music_test::g_now;
using music_test::MusicEngineTest;

// A calm loop of one-bar segments and a combat loop, chosen by the control value; a
// repeat setter; a route.
const char* const kSongMap = R"(
map 0 7
segment calm 500 sine 220 262 330 262
segment combat 250 square 440 440 523 440 440 440 523 440
segment sting 500 sine 880
section calm_s 1 sync=1
section combat_s 2 sync=1
node calm1 calm calm_s 4 1
node calm2 calm calm_s 4 1
node combat1 combat combat_s 8 1
node sting1 sting calm_s 1 1 route=1
branch calm1 0 49 calm2
branch calm1 50 127 combat1
branch calm2 0 49 calm1
branch calm2 50 127 combat1
branch combat1 50 127 combat1
branch combat1 0 49 calm1
branch sting1 0 127 calm2
route 1 calm2 combat1
event 0xD54876
action branch 0x1 calm1
event 0x000021
action branch 0x1 sting1
event 0x000030 filtered
action filter 0x1 0x30 off
event 0x000031
action filter 0x1 0x30 off
)";

// The top hex digit has one bit for each loaded instance (1 is the first, 8 the fourth), the next
// digit selects the project and the low bits the track. Event codes carry the project in the top
// byte and the event's id in the 24 bits below.
constexpr uint32_t kTrack = 0x11000001u;
constexpr uint32_t kStartCode = 0x01D54876u;

TEST_F(MusicEngineTest, ProjectsLoadAsInstancesUpToFour) {
  std::vector<uint8_t> image = BuildMap(kSongMap);
  const uint32_t size = static_cast<uint32_t>(image.size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(KORU_addmapfile(image.data(), size, "song.mpf"), 0) << i;
  EXPECT_EQ(KORU_addmapfile(image.data(), size, "song.mpf"), -1) << "a fifth map";
  // 0x81000001 addresses the fourth instance, so success here shows that the refused fifth map did
  // not disturb the ones already loaded.
  EXPECT_EQ(KORU_createstreamtrack(0x80000001u | 0x01000000u, "s.str", 500), 0) << "the fourth instance has a track";
  EXPECT_EQ(KORU_destroy(Koru::kMaskAll), 1);

  std::vector<uint8_t> other = BuildMap("map 0 8\n");
  // All four places were taken before the destroy call, so this load succeeds only because that
  // call gave them back.
  ASSERT_EQ(KORU_addmapfile(image.data(), size, "song.mpf"), 0);
  // Both maps declare project 0 but their second numbers differ, 8 against 7. Copies of one map
  // may share a project; a different map under the same project number is refused.
  EXPECT_EQ(KORU_addmapfile(other.data(), static_cast<uint32_t>(other.size()), "other.mpf"), -1)
      << "the same project with another identity";
  KORU_createstreamtrack(kTrack, "s.str", 500);
  EXPECT_EQ(KORU_createstreamtrack(kTrack, "s.str", 500), -13);
  EXPECT_EQ(KORU_createstreamtrack(0x00000001u, "s.str", 500), -8) << "no project or instance bits";
  EXPECT_EQ(KORU_shutdown(), 0) << "a track under explicit track bits keeps the engine";
}

TEST_F(MusicEngineTest, ControlAndVolumeAreBounded) {
  std::vector<uint8_t> image = BuildMap(kSongMap);
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(KORU_control(kTrack, 40), 0);
  // Control values outside 0 to 127 are refused and the old one stays, whereas volumes are
  // accepted and clamped to 0 to 100.
  EXPECT_EQ(KORU_control(kTrack, 128), -8);
  EXPECT_EQ(Koru::ControlValue(kTrack), 40);
  EXPECT_EQ(KORU_volume(Koru::kMaskAll, 150), 0);
  EXPECT_EQ(Koru::VolumeScale(kTrack), 100);
  EXPECT_EQ(KORU_volume(Koru::kMaskAll, -5), 0);
  EXPECT_EQ(Koru::VolumeScale(kTrack), 0);
  EXPECT_EQ(track->volume, 0);
  EXPECT_EQ(Koru::CurrentNode(0x01000001u), -8) << "a track lookup needs instance bits";
  EXPECT_EQ(KORU_control(0x01000001u, 3), 0) << "a mask without instance bits reaches every instance";
}

TEST_F(MusicEngineTest, SegmentsFollowTheControlValueAtTheirEnds) {
  std::vector<uint8_t> image = BuildMap(kSongMap);
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(KORU_event(kTrack, kStartCode), 0);
  music_test::MusicEngineTest::RunUntil(1100);
  // Node numbers as the map builder gives them: 2 is calm1, 3 is calm2 and 4 is combat1.
  ASSERT_EQ(track->Nodes(), (std::vector<int>{2})) << "the start event branches to calm1";
  RunUntil(3000);
  EXPECT_EQ(track->Nodes(), (std::vector<int>{2, 3})) << "calm2 asked for once calm1 has less than 750 ms left";
  // calm2 has already been asked for at this point, so the new value cannot affect it. It is first
  // used when calm2 chooses its successor, where 64 falls in the range 50 to 127, and combat1
  // becomes the third node.
  KORU_control(kTrack, 64);
  RunUntil(7000);
  const std::vector<int> nodes = track->Nodes();
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ(nodes[2], 4) << "combat follows at the next segment's end";
  // Every segment starts where the one before ended: changes fall on bar lines.
  for (size_t i = 1; i < track->plays.size(); ++i) {
    EXPECT_EQ(track->plays[i].start, track->plays[i - 1].start + static_cast<uint32_t>(track->plays[i - 1].length));
  }
  KORU_control(kTrack, 0);
  RunUntil(11000);
  // The calm loop alternates between two nodes, so which of them was asked for last depends on
  // timing and either is accepted.
  EXPECT_EQ(track->Nodes().back() == 2 || track->Nodes().back() == 3, true) << "back to calm after the fight";
}

TEST_F(MusicEngineTest, RoutesReplaceTheDestinationOfTheNodeLeft) {
  std::vector<uint8_t> image = BuildMap(kSongMap);
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(KORU_event(kTrack, 0x01000021u), 0);
  RunUntil(1100);
  RunUntil(1500);
  // The sting lasts 500 ms, less than the 750 ms at which a successor is asked for, so the second
  // node is already requested by now. Its only branch covers 0 to 127 and names calm2, so just the
  // route can produce combat1.
  ASSERT_EQ(track->Nodes().size(), 2u);
  EXPECT_EQ(track->Nodes()[1], 4) << "sting1's route turns calm2 into combat1";
}

TEST_F(MusicEngineTest, BranchChoiceTakesTheNearestRangeAndCountsRepeats) {
  std::vector<uint8_t> image = BuildMap(R"(
map 0 7
segment a 500 sine 220
section s 0
node seg a s 1 1
node far a s 1 1
node near a s 1 1
repeat rep 3
node out0 a s 1 1
node out1 a s 1 1
node out2 a s 1 1
node out3 a s 1 1
branch seg 0 10 far
branch seg 40 60 near
branch rep 0 0 out0
branch rep 1 1 out1
branch rep 2 2 out2
branch rep 3 3 out3
)");
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(Koru::KORUI_lock(0));
  // The internal functions work on the current instance, so the lock is taken and the instance
  // selected by hand. The checks up to the unlock are non-fatal, so a failed one still releases
  // the lock.
  Koru::kwstate = Koru::kwstates[0];
  EXPECT_EQ(Koru::KORUI_nextnode(1, 30, false), 3) << "30 is 10 from 40..60 and 20 from 0..10";
  // 25 lies 15 above 0..10 and 15 below 40..60, and the branch declared first wins.
  EXPECT_EQ(Koru::KORUI_nextnode(1, 25, false), 2) << "equal distances: the first";
  EXPECT_EQ(Koru::KORUI_nextnode(5, 0, false), -1) << "no branches";
  std::vector<int> chosen;
  // Node 4 is the repeat node and out0 to out3 are nodes 5 to 8, so subtracting 5 gives the count
  // used. The 99 passed in lies outside all four branch ranges; picking the nearest range would
  // give 3 on every visit.
  for (int visit = 0; visit < 5; ++visit) chosen.push_back(Koru::KORUI_enternode(-1, 4, 99, true) - 5);
  EXPECT_EQ(chosen, (std::vector<int>{3, 2, 1, 0, 3})) << "the choices use 3, 2, 1, 0, then it loads again";
  Koru::KORUI_unlock();
}

TEST_F(MusicEngineTest, EventsAreFilteredPrioritisedAndBounded) {
  std::vector<uint8_t> image = BuildMap(std::string(kSongMap) + R"(
event 0x000040 priority=3
action wait 0x1 10000
event 0x000041 priority=2
action wait 0x1 10000
event 0x000042 timeout=100
action wait 0x1 10000
event 0x000043
action wait 0x1 10000
)");
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(KORU_event(kTrack, 0x01000030u), -8) << "filtered";
  ASSERT_EQ(KORU_event(kTrack, 0x01000031u), 0);
  RunUntil(1050);
  EXPECT_EQ(KORU_event(kTrack, 0x01000030u), 0) << "the filter action cleared it";
  EXPECT_EQ(KORU_event(kTrack, 0x02000030u), -8) << "another project's code";
  EXPECT_EQ(KORU_event(kTrack, 0x01777777u), -8) << "an id the map does not hold";
  KORU_clearallevents(kTrack);

  KORU_event(kTrack, 0x01000040u);
  KORU_event(kTrack, 0x01000041u);
  // Both events wait 10000 ms, so neither can finish by itself within this test. The drop to 1
  // below therefore comes from their priorities.
  EXPECT_EQ(Koru::kwstates[0]->queueCount, 2);
  RunUntil(1100);
  EXPECT_EQ(Koru::kwstates[0]->queueCount, 1) << "priority 3 releases the 2 queued after it";
  KORU_clearallevents(kTrack);

  // Queued at 1100 with a timeout of 100 ms: it is still there at 1200 and gone at 1300, long
  // before its wait would end.
  KORU_event(kTrack, 0x01000042u);
  RunUntil(1200);
  EXPECT_EQ(Koru::kwstates[0]->queueCount, 1);
  RunUntil(1300);
  EXPECT_EQ(Koru::kwstates[0]->queueCount, 0) << "timed out while it waited";

  // The queue is empty here, the last event having timed out, and the clock does not move during
  // the loop, so exactly 16 places are filled before the refusal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(KORU_event(kTrack, 0x01000043u), 0) << i;
  EXPECT_EQ(KORU_event(kTrack, 0x01000043u), -13) << "a 17th event";
}

TEST_F(MusicEngineTest, LoopsWithoutAWaitRunOnceAMillisecond) {
  // The condition compares 1 with 1, so the loop has no end of its own and variable 0 counts its
  // turns.
  std::vector<uint8_t> image = BuildMap(R"(
map 0 7
variable 0
event 0x000050
action while 0x1 value 1 eq value 1
action raw 0x1 0x001C8000 0x00010001
action end 0x1
)");
  // raw: arithmetic (type 14) on variable 0 (source A 2), operator 1, operand 1.
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(KORU_event(kTrack, 0x01000050u), 0);
  RunUntil(1500);  // ten passes
  Koru::MusicMapView view = Koru::kwstates[0]->map;
  int32_t count = 0;
  ASSERT_TRUE(view.Variable(0, &count));
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 10) << "one turn a pass: the loop waits for the next millisecond";
}

TEST_F(MusicEngineTest, FadesClampTheirTargetsAndEnd) {
  std::vector<uint8_t> image = BuildMap(kSongMap);
  FakeMusicTrack* track = LoadWithTrack(image);
  ASSERT_NE(track, nullptr);
  KORU_event(kTrack, kStartCode);
  RunUntil(1100);
  ASSERT_TRUE(Koru::KORUI_lock(0));
  Koru::KORUTRACK* t = Koru::kwstates[0]->tracks[0];
  // The fades are started directly and not from an engine pass, so the engine's clock is first set
  // to the test's present time, from which they are to run.
  Koru::milliseconds = g_now;
  // 20000 is above the highest pitch and becomes 16384; the stretch of 1000 is below the lowest
  // and becomes 2048.
  Koru::KORUI_rampfunc(t, Koru::kFadePitch, 20000, 100, 1);
  EXPECT_EQ(t->fades[Koru::kFadePitch].target, 16384);
  Koru::KORUI_rampfunc(t, Koru::kFadeStretch, 1000, 0, 1);
  EXPECT_EQ(t->fades[Koru::kFadeStretch].target, 2048);
  Koru::KORUI_unlock();
  RunUntil(1150);
  EXPECT_EQ(track->stretch, 2048) << "a fade of no duration ends on its first pass";
  // At 1150 half of the 100 ms has passed, so the pitch must lie strictly between 4096 and its
  // target. By 1300 the fade is over and the target is reached exactly.
  EXPECT_LT(track->pitch, 16384);
  EXPECT_GT(track->pitch, 4096);
  RunUntil(1300);
  EXPECT_EQ(track->pitch, 16384);

  // A fade from full volume, 127, to 0 over 200 ms, looked at halfway and again after its end.
  KORU_fade(kTrack, 0, 200, 1);
  RunUntil(1400);
  EXPECT_GT(track->volume, 0);
  EXPECT_LT(track->volume, 127);
  RunUntil(1600);
  EXPECT_EQ(track->volume, 0);
}

TEST(MusicRandom, TheGeneratorIsTheSoundEnginesOwn) {
  // The generator seeds itself on its first call. Without this call that would happen inside the
  // loop and overwrite the state copied in below.
  Koru::KORUI_random();  // seeds it
  uint32_t seed[6];
  std::copy(std::begin(Koru::seedKORU), std::end(Koru::seedKORU), seed);
  std::copy(std::begin(SNDIrandseedorig), std::end(SNDIrandseedorig), Koru::seedKORU);
  SNDI_randomseed(0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Koru::KORUI_random(), iSNDrandom()) << i;
  // The state is global, so it is put back for whatever uses the generator next.
  std::copy(std::begin(seed), std::end(seed), Koru::seedKORU);
}

}  // namespace
