// The sides' team markers on the demo level: the level names their images, and an Axis
// soldier's shown marker draws the Axis one over his head, its lower part tinted green
// while he is healthy, in the frame the program draws.

#include <gtest/gtest.h>

#include <vector>

#include "effects/CSprite.h"
#include "game/flow/GameLoop.h"
#include "objects/CCharacterObject.h"
#include "objects/CSoldierObject.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "effects/CSpriteRenderNode.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace {

class TeamMarker : public testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    testsupport::ClearLevelCharacters();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }
};

TEST_F(TeamMarker, AShownMarkerDrawsTheLevelsAxisSpriteOverTheSoldier) {
  CSoldierObject* soldier = testsupport::CreateLevelSoldier("MarkedRifleman");
  ASSERT_NE(soldier, nullptr);
  CSprite* sprite = CCharacterObject::m_pAxisTeamSprite;
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(sprite->IsLoaded());
  EXPECT_EQ(sprite->GetWidth(), 8);
  EXPECT_EQ(soldier->GetMarkerSprite().GetSprite(), sprite);
  soldier->SetMarkerShown(true);
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  const CVector3 standing(0.0f, 45.0f, 0.0f);
  for (int frame = 0; frame < 10; ++frame) {
    kestrel::test::PoseAvatar(*avatar, standing, 0.0f);
    Gameloop_Update(&g_StaticScreen);
  }
  EXPECT_EQ(soldier->GetMarkerSprite().m_drawEnabled, 1);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const std::vector<uint8_t> picture = kestrel::test::DrawnPicture(pipeline, *avatar, standing, 0.0f);
  ASSERT_FALSE(picture.empty());
  testsupport::ExpectPicture(picture, KESTREL_SOURCE_DIR "/tests/app/images/soldier_marker.png");
}

}  // namespace
