// The player's in-context scene as a point starts it: waiting for the player, walking
// the path to the point and turning to its facing, placing him at once without a path,
// playing and ending (through the arms' timer, and inside its own activate when there
// is nothing to play), shutting down before it played, a movement mode that never
// arrives and a move-only rig; a sequence's end of the level shuts a scene down.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/rigs/RigControllerPlayer.h"
#include "effects/CFader.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/control/PlayerICSArms.h"
#include "player/control/PlayerICSController.h"
#include "player/tuning/PlayerTuning.h"
#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagPlayerActions.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"

namespace player_ics_scene_test {
namespace {

using CinematicTools::PlayerICSArms;
using CinematicTools::PlayerICSController;
using CinematicTools::PlayerICSPoint;

const std::vector<std::string> kRigs = {
    "rigdefinition @0x9D3C9D6C type=Player radius=2",
    "rigdefinition Vault type=PlayerICS radius=1 protocols=player-ics package1=VaultSpine package2=VaultHands",
    "rigentry Vault 0,0,0",
    "rigdefinition Door type=@0x88E91D35 radius=1 protocols=player-ics",
    "rigentry Door 0,0,0"};

// A scene point at (30, 30) facing west (90 degrees), on the rig definition, with more
// properties.
std::string Scene(const std::string& rig, const std::string& more) {
  return "Scene PlayerICSPoint 30 30 0 90 0xFFCCE5B1=text:rigs/" + rig + ".rig " + more;
}
constexpr uint32_t kMovementMode = 0x7C14531D;
constexpr uint32_t kProtocol = 0x18840745;
std::string Int(uint32_t field, int value) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X=int:%d", field, value);
  return text;
}

// A sequence's actor that asks for nothing.
class NoActor : public IGagActor {
 public:
  void StopGag() override { EndGag(); }
  IEventReceiver* GetEventReceiver() override { return nullptr; }
  void GetPosition(CVector3& position) override { position = CVector3(0.0f, 0.0f, 0.0f); }
  void GetMatrix(CMatrix& m) override { m = CMatrix(true); }
  void NextActionDelayed(float) override {}
};

class PlayerICSScene : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    PlayerICSController::InitClass();
    player = new PlayerSP;
    ASSERT_TRUE(CScene::g_scene.AddAvatar(player));
    CMatrix matrix(true);
    matrix.SetPos(CVector3(5.0f, 6.0f, 0.0f));
    player->SetTMLocalToWorld(matrix);
    player->View().SetFOV(g_playerTuning.defaultFieldOfView);
    player->GetRigController().Start(*player);
  }
  void TearDown() override {
    player->DestroyPICSController();
    PointFixture::TearDown();
  }

  // The point loaded and started, then enabled: the player's controller.
  PlayerICSController* Start(const std::string& scene) {
    LoadPoints(kRigs, {scene});
    // The placed points' own script objects live on; the scene's arms object goes.
    createdBefore = BSUtilGetNumCreatedObjects();
    BSSendMessageToGroup(0, ScriptMessage::kLevelStart, nullptr, nullptr, nullptr, nullptr);
    Fire("Scene", ScriptMessage::kEnable);
    return player->GetPICSController();
  }
  // Frames of the scene's step until the controller leaves the state (at most limit).
  int RunWhile(const char* state, int limit) {
    int frames = 0;
    for (; frames < limit; ++frames) {
      PlayerICSController* controller = player->GetPICSController();
      if (controller == nullptr || std::string(controller->GetStateName()) != state) break;
      player->PICSPostUpdate(1.0f);
      player->View().UpdateFOV(1.0f);
    }
    return frames;
  }
  bool SceneIsGone() const {
    return player->GetPICSController() == nullptr && PlayerICSController::m_pPICSController == nullptr &&
           BSUtilGetNumCreatedObjects() == createdBefore;
  }

  Player* player = nullptr;
  int createdBefore = 0;
};

TEST_F(PlayerICSScene, ThePlayerWalksThePathTurnsToTheRigPlaysAndTheArmsTimerEndsIt) {
  PlayerICSController* controller = Start(Scene("Vault", Int(kMovementMode, 2) + " " + Int(kProtocol, 1)));
  ASSERT_NE(controller, nullptr);
  EXPECT_STREQ(controller->GetStateName(), "MovingToRig");
  EXPECT_TRUE(controller->HasPath());
  EXPECT_GE(controller->GetPath().GetSolutionCount(), 2u);
  EXPECT_TRUE(player->IsAttachedToRig());
  EXPECT_EQ(player->GetRigController().GetRig(), controller->GetRig());
  ASSERT_NE(controller->GetArms(), nullptr);
  EXPECT_STREQ(controller->GetArms()->GetStateName(), "Active");
  EXPECT_EQ(controller->GetArms()->GetSpinePackage(), kestrel::tools::LevelStreamId("VaultSpine"));
  EXPECT_EQ(controller->GetArms()->GetHandsPackage(), kestrel::tools::LevelStreamId("VaultHands"));
  EXPECT_EQ(controller->GetArms()->GetSceneProperties(), &Pics("Scene")->GetProperties());

  // 35 units at 4 units a second: about nine seconds of walking and turning.
  const int frames = RunWhile("MovingToRig", 1200);
  EXPECT_GT(frames, 500);
  EXPECT_LT(frames, 1200);
  EXPECT_STREQ(controller->GetStateName(), "PlayingPICS");
  EXPECT_TRUE(controller->IsInRig());
  EXPECT_TRUE(player->IsPICSPlaying());
  const CVector3 at = player->GetPosition();
  EXPECT_LT((at - CVector3(30.0f, 30.0f, 0.0f)).Length(), 0.05f);
  EXPECT_NEAR(controller->GetCurrentYaw(), Pics("Scene")->GetProperties().targetYaw, 0.05f);
  EXPECT_STREQ(controller->GetArms()->GetStateName(), "PICSSingleAnimation");

  // The spine animation's end event, then the two ticks of the arms' timer: the scene
  // ends inside the timer's event, and the point's rig goes with it.
  PlayerICSArms* arms = controller->GetArms();
  BSObjectTriggerEvent(arms->GetBSObject(), static_cast<int>(PlayerICSArms::kAnimationEndEvent), nullptr, nullptr);
  EXPECT_FALSE(player->IsPICSPlaying());
  EXPECT_STREQ(controller->GetStateName(), "WaitForShutDown");
  EXPECT_STREQ(arms->GetStateName(), "WaitForShutdown");
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_EQ(player->GetPICSController(), controller);
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_TRUE(SceneIsGone());
  EXPECT_EQ(Pics("Scene")->GetRig(), nullptr);
  EXPECT_FALSE(player->IsAttachedToRig());
  EXPECT_EQ(player->GetRigController().GetRig(), player->GetRigController().GetPlayerRig());
}

