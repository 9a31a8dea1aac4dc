// The demo level's fire as the game plays it: the player walks south from the start
// through the fire, a direct-damage volume, and loses 15 health every 15 ticks while he
// is in it; his entry also sets off the fire alarm, whose Activate makes the
// path-finding disable volume of its group close the southern strip's doorway to the
// soldiers' path searches. Two runs of the same input play the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/nav/CAreaPathNode.h"
#include "game/CheckpointMgr.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "player/Player/Player.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_fire_zone_test {
namespace {

namespace wpad = kestrel::wpad;

// The fire: an upright cylinder of radius 1.5 about (0, -6).
constexpr float kFireY = -6.0f;
constexpr float kFireRadius = 1.5f;
constexpr int kFrames = 200;

struct FireFrame {
  float x = 0.0f;
  float y = 0.0f;
  float health = 0.0f;
  bool doorwayOpen = true;
  bool operator==(const FireFrame&) const = default;
};

// The southern strip's doorway is area 24 of the level's network.
bool DoorwayOpen() { return AI::Pathfinding::g_pPathFindingAreas[24].IsEnabled(); }

std::vector<FireFrame> PlayIntoTheFire() {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/fire_input.txt");
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<FireFrame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    frames.push_back({player->GetPosition().x, player->GetPosition().y, player->GetHealth(), DoorwayOpen()});
  }
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

TEST(DemoFireZone, ThePlayerInTheFireLosesFifteenEveryFifteenTicksAndTheDoorwayCloses) {
  const std::vector<FireFrame> frames = PlayIntoTheFire();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  int entered = -1;
  for (int frame = 0; frame < kFrames && entered < 0; ++frame) {
    if (frames[frame].y < kFireY + kFireRadius) entered = frame;
  }
  ASSERT_GT(entered, 40) << "the walk south begins at frame 40";
  for (int frame = 0; frame < entered; ++frame) {
    EXPECT_EQ(frames[frame].health, 100.0f) << "frame " << frame;
    EXPECT_TRUE(frames[frame].doorwayOpen) << "frame " << frame;
  }
  // Health falls by 15 at a time, 15 ticks apart: a frame of the loop is two ticks of
  // the 59.94 Hz clock, so a hit every 7 or 8 frames (the player heals a little
  // between them once out of the fire).
  int lastHurt = -1;
  int hurts = 0;
  for (int frame = entered; frame < kFrames; ++frame) {
    const float drop = frames[frame - 1].health - frames[frame].health;
    if (drop <= 1.0f) continue;
    EXPECT_FLOAT_EQ(drop, 15.0f) << "frame " << frame;
    if (lastHurt >= 0) {
      EXPECT_GE(frame - lastHurt, 7) << "frame " << frame;
      EXPECT_LE(frame - lastHurt, 8) << "frame " << frame;
    }
    lastHurt = frame;
    ++hurts;
  }
  // The walk crosses the fire's 3 units in about 35 frames.
  EXPECT_GE(hurts, 4);
  EXPECT_LE(hurts, 5);
  EXPECT_LT(frames[kFrames - 1].y, kFireY - kFireRadius);
  // The alarm closed the doorway within a few frames of the entry.
  EXPECT_FALSE(frames[kFrames - 1].doorwayOpen);
  EXPECT_FALSE(frames[entered + 4].doorwayOpen);
}

TEST(DemoFireZone, TwoRunsOfTheSameInputPlayTheSameFrames) {
  const std::vector<FireFrame> first = PlayIntoTheFire();
  const std::vector<FireFrame> second = PlayIntoTheFire();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first == second);
}

// The fire door's group: the first of its volume's groups.
uint32_t FireDoorGroup() {
  for (int index = 0; GetTrigger(index) != nullptr; ++index) {
    const TriggerObject* trigger = GetTrigger(index);
    if (std::strcmp(trigger->GetName(), "FireDoor") == 0 && trigger->GetBSObject() != nullptr) {
      return trigger->GetBSObject()->GetBroadcastGroup(0);
    }
  }
  return 0;
}

TEST(DemoFireZone, TheFireDoorClosesOnActivateOpensOnDeactivateAndACheckpointRestoreClosesItAgain) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const auto send = [](uint32_t message) {
    BSSendMessageToGroup(FireDoorGroup(), message, nullptr, nullptr, nullptr, nullptr);
  };
  ASSERT_NE(FireDoorGroup(), 0u);
  EXPECT_TRUE(DoorwayOpen());
  send(ScriptMessage::kActivate);
  EXPECT_FALSE(DoorwayOpen());
  send(ScriptMessage::kDeactivate);
  EXPECT_TRUE(DoorwayOpen());
  send(ScriptMessage::kActivate);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  send(ScriptMessage::kDeactivate);
  EXPECT_TRUE(DoorwayOpen());
  EXPECT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_FALSE(DoorwayOpen());
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_fire_zone_test
