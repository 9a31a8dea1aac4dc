// Level 2_2's low sun as the game loop draws it: the glare the level places is in the
// scene, its flare shows over the north wall while the player looks towards it (the
// picture someone has looked at), none while he looks away, and two runs draw the same
// picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "effects/CGlare.h"
#include "effects/CGlareManager.h"
#include "effects/CScreenFilters.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_glare_test {
namespace {

const CVector3 kStart(0, 0, 0);
constexpr float kNorth = 0.0f;
constexpr float kSouth = 180.0f;

struct YardView {
  int glares = 0;
  std::vector<uint8_t> towards, away, plain, plainAway;
};

void Frames(SceneNode& avatar, float yaw, int count) {
  for (int frame = 0; frame < count; ++frame) {
    kestrel::test::PoseAvatar(avatar, kStart, yaw);
    Gameloop_Update(&g_StaticScreen);
  }
}

// The picture after `count` frames looking along `yaw`, drawn with one GPU thread:
// the first two frames' queries are answered in the frames after.
std::vector<uint8_t> Picture(SceneNode& avatar, float yaw, int count) {
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(&pipeline);
  CFader::Reset();
  Frames(avatar, yaw, count);
  std::vector<uint8_t> rgb = kestrel::test::PresentedPicture();
  kestrel::gx::SetCommandSink(nullptr);
  return rgb;
}

YardView LookRoundTheYard() {
  YardView view;
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  // The pictures show the yard alone: its guard is taken away.
  testsupport::ClearLevelCharacters();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  if (avatar == nullptr) return view;
  if (const CGlareManager* manager = CGlareManager::Get()) view.glares = manager->GetSlotsInUse();
  // The level's film grain, new every frame, stays out of these pictures.
  CGrain::s_m_grainIntensity = 0;
  // The frames before the pictures are drawn too: a frame reads copies of the frame
  // buffer that the frames before it made, and a frame the GPU skipped leaves them as
  // the memory last held them (in a second run, the first run's last picture, HUD and
  // all).
  (void)Picture(*avatar, kNorth, 40);
  view.towards = Picture(*avatar, kNorth, 4);
  view.away = Picture(*avatar, kSouth, 4);
  // The glare's drawing switched off: the same view without its flare.
  if (CGlareManager* manager = CGlareManager::Get(); manager != nullptr && manager->GetGlare(0) != nullptr) {
    manager->GetGlare(0)->SetDrawEnabled(false);
    view.plain = Picture(*avatar, kNorth, 4);
    view.plainAway = Picture(*avatar, kSouth, 4);
    manager->GetGlare(0)->SetDrawEnabled(true);
  }
  kestrel::test::EndLevelByChangeRequest();
  return view;
}

TEST(DemoGlare, TheLowSunFlaresOverTheNorthWallAndTwoRunsDrawTheSame) {
  const YardView first = LookRoundTheYard();
  EXPECT_EQ(first.glares, 1) << "level 2_2 places one glare";
  ASSERT_FALSE(first.towards.empty());
  ASSERT_FALSE(first.plain.empty());
  EXPECT_NE(first.towards, first.plain) << "looking north, the flare shows";
  EXPECT_EQ(first.away, first.plainAway) << "looking south, no flare";
  testsupport::ExpectPicture(first.towards, KESTREL_SOURCE_DIR "/tests/app/images/screen_filter_glare.png");

  const YardView second = LookRoundTheYard();
  EXPECT_EQ(second.towards, first.towards);
  EXPECT_EQ(second.away, first.away);
}

}  // namespace
}  // namespace demo_glare_test
