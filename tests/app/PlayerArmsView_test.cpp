// The first-person arms as the demo level draws them: they are drawn for an eye at the
// standing height, and the view carries that eye to the stance's, so crouched or lying
// down the rifle stays where it is in the picture; after looking up and back down it
// is drawn where it was before. The arms' spine plays the stance's state of the
// level's spine graph.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/NameCrc.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "input/CInputManager.h"
#include "input/PointerProcessing.h"
#include "platform/gx/GpuPipeline.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace {

const CVector3 kStart(0, -20, 0);

// The frames that stream the rooms around the start in, with the avatar posed there.
void StreamInAtTheStart(SceneNode& avatar) {
  for (int frame = 0; frame < 120; ++frame) {
    kestrel::test::PoseAvatar(avatar, kStart, 0);
    Gameloop_Update(&g_StaticScreen);
  }
}

// Frames with the player held in a stance and a view pitch.
void Hold(Player& player, SceneNode& avatar, int stance, float pitch, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    // Posing the avatar levels the view: the pitch is set after it.
    kestrel::test::PoseAvatar(avatar, kStart, 0);
    player.ChangeStance(stance, Player::kStanceNoTest);
    player.SetPitch(pitch);
    Gameloop_Update(&g_StaticScreen);
  }
}

// How far the arms' own eye, carried into the world, lies from the camera's.
float ArmsEyeFromCamera(const Player& player) {
  const PlayerArms* arms = player.GetArms();
  const CCamera* camera = player.GetCamera();
  if (arms == nullptr || camera == nullptr) return 1e9f;
  const CMatrix* joint = arms->GetBoneMatrix(PlayerArms::kCameraJoint);
  if (joint == nullptr) return 1e9f;
  const CVector3 eye = arms->GetTMLocalToWorld().TransformPoint(joint->GetPos());
  return (eye - camera->GetTMLocalToWorld().GetPos()).Length();
}

// The substate the arms' spine partition plays; 0 when it plays none of the spine graph.
uint32_t SpineSubstate(const Player& player) {
  PlayerArms* arms = player.GetArms();
  if (arms == nullptr) return 0;
  const auto* spine = arms->GetChoreographer().GetContext(&PlayerArms::GetSpinePartition());
  if (spine == nullptr || spine->stateId != NameCrc("Spine")) return 0;
  return spine->substateId;
}

class PlayerArmsView : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    g_inputMgr.SetPointerCoords(0, CVector2(0.0f, 0.0f));
    resetPointerRecovery();
    // The soldiers in the background draw from the program's random generator.
    MathFunSRandom(kestrel::test::kLevelRunSeed);
    Gameloop_BeginLevel();
    avatar_ = CScene::g_scene.GetAvatar(0);
    player_ = kestrel::test::LocalPlayerOfPort(0);
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  SceneNode* avatar_ = nullptr;
  Player* player_ = nullptr;
};

// The arms' eye stays on the camera's whatever the stance and the pitch, and the
// frames show the rifle low in the view crouched and prone, and there again crouched
// after looking up and then down.
TEST_F(PlayerArmsView, TheArmsFollowTheEyeInEveryStanceAndAfterLookingUpAndDown) {
  ASSERT_NE(avatar_, nullptr);
  ASSERT_NE(player_, nullptr);
  StreamInAtTheStart(*avatar_);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  struct Case {
    const char* picture;
    int stance;
    float lookFirst;  // the pitch held before the pictured one
    float pitch;
    const char* spine;
  };
  const Case cases[] = {
      {"player_arms_crouched.png", Player::kStanceCrouching, 0.0f, 0.0f, "Spine_Idle_Crouched"},
      {"player_arms_prone.png", Player::kStanceProne, 0.0f, 0.0f, "Spine_Idle_Prone"},
      {"player_arms_up_then_down.png", Player::kStanceCrouching, 0.6f, -0.4f, "Spine_Idle_Crouched"},
      {nullptr, Player::kStanceStanding, 0.6f, -0.4f, "Spine_Idle_Standing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture != nullptr ? c.picture : "standing, up then down");
    Hold(*player_, *avatar_, c.stance, c.lookFirst, 30);
    EXPECT_LT(ArmsEyeFromCamera(*player_), 1e-4f) << "before";
    Hold(*player_, *avatar_, c.stance, c.pitch, 30);
    EXPECT_LT(ArmsEyeFromCamera(*player_), 1e-4f);
    EXPECT_NEAR(player_->GetPitch(), c.pitch, 0.05f) << "the view keeps about the pitch held";
    EXPECT_EQ(SpineSubstate(*player_), testsupport::NameId(c.spine)) << c.spine;
    if (c.picture == nullptr) continue;
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(&pipeline);
    Hold(*player_, *avatar_, c.stance, c.pitch, 2);
    const std::vector<uint8_t> rgb = kestrel::test::PresentedPicture();
    kestrel::gx::SetCommandSink(nullptr);
    ASSERT_FALSE(rgb.empty());
    testsupport::ExpectPicture(rgb, std::string(KESTREL_SOURCE_DIR "/tests/app/images/") + c.picture);
  }
  Hold(*player_, *avatar_, Player::kStanceStanding, 0.0f, 1);
}

}  // namespace
