// The screen filters on the demo level's start room as the program draws it, each
// compared with a picture someone has looked at: the low-health blur laid over the
// player's view through the level's mask, a warm bloom, a fade to black half way, a
// fade that leaves the cinematic bars held by a sequence uncovered, and the view
// through the scoped carbine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CFader.h"
#include "effects/CScreenFilters.h"
#include "effects/CSprite.h"
#include "gfxlib/TAR.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/GpuPipeline.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/LetterBoxOverlay.h"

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
// frames after; the view is drawn over itself, enlarged, pass after pass, through the
// level's mask: the rim of the view smears, its centre stays sharp.
TEST_F(DemoScreenFilters, LowHealthBlursThePlayersView) {
  Player* player = SceneNodeCast<Player>(avatar_);
  ASSERT_NE(player, nullptr);
  const std::vector<uint8_t> sharp = Picture();
  player->Health().OnTransitionToLowHealthState2();
  Frames(120);
  ASSERT_GT(CBlurFilter::GetSingleton()->GetCurrent(player->GetPlayerIndex()).strength, 150.0f);
  ASSERT_TRUE(CBlurFilter::HasMask());
  const std::vector<uint8_t> blurred = Picture();
  EXPECT_NE(blurred, sharp);
  Expect(blurred, "screen_filter_blur");
  player->Health().OnTransitionToNormalHealthState();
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

// A fade to black while a sequence holds the first player's letterbox open covers only
// the picture between the bars: the bands the bars take keep the view beyond the reach
// of the bars, which slide in from the screen's edges.
TEST_F(DemoScreenFilters, AFadeLeavesTheHeldLetterboxBarsUncovered) {
  Player* player = SceneNodeCast<Player>(avatar_);
  ASSERT_NE(player, nullptr);
  CHeadsUpDisplay* hud = HudOf(player->GetCamera());
  ASSERT_NE(hud, nullptr);
  hud::LetterBoxOverlay& letterBox = hud->GetLetterBox();
  letterBox.OpenForSequence(1.0f, true);
  CFader::FadeOut(CFader::BLACK, 10.0f, true, 0, 0);
  Frames(6);
  const std::vector<uint8_t> rgb = Picture();
  // How far the top bar has come into the picture (it slides down from above).
  const SpriteObject& topBar = letterBox.GetTopBar();
  const int barReach = static_cast<int>(topBar.m_position.y + topBar.m_height);
  letterBox.CloseForSequence();
  const int width = CScreen::m_sWidth;
  ASSERT_GT(width, 0);
  const int height = static_cast<int>(rgb.size() / static_cast<size_t>(width * 3));
  const int bar = static_cast<int>(hud::LetterBoxOverlay::GetCurtainHeight());
  ASSERT_GT(bar, 0);
  ASSERT_GT(barReach, 1);
  ASSERT_LT(barReach, bar - 4) << "the bars are still on their way";
  // The row across the middle is black (to the video encoding's rounding); the rows of
  // the bands the bars have not reached are not; the bars themselves are black.
  const auto rowIsBlack = [&](int y) {
    for (int x = 0; x < width * 3; ++x) {
      if (rgb[static_cast<size_t>(y * width * 3 + x)] > 4) return false;
    }
    return true;
  };
  EXPECT_TRUE(rowIsBlack(height / 2));
  EXPECT_TRUE(rowIsBlack(0));
  EXPECT_TRUE(rowIsBlack(height - 1));
  EXPECT_FALSE(rowIsBlack(bar - 2));
  EXPECT_FALSE(rowIsBlack(height - bar + 1));
  Expect(rgb, "screen_filter_fade_letterbox");
}

// The player takes the scoped carbine and aims (A held): the view narrows to the scope's
// field of view and the sniper-scope filter is on with the carbine's mask for his view;
// lowering the carbine (A let go) turns it off.
TEST_F(DemoScreenFilters, AimingTheScopedCarbineTurnsTheScopeOn) {
  Player* player = SceneNodeCast<Player>(avatar_);
  ASSERT_NE(player, nullptr);
  const uint32_t carbineId = ZQ::CRC32::CalcString("PlayerCarbine");
  player->Inventory().ForceEquip(carbineId, 10, nullptr);
  Frames(90);
  PlayerWeaponObject* carbine = player->GetCurrentPlayerWeapon();
  ASSERT_NE(carbine, nullptr);
  ASSERT_EQ(carbine->GetDefinitionCrc(), carbineId);
  ASSERT_NE(carbine->GetAimMask(), nullptr);
  EXPECT_FALSE(CSniperScopeFilter::IsOn());
  const float unscopedFov = player->GetFOV();

  kestrel::wpad::InputChange aim;
  aim.fields = kestrel::wpad::kFieldButtons;
  aim.values.buttons = WPAD_BUTTON_A;
  kestrel::test::FramedInputFile remote({aim});
  Game::s_Game.gameFlow.inPlay = 1;
  kestrel::wpad::SetChannelSource(0, &remote);
  Frames(30);
  const bool onWhileAiming = CSniperScopeFilter::IsOn();
  const void* mask = CSniperScopeFilter::m_pMaskTar;
  const float scopedFov = player->GetFOV();
  const std::vector<uint8_t> scoped = Picture();
  kestrel::wpad::SetChannelSource(0, kestrel::wpad::IdleRemoteSource());
  Frames(2);
  Game::s_Game.gameFlow.inPlay = 0;
  EXPECT_TRUE(onWhileAiming);
  EXPECT_LT(scopedFov, unscopedFov);
  EXPECT_NEAR(scopedFov, 20.0f, 1e-3f);  // the carbine's zoom field of view
  EXPECT_EQ(mask, carbine->GetAimMask()->GetTextureObject());
  EXPECT_FALSE(CSniperScopeFilter::IsOn());
  Expect(scoped, "screen_filter_scope");
}

}  // namespace
}  // namespace demo_screen_filters_test