TEST_F(PlayerICSScene, NothingToPlayEndsTheSceneInsideTheActivateThatPlaysIt) {
  // No path: placed at the rig (made at the player) in one step; the scene waits for
  // the point's play message, whose activate finds nothing to play and shuts the scene
  // down while that message is still being handled.
  PlayerICSController* controller =
      Start(Scene("Vault", "0xEE595EE0=int:1 0x205487F9=int:1 " + Int(kProtocol, 0)));
  ASSERT_NE(controller, nullptr);
  EXPECT_FALSE(controller->HasPath());
  player->PICSPostUpdate(1.0f);
  EXPECT_STREQ(controller->GetStateName(), "WaitForPlay");
  EXPECT_TRUE(controller->HasArrived());
  EXPECT_NEAR(player->GetPosition().x, 5.0f, 1e-5f);
  Fire("Scene", ScriptMessage::kPlay);
  EXPECT_TRUE(SceneIsGone());
  EXPECT_EQ(Pics("Scene")->GetRig(), nullptr);
  // The point takes a new scene afterwards.
  Fire("Scene", ScriptMessage::kEnable);
  EXPECT_NE(player->GetPICSController(), nullptr);
}

TEST_F(PlayerICSScene, APlayerNotReadyIsTestedAgainEveryHalfSecondUntilHisViewIsBack) {
  player->View().SetFOV(20.0f);
  PlayerICSController* controller = Start(Scene("Vault", Int(kMovementMode, 0)));
  ASSERT_NE(controller, nullptr);
  EXPECT_STREQ(controller->GetStateName(), "WaitingForPlayerState");
  EXPECT_FLOAT_EQ(player->View().GetFOVRate(), PlayerICSController::kFovRate);
  // The field of view reaches the default after a third of a second; the next test,
  // half a second after the first, starts the walk.
  const int frames = RunWhile("WaitingForPlayerState", 300);
  EXPECT_NEAR(frames, 31, 1);
  EXPECT_STREQ(controller->GetStateName(), "MovingToRig");
}

TEST_F(PlayerICSScene, AShutDownBeforeTheScenePlayedOnlyEndsIt) {
  PlayerArms* arms = player->GetArms();
  PlayerICSController* controller = Start(Scene("Vault", Int(kMovementMode, 1)));
  ASSERT_NE(controller, nullptr);
  player->PICSPostUpdate(1.0f);
  controller->StartShutdown();
  EXPECT_TRUE(SceneIsGone());
  EXPECT_EQ(player->GetArms(), arms);
}

TEST_F(PlayerICSScene, ASequencesEndOfTheLevelShutsTheSceneDown) {
  PlayerICSController* controller = Start(Scene("Vault", Int(kMovementMode, 1)));
  ASSERT_NE(controller, nullptr);
  player->PICSPostUpdate(1.0f);
  ActionEndTheLevel end(true, 0.0f, CColor{0, 0, 0, 255}, false);
  NoActor actor;
  bool carryOn = true;
  end.StartAction(actor, carryOn);
  CFader::Reset();
  EXPECT_TRUE(carryOn);
  EXPECT_TRUE(SceneIsGone());
}

TEST_F(PlayerICSScene, MovementModeThreeNeverReachesTheRig) {
  PlayerICSController* controller = Start(Scene("Vault", Int(kMovementMode, 3)));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(RunWhile("MovingToRig", 300), 300);
  EXPECT_NEAR(player->GetPosition().x, 5.0f, 1e-4f);
  EXPECT_NEAR(player->GetPosition().y, 6.0f, 1e-4f);
}

TEST_F(PlayerICSScene, AMoveOnlyRigBringsThePlayerThereAndEndsWithItsArmsObjectGone) {
  PlayerICSController* controller = Start(Scene("Door", Int(kMovementMode, 2) + " 0x879488C6=int:1"));
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->IsMoveOnlyRig());
  EXPECT_STREQ(controller->GetArms()->GetStateName(), "Listening");  // never activated
  RunWhile("MovingToRig", 1200);
  EXPECT_TRUE(SceneIsGone());
  EXPECT_LT((player->GetPosition() - CVector3(30.0f, 30.0f, 0.0f)).Length(), 0.05f);
}

}  // namespace
}  // namespace player_ics_scene_test
