// The screen filters on the demo level's start room as the program draws it, each
// compared with a picture someone has looked at: the low-health blur laid over the
// player's view, a warm bloom, and a fade to black half way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "effects/CBloomFilter.h"
#include "effects/CFader.h"
#include "effects/CPostFilterManager.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/GpuPipeline.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_screen_filters_test {
namespace {

const CVector3 kPlace(6, 2, 0);

class DemoScreenFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    MathFunSRandom(kestrel::test::kLevelRunSeed);
    Gameloop_BeginLevel();
    // The pictures show the room alone: its soldiers are taken away.
    testsupport::ClearLevelCharacters();
    avatar_ = CScene::g_scene.GetAvatar(0);
    ASSERT_NE(avatar_, nullptr);
    // The level's own fade from black is over before the pictures.
    Frames(40);
  }
  void TearDown() override {
    CFader::Reset();
    kestrel::test::EndLevelByChangeRequest();
  }

  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) {
      kestrel::test::PoseAvatar(*avatar_, kPlace, 0);
      Gameloop_Update(&g_StaticScreen);
    }
  }
  // The picture of the next two frames, drawn with one GPU thread.
  std::vector<uint8_t> Picture() {
    kestrel::gx::EmbeddedFrameBuffer frameBuffer;
    kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(&pipeline);
    Frames(2);
    std::vector<uint8_t> rgb = kestrel::test::PresentedPicture();
    kestrel::gx::SetCommandSink(nullptr);
    return rgb;
  }
  static void Expect(const std::vector<uint8_t>& rgb, const std::string& name) {
    ASSERT_FALSE(rgb.empty());
    testsupport::ExpectPicture(rgb, std::string(KESTREL_SOURCE_DIR "/tests/app/images/") + name + ".png");
  }

  SceneNode* avatar_ = nullptr;
};

// The second low-health state pushes the level's brown blur, which fades in over the
// frames after; the view is drawn over itself, enlarged, pass after pass.
TEST_F(DemoScreenFilters, LowHealthBlursThePlayersView) {
  Player* player = SceneNodeCast<Player>(avatar_);
  ASSERT_NE(player, nullptr);
  const std::vector<uint8_t> sharp = Picture();
  player->OnTransitionToLowHealthState2();
  Frames(120);
  ASSERT_GT(CBlurFilter::GetSingleton()->GetCurrent(player->GetPlayerIndex()).strength, 150.0f);
  const std::vector<uint8_t> blurred = Picture();
  EXPECT_NE(blurred, sharp);
  Expect(blurred, "screen_filter_blur");
  player->OnTransitionToNormalHealthState();
}

// A bloom pushed on the player's view fades in: the quarter-size view, times the grey
// glow region, blurred twice and tinted warm, is added over the view.
TEST_F(DemoScreenFilters, BloomAddsAWarmGlowOverThePlayersView) {
  Player* player = SceneNodeCast<Player>(avatar_);
  ASSERT_NE(player, nullptr);
  const int index = player->GetPlayerIndex();
  const std::vector<uint8_t> plain = Picture();
  CBloomFilter& bloom = *CBloomFilter::GetSingleton();
  ASSERT_TRUE(bloom.Set(index, 160, CColor{255, 220, 170, 255}, 2, 10, true));
  Frames(20);
  ASSERT_EQ(bloom.GetCurrent(index).intensity, 160.0f);
  const std::vector<uint8_t> bloomed = Picture();
  EXPECT_NE(bloomed, plain);
  Expect(bloomed, "screen_filter_bloom");
  bloom.Pop(index, 0);
}

// A fade to black over 60 ticks, 30 of them gone: the view at about half brightness.
TEST_F(DemoScreenFilters, AFadeOutDarkensTheWholeView) {
  CFader::FadeOut(CFader::BLACK, 60.0f, true, 0, 0);
  Frames(14);
  Expect(Picture(), "screen_filter_fade");
  EXPECT_TRUE(CFader::IsFading());
}

}  // namespace
}  // namespace demo_screen_filters_test
