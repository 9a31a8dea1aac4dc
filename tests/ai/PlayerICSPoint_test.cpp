// Player in-context-scene points: the scene properties read by the level-start message
// only, enabling (a rig at the player and the player's controller), play, the query,
// the complete message with the player's rig controller holding the point's rig or
// another, disabling for good, and the state a checkpoint restores.

#include <gtest/gtest.h>

#include "ai/rigs/RigControllerPlayer.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/control/PlayerICSController.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"

namespace {

using CinematicTools::PlayerICSPoint;
using CinematicTools::PlayerICSController;
using CinematicTools::QueryPICSEvent;

const std::vector<std::string> kRigs = {"rigdefinition @0x9D3C9D6C type=Player radius=2",
                                        "rigdefinition Glider type=PlayerICS radius=1 protocols=player-ics",
                                        "rigentry Glider 0,0,0"};
const char* kScene =
    "Scene PlayerICSPoint 12 14 3 90 0xFFCCE5B1=text:rigs/Glider.rig 0x43817245=int:1 0x879488C6=int:1 "
    "0x7C14531D=int:2 0x18840745=int:4";

class PlayerICSPoints : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    player = new PlayerSP;
    ASSERT_TRUE(CScene::g_scene.AddAvatar(player));
    CMatrix matrix(true);
    matrix.SetPos(CVector3(5.0f, 6.0f, 0.0f));
    player->SetTMLocalToWorld(matrix);
    PlayerICSController::InitClass();
  }
  // The player's scene ends before the points and rigs it names.
  void TearDown() override {
    player->DestroyPICSController();
    PointFixture::TearDown();
  }
  static void LevelStart() { BSSendMessageToGroup(0, ScriptMessage::kLevelStart, nullptr, nullptr, nullptr, nullptr); }

  Player* player = nullptr;
};

TEST_F(PlayerICSPoints, PropertiesAreReadByTheLevelStartMessageOnly) {
  LoadPoints(kRigs, {kScene});
  PlayerICSPoint* point = Pics("Scene");
  ASSERT_NE(point, nullptr);
  EXPECT_STREQ(point->GetStateName(), "Uninitialized");
  EXPECT_EQ(point->GetProperties().rigName, 0u);
  EXPECT_EQ(point->GetProperties().animationProtocol, 1);
  Fire("Scene", ScriptMessage::kEnable);  // not heard before the level start
  EXPECT_EQ(point->GetRig(), nullptr);
  LevelStart();
  EXPECT_STREQ(point->GetStateName(), "Active");
  const CinematicTools::PICSFlexProperties& scene = point->GetProperties();
  EXPECT_EQ(scene.rigName, kestrel::tools::LevelStreamId("Glider"));
  EXPECT_TRUE(scene.parachute);
  EXPECT_TRUE(scene.direct);
  EXPECT_FALSE(scene.noPath);
  EXPECT_EQ(scene.movementMode, 2);
  EXPECT_EQ(scene.animationProtocol, 4);
  EXPECT_NEAR(scene.targetYaw, 1.5707964f, 1e-5f);
  EXPECT_NEAR(scene.targetPitch, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(scene.destination.z, 3.0f);
  QueryPICSEvent query;
  Tell(point, query);
  EXPECT_EQ(query.answer, &point->GetProperties());
}

TEST_F(PlayerICSPoints, EnableMakesARigAtThePlayerAndHisControllerAndPlayReachesIt) {
  LoadPoints(kRigs, {kScene});
  LevelStart();
  PlayerICSPoint* point = Pics("Scene");
  Fire("Scene", ScriptMessage::kPlay);  // no controller: nothing happens
  EXPECT_EQ(player->GetPICSController(), nullptr);
  Fire("Scene", ScriptMessage::kEnable);
  ASSERT_NE(point->GetRig(), nullptr);
  CVector3 position;
  point->GetRig()->GetPosition(position);
  EXPECT_FLOAT_EQ(position.x, 5.0f);
  EXPECT_FLOAT_EQ(position.y, 6.0f);
  EXPECT_EQ(point->GetRig()->GetEventReceiver(), point);
  PlayerICSController* controller = player->GetPICSController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetPoint(), point);
  EXPECT_EQ(controller->GetRig(), point->GetRig());
  EXPECT_EQ(controller->GetProperties().rigName, point->GetProperties().rigName);
  EXPECT_NE(&controller->GetProperties(), &point->GetProperties());  // a copy
  // The bare player's field of view is not the default: the scene waits for him, and
  // the play message is not heard before he stands at the rig.
  EXPECT_STREQ(controller->GetStateName(), "WaitingForPlayerState");
  Fire("Scene", ScriptMessage::kPlay);
  EXPECT_STREQ(controller->GetStateName(), "WaitingForPlayerState");
}

TEST_F(PlayerICSPoints, CompleteGivesThePlayerHisOwnRigBackOnlyWhenHeHeldThePointsRig) {
  LoadPoints(kRigs, {kScene});
  LevelStart();
  AI::RuntimeRig::RigControllerPlayer& rigs = player->GetRigController();
  rigs.Start(*player);
  AI::RuntimeRig::IRigInstance* own = rigs.GetPlayerRig();
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(rigs.GetRig(), own);
  // He holds his own rig: complete only removes the point's rig.
  Fire("Scene", ScriptMessage::kEnable);
  Fire("Scene", ScriptMessage::kComplete);
  EXPECT_EQ(Pics("Scene")->GetRig(), nullptr);
  EXPECT_EQ(rigs.GetRig(), own);
  // He holds the point's rig: it is unlocked, and his own rig is current again.
  Fire("Scene", ScriptMessage::kEnable);
  AI::RuntimeRig::IRigInstance* sceneRig = Pics("Scene")->GetRig();
  ASSERT_NE(sceneRig, nullptr);
  rigs.ActionSetRig(sceneRig, true);
  rigs.LockRig(sceneRig);
  player->SetAttachedToRig(true);
  ASSERT_EQ(rigs.GetRig(), sceneRig);
  Fire("Scene", ScriptMessage::kComplete);
  EXPECT_EQ(Pics("Scene")->GetRig(), nullptr);
  EXPECT_EQ(rigs.GetRig(), own);
  EXPECT_EQ(own->GetLockedBy(), &rigs);
  EXPECT_FALSE(player->IsAttachedToRig());
}

TEST_F(PlayerICSPoints, DisablingForGoodMakesItDeafThroughItsParentState) {
  LoadPoints(kRigs, {kScene});
  LevelStart();
  PlayerICSPoint* point = Pics("Scene");
  BSSendMessageToGroup(0, ScriptMessage::kDisablePermanently, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(point->GetStateName(), "Deaf");
  BSSendMessageToGroup(0, ScriptMessage::kEnable, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(point->GetRig(), nullptr);
  EXPECT_EQ(player->GetPICSController(), nullptr);
}

TEST_F(PlayerICSPoints, ARestoreInUninitializedKeepsItUninitialisedAndActiveComesBackActive) {
  LoadPoints(kRigs, {kScene});
  CheckpointMgr::GetSingleton()->StoreCheckpoint();  // saved uninitialised
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_STREQ(Pics("Scene")->GetStateName(), "Uninitialized");
  EXPECT_EQ(Pics("Scene")->GetProperties().rigName, 0u);

  LevelStart();
  CheckpointMgr::GetSingleton()->StoreCheckpoint();  // saved active
  PlacedTriggers::CreateScriptObjects();
  ASSERT_STREQ(Pics("Scene")->GetStateName(), "Uninitialized");
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_STREQ(Pics("Scene")->GetStateName(), "Active");
}

}  // namespace
