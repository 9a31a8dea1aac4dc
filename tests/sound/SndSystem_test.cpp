// The engine's system: start and stop, options and their pending changes, the error
// mapping, the client tables and the tick conversion.

#include <gtest/gtest.h>

#include "sound/SndDriver.h"
#include "sound/SndFacade.h"
#include "sound/SndSystem.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_system_test {
namespace {

using namespace sound_test;

// Exercises the engine's control layer by calling it directly and then reading the shared globals
// it leaves behind, chiefly sndgs and the variable timer list. Tests that need a running engine
// bracket their body with StartEngine and StopEngine; the rest expect it stopped, so a test that
// left it running would upset later ones. The globals outlive a test, so values changed by hand
// are saved and put back.
TEST(SndSystem, ErrorCodesMapToFacadeResults) {
  const struct {
    int code;
    int result;
  } cases[] = {{0, 0},   {-19, -1}, {-18, -7}, {-15, -8}, {-14, -4}, {-10, -9}, {-9, -2},  {-6, -2},
               {-8, -10}, {-7, -11}, {-16, -6}, {5, -6},   {-20, -6}, {-13, -6}, {-5, -6},  {-1, -6}};
  for (const auto& c : cases) EXPECT_EQ(Snd::SndErrToResult(c.code), c.result) << c.code;
}

TEST(SndSystem, RestoreBeforeStartIsRefused) { EXPECT_EQ(SNDSYS_restore(), SNDERR_NOTSTARTED); }

TEST(SndSystem, VoicesOfAnUnknownDeviceAreRefusedAndTooManyAreClamped) {
  EXPECT_EQ(Snd::System::SetVoices(1, 8), SNDERR_UNSUPPORTED);
  // Clamping is silent: asking for 40 still answers 0, and only reading the options back shows 32.
  ASSERT_EQ(Snd::System::SetVoices(Snd::kDeviceMixer, 40), 0);
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  EXPECT_EQ(options.set.mixerVoices, 32);  // the capability
  // Puts back 12, the count StartEngine uses by default, so the clamped 32 does not linger in the
  // globals.
  Snd::System::SetVoices(Snd::kDeviceMixer, 12);
}

TEST(SndSystem, StereoNeedsTwoOutputChannelsWhileMonoAndSurroundAreAlwaysThere) {
  SNDSYS_getopts(nullptr);  // the capabilities are read on the first call
  const uint8_t most = sndgs.opts.caps.mostOutputChannels;
  // Pretends the output has one channel. The first SNDSYS_getopts must already have happened, or
  // its reading of the capabilities would replace this value.
  sndgs.opts.caps.mostOutputChannels = 1;
  EXPECT_EQ(Snd::System::SetOutputMode(Snd::kOutputStereo), SNDERR_UNSUPPORTED);
  EXPECT_EQ(Snd::System::SetOutputMode(Snd::kOutputMono), 0);
  EXPECT_EQ(Snd::System::SetOutputMode(Snd::kOutputSurround), 0);
  sndgs.opts.caps.mostOutputChannels = most;
  EXPECT_EQ(Snd::System::SetOutputMode(Snd::kOutputStereo), 0);
  int mode = -1;
  Snd::System::GetOutputMode(&mode);
  EXPECT_EQ(mode, Snd::kOutputStereo);
}

TEST(SndSystem, OptionsChangedWhileRunningWaitForReInitOrAreRefused) {
  ASSERT_TRUE(StartEngine());
  EXPECT_EQ(SNDSYSI_init(Arena(kEngineHeapOffset), kEngineHeapBytes, 0), 0);  // already running
  EXPECT_TRUE(Snd::System::IsInited());
  Snd::System::SetVoices(Snd::kDeviceMixer, 6);
  EXPECT_EQ(sndgs.opts.set.mixerVoices, 12);
  // The new count is parked here while the applied setting stays at 12; ReInit below brings it in,
  // giving 48 + 6 = 54 voices.
  EXPECT_EQ(Snd::gVoicesNext[Snd::kDeviceMixer].pending, 1u);
  Snd::System::SetMaxBanks(3);  // refused: the applied settings stand
  EXPECT_EQ(sndgs.opts.set.maxBanks, 8);
  // Starting from -1 shows that a refused query still writes the result, as 0.
  int rate = -1;
  EXPECT_EQ(Snd::System::GetOutputSampleRate(Snd::kDeviceDsp, &rate), SNDERR_UNSUPPORTED);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(Snd::System::GetOutputSampleRate(Snd::kDeviceMixer, &rate), 0);
  EXPECT_EQ(rate, 32000);
  ASSERT_EQ(Snd::System::ReInit(), 0);
  EXPECT_EQ(sndgs.opts.set.mixerVoices, 6);
  EXPECT_EQ(sndgs.totalVoices, 48 + 6);
  StopEngine();
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(Snd::System::ReInit(), SNDERR_UNSUPPORTED);
}

void ClientA() {}
void ClientB() {}

TEST(SndSystem, ClientTablesRemoveTheFirstEqualEntryAndIgnoreStrangers) {
  ASSERT_TRUE(StartEngine());
  SNDSYS_add100hzclient(ClientA);
  SNDSYS_add100hzclient(ClientB);
  // The table now holds A, B, A. Removing A takes slot 0 and closes the gap in order, leaving B,
  // A; taking the last match would have left A, B.
  SNDSYS_add100hzclient(ClientA);
  SNDSYS_remove100hzclient(ClientA);
  ASSERT_EQ(sndgs.hz100ClientCount, 2);
  EXPECT_EQ(sndgs.hz100Clients[0], ClientB);
  EXPECT_EQ(sndgs.hz100Clients[1], ClientA);
  iSNDserverremoveclient(ClientA);  // not in the service table
  EXPECT_EQ(sndgs.serviceClientCount, 0);
  StopEngine();
}

// With rate 111 the 100 Hz server runs 101 times in the first 111 calls (the first call
// runs it once, at tick 0), then exactly 100 times in every 111 calls after.
TEST(SndSystem, TheTimerServiceGivesOneHundredTicksInEvery111Calls) {
  ASSERT_TRUE(StartEngine());
  EngineLock lock;
  sndgs.lastTimerRate = 0;
  SNDSYSI_timerservice(111);
  EXPECT_EQ(sndgs.tick, 1u);
  // Counts from 1 because one call was made above: 1 + 110 calls give 1 + 100 ticks.
  for (int call = 1; call < 111; ++call) SNDSYSI_timerservice(111);
  EXPECT_EQ(sndgs.tick, 101u);
  // Three windows in a row show that the remainder carries over without drift: 333 further calls
  // add exactly 300 ticks.
  for (int window = 0; window < 3; ++window) {
    const uint32_t before = sndgs.tick;
    for (int call = 0; call < 111; ++call) SNDSYSI_timerservice(111);
    EXPECT_EQ(sndgs.tick - before, 100u);
  }
  SNDSYSI_timerservice(0);  // no rate: nothing
  StopEngine();
}

TEST(SndSystem, TheVariableTimerPeriodDefaultsTo20AndIsClamped) {
  const float saved = sndgs.opts.set.timerPeriod;
  // A negative period selects the default of 20; other values are held between 10 and 100, so 5
  // becomes 10 and 250 becomes 100.
  const struct {
    float period;
    float used;
  } cases[] = {{-1.0f, 20.0f}, {5.0f, 10.0f}, {50.0f, 50.0f}, {250.0f, 100.0f}};
  for (const auto& c : cases) {
    sndgs.opts.set.timerPeriod = c.period;
    EXPECT_EQ(SNDSYSI_variabletimerperiod(), c.used) << c.period;
  }
  sndgs.opts.set.timerPeriod = saved;
}

int g_unlinked = 0;
SndVariableTimer g_second{};
// Correct only while the node is the head, since it overwrites the list head and leaves the next
// node's back pointer alone.
void UnlinkSelf(void* argument) {
  auto* node = static_cast<SndVariableTimer*>(argument);
  ++g_unlinked;
  // Unlink this node from the head of the list.
  Snd::gVariableTimerList = node->next;
}

TEST(SndSystem, AVariableTimerMayUnlinkItsOwnNode) {
  g_unlinked = 0;
  SndVariableTimer first{&g_second, nullptr, UnlinkSelf, nullptr};
  first.argument = &first;
  g_second = SndVariableTimer{nullptr, &first, [](void*) { ++g_unlinked; }, nullptr};
  Snd::gVariableTimerList = &first;
  // The walk must still reach the second node after the first has unlinked itself, so the count is
  // 1 + 1 = 2.
  SNDSYSI_variabletimerservice();
  EXPECT_EQ(g_unlinked, 2);
  EXPECT_EQ(Snd::gVariableTimerList, &g_second);
  // The first node is a local, and g_second still points back at it, so the list is emptied before
  // it goes out of scope.
  Snd::gVariableTimerList = nullptr;
}

TEST(SndSystem, AHeapTooSmallForTheVoiceTableIsRefused) {
  Snd::Memory::SetHeap(Snd::kDeviceMixer, Arena(kEngineHeapOffset), 2048);
  // The failure is read from IsInited, and nothing is left to stop. StartEngine sets its own
  // heaps, so the small one does not reach later tests.
  Snd::System::Init(0);
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(SNDSYS_restore(), SNDERR_NOTSTARTED);
}

}  // namespace
}  // namespace snd_system_test
