// Level 2_2's short mission played from an input file as the game loop plays it: the
// player walks into the checkpoint trigger, which stores the checkpoint and starts the
// yard's clock; the level restarts from the checkpoint (the player back where it was
// stored, the clock's and the tally's states restored, the checkpoint's restore message
// sent); the clock's three rings count the tally to its target, whose message the relay
// passes on to arm the end-of-level trigger; walking into it ends the level in success
// and the level flow moves on to the next level. The bloom trigger about the start
// sets the player's bloom, and the restart brings back the bloom stack the checkpoint
// stored. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "effects/CBloomFilter.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CGameVarNamespace.h"
#include "platform/wpad/HostInput.h"
#include "script/triggers/BasicTimer.h"
#include "script/triggers/Counter.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "scene/IAvatarContext.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_yard_mission_test {
namespace {

namespace wpad = kestrel::wpad;

constexpr int kRestartFrame = 200;
constexpr int kMostFrames = 900;

// The yard's clock group hears the checkpoint's restore message.
class ClockGroupWatcher : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() == ZQ::CRC32::CalcString("YardResumed")) ++resumed;
    return false;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return ZQ::CRC32::CalcString("YardClock"); }
  int resumed = 0;
};

BSObject* ObjectNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

std::string StateOf(const char* name) {
  const BSObject* object = ObjectNamed(name);
  const IEventReceiver* machine = object != nullptr ? object->GetStateMachine(0) : nullptr;
  const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
  return state != nullptr ? state : "none";
}

// One frame as the test sees it.
struct Frame {
  float x = 0.0f, y = 0.0f;
  std::string checkpoint, clock, exit;
  int tally = 0;
  bool operator==(const Frame&) const = default;
};

struct MissionRun {
  std::vector<Frame> frames;
  int checkpointFrame = -1;  // the frame the checkpoint was stored in
  float storedY = 0.0f;  // the player's, as the checkpoint holds it
  float yAfterRestart = 0.0f;
  std::string clockAfterRestart, tallyAfterRestart;
  int32_t tallyCountAfterRestart = -1;
  int resumed = 0;
  // Player 0's bloom stack: its depth and top intensity before and after the restart,
  // and the bloom trigger's state.
  int bloomDepthBefore = -1, bloomDepthAfter = -1;
  float bloomBefore = -1.0f, bloomAfter = -1.0f;
  std::string glowAfterRestart;
  int32_t roundsVariable = -1;
  int endFrame = -1;
  bool completed = false;
  uint32_t levelAfterEnd = 0;
};

