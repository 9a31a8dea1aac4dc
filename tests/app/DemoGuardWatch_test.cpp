// The guard's watch on level 2_2 as the game loop runs the level from an input file:
// the guard stands in his watch's volume and is held; as the player walks into the cue
// north of the start, the cue sends the watch its "Play", and the guard plays the
// watch's steps at his fixed-fire rig, from the yard's resident clip bank: going on
// watch, the watch held for two seconds, and coming off it, after which he has given
// his rig back and his action queue is empty. A player who walks on past him cuts the
// watch short as he comes near. Two runs give the same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/tactics/AmbientICSTactic.h"
#include "ai/tactics/PlayAnimation.h"
#include "ai/agent/SoldierAI.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "platform/wpad/HostInput.h"
#include "script/presentation/AnimationActionTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_guard_watch_test {
namespace {

namespace wpad = kestrel::wpad;

constexpr int kFrames = 300;
constexpr uint32_t kWatchGraph = NameCrc("GuardWatch");

BSObject* ObjectNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

struct Frame {
  float playerY = 0.0f;
  int held = -1;             // the soldiers the watch holds
  uint32_t state = 0;        // the guard's animation state and substate
  uint32_t substate = 0;
  bool playing = false;      // his task found its clip and runs
  bool onRig = false;        // he holds a rig as his current one
  int actions = -1;          // his queued actions
  bool operator==(const Frame&) const = default;
};

std::vector<Frame> PlayTheYard(const std::string& input) {
  std::vector<Frame> frames;
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote((std::string(KESTREL_SOURCE_DIR "/tests/app/") + input).c_str());
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const auto* player = kestrel::test::LocalPlayerOfPort(0);
    const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
    if (player == nullptr || soldiers.size() != 1) break;
    CSoldierObject& guard = *soldiers.front();
    Frame seen;
    seen.playerY = player->GetPosition().y;
    if (const AnimationActionTrigger* watch = AnimationActionTrigger::Of(ObjectNamed("GuardWatch"))) {
      seen.held = watch->IsHeld(&guard) ? watch->GetHeldCount() : 0;
    }
    if (const auto* task = guard.GetChoreographer().GetContext(nullptr)) {
      seen.state = task->stateId;
      seen.substate = task->substateId;
      seen.playing = task->task && !task->task->IsNull() && task->task->Busy();
    }
    if (guard.HasAgent()) {
      seen.onRig = guard.GetAgent().GetRigController().GetRig() != nullptr;
      seen.actions = guard.GetAgent().Actions().GetNumActions();
    }
    frames.push_back(seen);
  }
  Game::s_Game.gameFlow.changeRequested = 1;
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

// The first frame from `from` on whose substate in the watch's graph is `substate`; -1
// when none is.
int FirstFrameOf(const std::vector<Frame>& frames, uint32_t substate, int from = 0) {
  for (int frame = from; frame < static_cast<int>(frames.size()); ++frame) {
    if (frames[frame].state == kWatchGraph && frames[frame].substate == substate) return frame;
  }
  return -1;
}

TEST(DemoGuardWatch, TheCuesPlayMakesTheHeldGuardPlayHisWatchAndGiveHisRigBack) {
  const std::vector<Frame> frames = PlayTheYard("guard_watch_input.txt");
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  // Held from the start, he plays nothing of the watch until the player reaches the
  // cue (y 0.5 to 2.5).
  EXPECT_EQ(frames[2].held, 1);
  const int entered = FirstFrameOf(frames, PlayAnimation::kEnterStep);
  ASSERT_GT(entered, 2);
  for (int frame = 0; frame < entered; ++frame) EXPECT_NE(frames[frame].state, kWatchGraph) << frame;
  EXPECT_GE(frames[entered - 1].playerY, 0.5f - 0.3f);
  EXPECT_LE(frames[entered - 1].playerY, 2.5f);
  // Each step plays its clip on his rig, one after the other; the watch itself is
  // held for two seconds (119.88 ticks, two a frame) whatever its clip's length.
  const int watching = FirstFrameOf(frames, AI::AmbientICSTactic::kActionStep, entered);
  ASSERT_GT(watching, entered);
  const int leaving = FirstFrameOf(frames, AI::AmbientICSTactic::kExitStep, watching);
  ASSERT_GT(leaving, watching);
  EXPECT_NEAR(leaving - watching, kTicksPerSecond, 2.0f);
  for (int frame = entered; frame <= leaving; ++frame) {
    EXPECT_TRUE(frames[frame].playing) << frame;
    EXPECT_TRUE(frames[frame].onRig) << frame;
  }
  // Off watch, he has given his rig back and has nothing queued; he is still held.
  const Frame& after = frames[kFrames - 1];
  EXPECT_FALSE(after.onRig);
  EXPECT_EQ(after.actions, 0);
  EXPECT_EQ(after.held, 1);
  // The cue plays once: the watch starts no second time.
  EXPECT_EQ(FirstFrameOf(frames, PlayAnimation::kEnterStep, leaving), -1);
  // The same input plays the same frames.
  EXPECT_EQ(PlayTheYard("guard_watch_input.txt"), frames);
}

// The yard's mission walk passes the cue and walks on past the guard: once the player
// is within 3.5 of him, the guard leaves his watch for the enemy before it is done.
TEST(DemoGuardWatch, AnEnemyComingNearCutsTheWatchShort) {
  const std::vector<Frame> frames = PlayTheYard("yard_mission_input.txt");
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  const int entered = FirstFrameOf(frames, PlayAnimation::kEnterStep);
  ASSERT_GT(entered, 2);
  int cut = -1;
  for (int frame = entered; frame < kFrames && cut < 0; ++frame) {
    if (!frames[frame].onRig) cut = frame;
  }
  ASSERT_GT(cut, entered);
  EXPECT_LT(cut - entered, kTicksPerSecond);
  EXPECT_EQ(frames[cut].actions, 0);
  EXPECT_EQ(FirstFrameOf(frames, AI::AmbientICSTactic::kExitStep, entered), -1);
  EXPECT_EQ(frames[cut].held, 1);
}

}  // namespace
}  // namespace demo_guard_watch_test
