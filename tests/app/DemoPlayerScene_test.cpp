// The player's vault scene on the demo level as the program plays it: the level's
// point (StripVault) read by the level start, enabled by the level's trigger (VaultCue)
// the player stands in, inside the southern strip west of its doorway. The scene walks him
// along the path to the point and turns him west, puts the scene's arms in place of
// his own (his rifle lowered), plays the vault on them to its end and gives him back
// his arms and rifle; the point's rig goes with the scene. Played twice, it gives the
// same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/rigs/PlayerICSPoint.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/PortPlayer.h"
#include "player/Player/Player.h"
#include "player/control/PlayerICSArms.h"
#include "player/control/PlayerICSController.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CStaticScreen.h"

namespace {

using CinematicTools::PlayerICSController;
using CinematicTools::PlayerICSPoint;

constexpr float kPi = 3.1415927f;
const CVector3 kStandAt(-5.0f, -54.0f, 0.0f);  // in the trigger's volume, facing south
const CVector3 kPoint(-10.0f, -62.0f, 0.0f);

struct SceneFrame {
  CVector3 position;
  float yaw = 0.0f;
  float pitch = 0.0f;
  std::string state;        // the controller's state; "" once the scene is over
  std::string armsState;    // its arms object's
  bool sceneArms = false;   // the player holds the scene's arms
  bool letterBox = false;
};

struct ScenePlay {
  std::vector<SceneFrame> frames;
  bool sawAnimationEnd = false;
  PlayerArms* ownArms = nullptr;
  PlayerArms* armsAfter = nullptr;
  bool ownArmsHiddenAfter = true;
  bool rifleLoweredAfter = true;
  bool pointRigAfter = true;
  int framesToEnable = 0;  // the frames played until the scene began
};

PlayerICSPoint* StripVault() {
  for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
    if (std::strcmp((*t)->GetName(), "StripVault") == 0) return PlayerICSPoint::Of((*t)->GetBSObject());
  }
  return nullptr;
}

bool LetterBoxOpen(Player& player) {
  CCamera* camera = player.GetCamera();
  return camera != nullptr && HudOf(camera)->GetLetterBox().IsOpen();
}

ScenePlay PlayScene(int limit) {
  ScenePlay play;
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  PlayerICSPoint* point = StripVault();
  EXPECT_NE(player, nullptr);
  EXPECT_NE(point, nullptr);
  if (player != nullptr && point != nullptr) {
    EXPECT_STREQ(point->GetStateName(), "Active");
    CMatrix matrix;
    matrix.BuildRotZ(kPi);
    matrix.SetPos(kStandAt);
    player->SetTMLocalToWorld(matrix);
    play.ownArms = player->GetArms();
    // The trigger finds him in its volume and sends the point Enable.
    while (player->GetPICSController() == nullptr && play.framesToEnable < 10) {
      Gameloop_Update(&g_StaticScreen);
      ++play.framesToEnable;
    }
    for (int frame = 0; frame < limit; ++frame) {
      const PlayerICSController* controller = player->GetPICSController();
      SceneFrame record{player->GetPosition(), player->GetYaw(), player->GetPitch(), "", "",
                        player->GetArms() != play.ownArms, LetterBoxOpen(*player)};
      if (controller != nullptr) {
        record.state = controller->GetStateName();
        if (controller->GetArms() != nullptr) {
          record.armsState = controller->GetArms()->GetStateName();
          play.sawAnimationEnd = play.sawAnimationEnd || controller->GetArms()->HasAnimationEnded();
        }
      }
      play.frames.push_back(record);
      if (controller == nullptr) break;
      Gameloop_Update(&g_StaticScreen);
    }
    play.armsAfter = player->GetArms();
    play.ownArmsHiddenAfter = play.ownArms != nullptr && play.ownArms->IsHidden();
    const PlayerWeaponObject* rifle = player->GetCurrentPlayerWeapon();
    play.rifleLoweredAfter = rifle != nullptr && (rifle->GetStateFlags() & PlayerWeaponObject::kLoweredFlag) != 0;
    play.pointRigAfter = point->GetRig() != nullptr;
  }
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
  return play;
}

uint64_t Hash(const std::vector<SceneFrame>& frames) {
  uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (const SceneFrame& frame : frames) {
    const float values[5] = {frame.position.x, frame.position.y, frame.position.z, frame.yaw, frame.pitch};
    mix(values, sizeof values);
    mix(frame.state.data(), frame.state.size());
    mix(frame.armsState.data(), frame.armsState.size());
    const bool flags[2] = {frame.sceneArms, frame.letterBox};
    mix(flags, sizeof flags);
  }
  return hash;
}

// The first frame in the state; frames.size() for none.
size_t FirstIn(const std::vector<SceneFrame>& frames, const char* state) {
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].state == state) return i;
  }
  return frames.size();
}

TEST(DemoPlayerScene, ThePlayerVaultsAtTheStripsPointAndGetsHisRifleBackTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const ScenePlay play = PlayScene(1200);
  const std::vector<SceneFrame>& frames = play.frames;
  ASSERT_GT(frames.size(), 2u);
  ASSERT_NE(play.ownArms, nullptr);

  // The trigger sees him within a proximity test or two and enables the point, which is
  // ready at once: the walk to the point begins behind the letterbox.
  EXPECT_GE(play.framesToEnable, 1);
  EXPECT_LE(play.framesToEnable, 3);
  EXPECT_EQ(frames[0].state, "MovingToRig");
  EXPECT_TRUE(frames[0].letterBox);
  // He walks there (about 9.5 units along the path at 3.2 a second, some 120 frames)
  // and is turned west.
  const size_t arrived = FirstIn(frames, "PlayingPICS");
  ASSERT_LT(arrived, frames.size());
  EXPECT_GT(arrived, 90u);
  EXPECT_LT(arrived, 160u);
  EXPECT_LT((frames[arrived].position - kPoint).Length(), 0.1f);
  EXPECT_NEAR(frames[arrived].yaw, kPi / 2.0f, 0.05f);
  // The scene's arms play the vault to its end, two ticks later the scene ends.
  EXPECT_TRUE(frames[arrived].sceneArms);
  EXPECT_EQ(frames[arrived].armsState, "PICSSingleAnimation");
  EXPECT_TRUE(play.sawAnimationEnd);
  const size_t ending = FirstIn(frames, "WaitForShutDown");
  ASSERT_LT(ending, frames.size());
  EXPECT_NEAR(static_cast<float>(ending - arrived), 30.0f, 3.0f);  // the one-second vault, two ticks a frame
  EXPECT_EQ(frames.back().state, "");
  EXPECT_LE(frames.size() - ending, 3u);
  EXPECT_FALSE(frames.back().letterBox);
  EXPECT_FALSE(frames.back().sceneArms);
  // His own arms and rifle are back; the point's rig went with the scene.
  EXPECT_EQ(play.armsAfter, play.ownArms);
  EXPECT_FALSE(play.ownArmsHiddenAfter);
  EXPECT_FALSE(play.rifleLoweredAfter);
  EXPECT_FALSE(play.pointRigAfter);

  const ScenePlay again = PlayScene(1200);
  EXPECT_EQ(again.frames.size(), frames.size());
  EXPECT_EQ(Hash(again.frames), Hash(frames));
}

}  // namespace