MissionRun PlayTheMission() {
  MissionRun run;
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/yard_mission_input.txt");
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  const CGameVar* rounds =
      CGameVarNamespace::GetGlobalNamespace()->Find(ZQ::CRC32::CalcString("YardRounds"));
  run.roundsVariable = rounds != nullptr ? rounds->GetInt() : -1;
  ClockGroupWatcher watcher;
  for (int frame = 0; frame < kMostFrames; ++frame) {
    if (frame == kRestartFrame) {
      // A setting pushed after the checkpoint (as a scripted sequence pushes one).
      CBloomFilter& bloom = *CBloomFilter::GetSingleton();
      bloom.Set(0, 30, CColor{10, 20, 30, 255}, 1, 0, true);
      run.bloomDepthBefore = bloom.GetDepth(0);
      run.bloomBefore = bloom.GetTop(0).intensity;
      Game::s_Game.gameFlow.restartFromCheckpoint = 1;
      EventReceivers::Add(watcher);
      Gameloop_RestartLevel();
      EventReceivers::Remove(watcher);
      run.resumed = watcher.resumed;
      run.yAfterRestart = kestrel::test::LocalPlayerOfPort(0)->GetPosition().y;
      run.clockAfterRestart = StateOf("YardClock");
      run.tallyAfterRestart = StateOf("YardTally");
      run.tallyCountAfterRestart = Counter::Of(ObjectNamed("YardTally"))->GetCount();
      run.bloomDepthAfter = bloom.GetDepth(0);
      run.bloomAfter = bloom.GetTop(0).intensity;
      run.glowAfterRestart = StateOf("YardGlow");
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const auto* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    const Counter* tally = Counter::Of(ObjectNamed("YardTally"));
    run.frames.push_back({player->GetPosition().x, player->GetPosition().y, StateOf("YardCheckpoint"),
                          StateOf("YardClock"), StateOf("YardExit"), tally != nullptr ? tally->GetCount() : -1});
    if (run.checkpointFrame < 0 && CheckpointMgr::GetSingleton()->HasCheckpoint()) {
      run.checkpointFrame = frame;
      run.storedY = CheckpointMgr::GetSingleton()->GetStoredPlayer()->position.y;
    }
    if (Game::s_Game.gameFlow.levelFinished) {
      run.endFrame = frame;
      break;
    }
  }
  run.completed = g_GameSettings.IsLevelCompleted();
  if (run.endFrame < 0) Game::s_Game.gameFlow.changeRequested = 1;  // not finished: leave it
  // The game loop takes the finished level on: its end, then the next level's start.
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  const Level* next = Game::s_Game.levelInfo.GetCurrentLevel();
  run.levelAfterEnd = next != nullptr ? next->nameCrc : 0;
  Gameloop_BeginLevel();
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoYardMission, TheCheckpointIsTakenARestartReturnsToItAndTheEndTriggerEndsTheLevel) {
  const MissionRun run = PlayTheMission();
  EXPECT_EQ(run.roundsVariable, 3);
  // The checkpoint is stored as the player walks into the trigger's volume (y 10 to 14).
  ASSERT_GT(run.checkpointFrame, 0);
  EXPECT_LT(run.checkpointFrame, kRestartFrame);
  EXPECT_GE(run.storedY, 10.0f - 0.3f);
  EXPECT_EQ(run.frames[run.checkpointFrame].checkpoint, "Disabled");
  EXPECT_EQ(run.frames[run.checkpointFrame].clock, "Started");
  // The restart puts the player back where the checkpoint was stored; the clock was
  // stored running, the tally at 0; the checkpoint's restore message goes out once.
  EXPECT_NEAR(run.yAfterRestart, run.storedY, 0.01f);
  EXPECT_EQ(run.clockAfterRestart, "Started");
  EXPECT_EQ(run.tallyAfterRestart, "Enabled");
  EXPECT_EQ(run.tallyCountAfterRestart, 0);
  EXPECT_EQ(run.resumed, 1);
  EXPECT_EQ(run.frames[kRestartFrame].checkpoint, "Disabled");
  // The bloom trigger set the base bloom; the setting pushed after the checkpoint is
  // gone after the restart and the trigger still listens.
  EXPECT_EQ(run.bloomDepthBefore, 1);
  EXPECT_EQ(run.bloomBefore, 30.0f);
  EXPECT_EQ(run.bloomDepthAfter, 0);
  EXPECT_EQ(run.bloomAfter, 64.0f);
  EXPECT_EQ(run.glowAfterRestart, "Enabled");
  // Three rings reach the tally's target: the clock goes deaf (one shot), the relay arms
  // the exit, which waits for the player.
  ASSERT_GT(run.endFrame, 420);
  EXPECT_EQ(run.frames[419].clock, "Deaf");
  EXPECT_EQ(run.frames[419].exit, "Wait");
  EXPECT_EQ(run.frames[run.endFrame].exit, "EndLevel");
  EXPECT_GE(run.frames[run.endFrame].y, 28.0f - 0.3f);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(run.levelAfterEnd, ZQ::CRC32::CalcIString("2_1"));
}

// `make demo` plays 2_2 from where its input's second level begins: the walk up the
// yard stores the checkpoint, waits out the clock's three rings and ends the level in
// success at its exit.
TEST(DemoYardMission, TheDemosOwnWalkEndsTheYardAtItsExit) {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/demo/demo_input.txt");
  remote.frame = kestrel::test::kDemoFirstLevelFrames;
  kestrel::test::PlayWithTutorialPopUps();
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  int endFrame = -1;
  for (int frame = 0; frame < kMostFrames && endFrame < 0; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    if (Game::s_Game.gameFlow.levelFinished) endFrame = frame;
  }
  EXPECT_TRUE(CheckpointMgr::GetSingleton()->HasCheckpoint());
  ASSERT_GT(endFrame, 0) << "the walk never ended the level";
  EXPECT_TRUE(g_GameSettings.IsLevelCompleted());
  EXPECT_EQ(StateOf("YardExit"), "EndLevel");
  kestrel::test::EndLevelPlayedFromInput();
}

// The farm road by the yard's south wall takes the player who walks into it back to
// level 2_1: the level asks for a change, and the game loop's next level is 2_1.
TEST(DemoYardMission, TheFarmRoadSwitchesBackToTheFarm) {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(Game::s_Game.gameFlow.changeRequested, 0) << "the level asked for a change before the road";
  kestrel::test::PoseAvatar(*player, CVector3(20.0f, -16.0f, 0.0f), 180.0f);
  PlayerContextOf(player)->PlayerTeleported();
  int asked = -1;
  for (int frame = 0; frame < 10 && asked < 0; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    if (Game::s_Game.gameFlow.changeRequested != 0) asked = frame;
  }
  EXPECT_GE(asked, 0) << "walking into the farm road asked for no change of level";
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  const Level* next = Game::s_Game.levelInfo.GetCurrentLevel();
  EXPECT_EQ(next != nullptr ? next->nameCrc : 0u, ZQ::CRC32::CalcIString("2_1"));
  Gameloop_BeginLevel();
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoYardMission, TwoRunsPlayTheSameFrames) {
  const MissionRun first = PlayTheMission();
  const MissionRun second = PlayTheMission();
  ASSERT_FALSE(first.frames.empty());
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.endFrame, second.endFrame);
}

}  // namespace
}  // namespace demo_yard_mission_test
