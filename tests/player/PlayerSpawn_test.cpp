// The level start places the player at the level's player start of the asked start
// index: the one meant for the player's index first, else the first of that index,
// facing the start's heading and given its medkits within the tuning's carried-item
// count. Without a start of the index the player stays at the origin. A start that
// asks for it places the player as he stood at the last level's end-of-level trigger.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/Services.h"
#include "input/ControllerTuning.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace {


class PlayerSpawn : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
    saved_ = g_playerTuning;
    savedControllerTuning_ = g_controllerTuning;
    g_playerTuning.maximumCarriedItems = 5;
    const auto Start = [this](const std::string& name, const std::vector<std::string>& words) {
      objects_.Add(name, "Player", words);
    };
    // Start A (index 0) is meant for player 1 and listed first; B (index 0) for
    // player 0; C has start index 1.
    Start("A", {"5", "0", "0", "0", "0x3912017A=int:0", "0x11D3633A=int:1", "0x8E883391=int:-3"});
    Start("B", {"-5", "2", "0", "90", "0x3912017A=int:0", "0x11D3633A=int:0", "0x8E883391=int:9"});
    Start("C", {"0", "9", "1", "180", "0x3912017A=int:1", "0x11D3633A=int:0", "0x8E883391=int:2"});
    // D (index 3) carries the pose kept at the end of a level.
    Start("D", {"20", "0", "0", "90", "0x3912017A=int:3", "0x11D3633A=int:0", "0x0EA6FB84=int:1"});
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    g_playerTuning = saved_;
    g_controllerTuning = savedControllerTuning_;
  }

  // A player of the index made as the level load makes it, at start index `start`.
  static std::unique_ptr<PlayerSP> Made(int index, int start) {
    std::unique_ptr<PlayerSP> player(new PlayerSP);
    player->SetPlayerIndex(index);
    player->Init_Create(0);
    player->Reset(Player::kResetLevelStart, static_cast<uint32_t>(start));
    return player;
  }

  PlayerTuning saved_;
  ControllerTuning savedControllerTuning_;
  testsupport::PlacedObjectsData objects_;
};

TEST_F(PlayerSpawn, EachPlayerTakesItsOwnStartOfTheIndexElseTheFirst) {
  struct Case {
    int index, start;
    const char* name;  // null: none
    float x, y, z, yaw;
    int medkits;
  };
  for (const Case& c : {Case{0, 0, "B", -5, 2, 0, 1.5707964f, 5}, Case{1, 0, "A", 5, 0, 0, 0, 0},
                        Case{2, 0, "A", 5, 0, 0, 0, 0}, Case{0, 1, "C", 0, 9, 1, 3.1415927f, 2},
                        Case{0, 2, nullptr, 0, 0, 0, 0, 0}}) {
    const std::unique_ptr<PlayerSP> player = Made(c.index, c.start);
    const TriggerObject* start = player->GetSpawnTrigger();
    if (c.name == nullptr) {
      EXPECT_EQ(start, nullptr);
    } else {
      ASSERT_NE(start, nullptr) << c.name;
      EXPECT_STREQ(start->GetName(), c.name);
    }
    const CVector3 position = player->GetPosition();
    EXPECT_FLOAT_EQ(position.x, c.x) << c.index << " " << c.start;
    EXPECT_FLOAT_EQ(position.y, c.y);
    EXPECT_FLOAT_EQ(position.z, c.z);
    EXPECT_NEAR(std::remainder(player->GetYaw() - c.yaw, 6.2831853f), 0.0f, 1e-5f);
    EXPECT_EQ(player->GetPitch(), 0.0f);
    EXPECT_EQ(player->GetMedkitCount(), c.medkits);
  }
}

// The player stood 2 to the right of and 3 ahead of the end-of-level trigger, turned
// a quarter left from it and looking up 0.2: a start asking for that pose places him
// the same way about itself, unless the level restarts (the game loop's state 1).
TEST_F(PlayerSpawn, AStartCarriesThePoseKeptAtTheEndOfTheLevel) {
  const CMatrix savedPose = PlayerView::sm_localToTrigger;
  const float savedPitch = PlayerView::sm_triggerLookAngle;
  auto& services = kestrel::game::g_services;
  const auto savedLoop = services.gameLoopState;
  const auto savedLevel = services.currentLevel;
  services.currentLevel = nullptr;
  {
    const std::unique_ptr<PlayerSP> player = Made(0, 0);
    TriggerObject trigger;
    CMatrix placed;
    placed.BuildRotZ(1.5707964f);  // facing -x
    placed.SetPos(CVector3(100.0f, 50.0f, 0.0f));
    trigger.SetMatrix(placed);
    // 3 ahead of it (along -x) and 2 to its right (+y), turned a further quarter left.
    CMatrix pose;
    pose.BuildRotZ(3.1415927f);
    pose.SetPos(CVector3(97.0f, 52.0f, 0.0f));
    player->SetTMLocalToWorld(pose);
    player->SetPitch(0.2f);
    player->OnActivateEndLevelTrigger(trigger);
  }
  struct Case {
    int32_t loopState;
    float x, y, yaw, pitch;
  };
  // Start D stands at (20, 0) facing -x: 3 ahead of it and 2 to its right is (17, 2).
  for (const Case& c : {Case{2, 17.0f, 2.0f, 3.1415927f, 0.2f}, Case{1, 20.0f, 0.0f, 1.5707964f, 0.0f}}) {
    services.gameLoopState = c.loopState == 1 ? +[]() -> int32_t { return 1; } : +[]() -> int32_t { return 2; };
    const std::unique_ptr<PlayerSP> player = Made(0, 3);
    ASSERT_NE(player->GetSpawnTrigger(), nullptr);
    EXPECT_NEAR(player->GetPosition().x, c.x, 1e-4f) << c.loopState;
    EXPECT_NEAR(player->GetPosition().y, c.y, 1e-4f) << c.loopState;
    EXPECT_NEAR(std::remainder(player->GetYaw() - c.yaw, 6.2831853f), 0.0f, 1e-5f) << c.loopState;
    EXPECT_FLOAT_EQ(player->GetPitch(), c.pitch) << c.loopState;
  }
  services.gameLoopState = savedLoop;
  services.currentLevel = savedLevel;
  PlayerView::sm_localToTrigger = savedPose;
  PlayerView::sm_triggerLookAngle = savedPitch;
  PlayerView::sm_localToTriggerLevel = 0;
}

}  // namespace
