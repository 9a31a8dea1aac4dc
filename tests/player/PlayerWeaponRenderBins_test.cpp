// The hooks around the first-person render bins 34 and 35: the weapon's own
// projection (the player's field of view, or 35 degrees for a model drawn at a fixed
// view angle, times the tuning's factor), the player's projection after each bin, and
// nothing at all in the front end's shell level.

#include <gtest/gtest.h>

#include <memory>

#include "game/Services.h"
#include "input/ControllerTuning.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CScene.h"
#include "tests/render/DrawContextFixture.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHudCamera.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The horizontal half angle a camera takes for the half angle in degrees.
float HalfAngleFor(float degrees) {
  CCamera reference;
  reference.CalculateAndSetPerspective(degrees * kDegreesToRadians);
  return reference.GetHFOV();
}

class WeaponRenderBins : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedTuning_ = g_playerTuning;
    savedControllerTuning_ = g_controllerTuning;
    g_playerTuning.weaponViewAngleFactor = 0.5f;
    savedContext_ = g_pDrawContext;
    context_ = std::make_unique<drawtest::ViewTestDrawContext>(camera_, viewport_, screen_);
    g_pDrawContext = context_.get();
    // The scene keeps its avatar slots until it is reset: the player lives as long.
    static PlayerSP player;
    player_ = &player;
    int index = -1;
    for (int slot = 0; slot < CScene::g_scene.GetNumAvatars(); ++slot) {
      if (CScene::g_scene.GetAvatar(slot) == player_) index = slot;
    }
    if (index < 0) {
      ASSERT_TRUE(CScene::g_scene.AddAvatar(player_));
      index = CScene::g_scene.GetNumAvatars() - 1;
    }
    ASSERT_EQ(index, 0) << "the first local player's view";
    camera_.SetPlayerIndex(static_cast<uint8_t>(index));
    player_->View().SetFOV(30.0f);
  }
  void TearDown() override {
    player_->Inventory().SetCurrent(nullptr);
    CScene::g_scene.Reset();  // the next test finds no avatar of this one's
    g_pDrawContext = savedContext_;
    g_playerTuning = savedTuning_;
    g_controllerTuning = savedControllerTuning_;
  }

  kestrel::test::SavedHooks<decltype(kestrel::game::g_services)> hooks_{kestrel::game::g_services};
  PlayerTuning savedTuning_;
  ControllerTuning savedControllerTuning_;
  CDrawContext* savedContext_ = nullptr;
  CHudCamera camera_;
  CViewport viewport_{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen_{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  std::unique_ptr<drawtest::ViewTestDrawContext> context_;
  PlayerSP* player_ = nullptr;
  // A model the player holds outlives TearDown, which takes it out of his hand.
  std::unique_ptr<PlayerWeaponObject> model_;
};

TEST_F(WeaponRenderBins, BothBinsDrawWithThePlayersFieldOfViewTimesTheFactorAndRestoreIt) {
  PlayerWeaponObject::InitPlayerWeaponRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(15.0f));
  PlayerWeaponObject::CleanupPlayerWeaponRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(30.0f));
  PlayerWeaponObject::InitPlayerWeaponCardRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(15.0f));
  PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(30.0f));
}

TEST_F(WeaponRenderBins, AFixedViewAngleModelDrawsAt35DegreesButItsCardBinKeepsTheFieldOfView) {
  model_ = std::make_unique<PlayerWeaponObject>(0x1111, 0x2222, 20.0f);
  model_->SetFixedViewAngle(true);
  player_->Inventory().SetCurrent(model_.get());
  player_->View().SetFOV(20.0f);
  PlayerWeaponObject::InitPlayerWeaponRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(17.5f));
  PlayerWeaponObject::InitPlayerWeaponCardRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(10.0f));
  PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin(nullptr);
  EXPECT_FLOAT_EQ(camera_.GetHFOV(), HalfAngleFor(20.0f));
}

TEST_F(WeaponRenderBins, TheShellLevelAndOtherViewsKeepTheirCamera) {
  camera_.CalculateAndSetPerspective(40.0f * kDegreesToRadians);
  const float before = camera_.GetHFOV();
  kestrel::game::g_services.levelIsShell = [] { return true; };
  PlayerWeaponObject::InitPlayerWeaponRenderBin(nullptr);
  PlayerWeaponObject::InitPlayerWeaponCardRenderBin(nullptr);
  PlayerWeaponObject::CleanupPlayerWeaponRenderBin(nullptr);
  PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin(nullptr);
  EXPECT_EQ(camera_.GetHFOV(), before);
  kestrel::game::g_services.levelIsShell = nullptr;
  camera_.SetPlayerIndex(3);  // no local player's view
  PlayerWeaponObject::InitPlayerWeaponRenderBin(nullptr);
  EXPECT_EQ(camera_.GetHFOV(), before);
}

}  // namespace
