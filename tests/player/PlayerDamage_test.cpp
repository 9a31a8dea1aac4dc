// The feedback of a hit on the player: the HUD's eight-way indicator, the camera
// shake, the view kick and its spring back, the impact sound, an explosion's push.

#include <gtest/gtest.h>

#include "audio/GameSoundEvents.h"
#include "game/EventReceivers.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"

namespace {

using playertest::PlayerWorld;

class PlayerDamage : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    // Lives as long as the program: the scene keeps its slot until it is reset.
    static CHudCamera camera;
    camera_ = &camera;
    // The player's view is slot 0's camera: a scene left with cameras is emptied.
    CScene::g_scene.Reset();
    CScene::g_scene.AddCamera(camera_);
    StartAt({0.0f, 0.0f, 0.0f});
    g_playerTuning.damageKickAngles[0] = 0.2f;   // pitch kick
    g_playerTuning.damageKickAngles[1] = 0.1f;   // roll kick
    g_playerTuning.damageKickAngles[2] = 1.0f;   // pitch rate
    g_playerTuning.damageKickAngles[3] = 0.5f;   // roll rate
    g_playerTuning.damageKickSpringBackLimits[0] = 0.15f;
    g_playerTuning.damageKickSpringBackLimits[1] = 0.08f;
  }
  void TearDown() override {
    player_.reset();
    CScene::g_scene.Reset();
    PlayerWorld::TearDown();
  }
  // Explosion damage of the amount from a blast at the point.
  DamageEvent Blast(const CVector3& at, float amount) {
    DamageEvent event;
    event.InitializeAsExplosionDamage(nullptr, player_.get(), amount, at);
    return event;
  }
  CHudCamera* camera_ = nullptr;
};

TEST(PlayerHitIndicator, EachOfTheEightSectorsHasItsIndicator) {
  struct Case {
    float x, y;
    int index;
  } cases[] = {
      {0.0f, -1.0f, 0},  {-0.7f, -0.7f, 1}, {-1.0f, 0.0f, 2}, {-0.7f, 0.7f, 3},   {0.0f, 1.0f, 4},
      {0.7f, 0.7f, 5},   {1.0f, 0.0f, 6},   {0.7f, -0.7f, 7}, {-0.924f, -0.2f, 0}, {0.383f, 0.9f, 4},
      {0.0f, 0.0f, 4},   {-0.5f, -0.8f, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Player::GetHitIndicatorDirection(CVector3(c.x, c.y, 0.0f)), c.index) << c.x << "," << c.y;
  }
}

TEST_F(PlayerDamage, ABlastShowsItsSideKicksTheViewAndPlaysTheImpactWithoutAShake) {
  const int impacts = GetNumImpactSoundsPlayed();
  const float shake = camera_->GetShaker().GetMagnitude();
  // A blast behind and to the left of the player, who faces +y.
  player_->PlayDamage(Blast(CVector3(-3.0f, -3.0f, 0.0f), 20.0f));
  EXPECT_EQ(camera_->GetHUD().GetLastHitIndicator(), 5) << "travelling ahead and to the right";
  EXPECT_EQ(camera_->GetShaker().GetMagnitude(), shake);
  const PlayerView::DamageKick& kick = player_->View().GetDamageKick();
  EXPECT_NEAR(kick.pendingRoll, 0.1f * 0.70710678f, 1e-5f);
  EXPECT_NEAR(kick.pendingPitch, 0.2f * 0.70710678f, 1e-5f);
  EXPECT_EQ(kick.pitchRate, 1.0f);
  EXPECT_EQ(kick.rollRate, 0.5f);
  EXPECT_NEAR(player_->GetHitReactionBlend(), 0.5f * (1.0f + 0.70710678f), 1e-5f);
  EXPECT_TRUE(player_->Aiming().WasHitThisFrame());
  EXPECT_EQ(GetNumImpactSoundsPlayed(), impacts + 1);
  EXPECT_EQ(GetLastImpactSoundIndex(), 42);
}

TEST_F(PlayerDamage, ABulletShakesTheCameraAgainstItsFlight) {
  DamageEvent event;
  event.InitializeAsGenericDamage(nullptr, player_.get(), 10.0f);
  player_->PlayDamage(event);
  EXPECT_GT(camera_->GetShaker().GetMagnitude(), 0.0f);
  EXPECT_EQ(camera_->GetHUD().GetLastHitIndicator(), 4);
}

TEST_F(PlayerDamage, NoFeedbackForNoDamageTheirOwnHitsOrWhileDying) {
  const int shown = camera_->GetHUD().GetNumHitIndicators();
  player_->PlayDamage(Blast(CVector3(1.0f, 0.0f, 0.0f), 0.0f));
  DamageEvent own;
  own.InitializeAsExplosionDamage(player_.get(), player_.get(), 10.0f, CVector3(1.0f, 0.0f, 0.0f));
  player_->PlayDamage(own);
  player_->SetIsDying(true);
  player_->PlayDamage(Blast(CVector3(1.0f, 0.0f, 0.0f), 10.0f));
  player_->SetIsDying(false);
  EXPECT_EQ(camera_->GetHUD().GetNumHitIndicators(), shown);
  EXPECT_FALSE(player_->Aiming().WasHitThisFrame());
}

TEST_F(PlayerDamage, TheStateMachineAppliesAHitAndItsFeedback) {
  DamageEvent event = Blast(CVector3(0.0f, 3.0f, 0.0f), 30.0f);
  player_->GetEventReceiver()->HandleEventOrMessage(event);
  EXPECT_EQ(player_->GetHealth(), 70.0f);
  EXPECT_EQ(camera_->GetHUD().GetLastHitIndicator(), 0) << "travelling back towards -y";
  EXPECT_EQ(player_->Health().AreLowHealthEffectsActive(), true);
}

TEST_F(PlayerDamage, TheKickSpringsBackWithinItsLimitsAndNotPastZero) {
  player_->PlayDamage(Blast(CVector3(-3.0f, -3.0f, 0.0f), 20.0f));
  // The view takes the pending kicks into the offsets.
  player_->View().TakeDamageKick(0.0f);
  PlayerView::DamageKick kick = player_->View().GetDamageKick();
  EXPECT_EQ(kick.pendingPitch, 0.0f);
  EXPECT_NEAR(kick.pitchOffset, 0.2f * 0.70710678f, 1e-5f);
  EXPECT_NEAR(kick.rollOffset, 0.1f * 0.70710678f, 1e-5f);
  // The pitch offset is cut to 0.15 then lowered by 1 a second; the roll offset to
  // 0.08, then towards 0 by 0.5 a second.
  player_->View().SpringBackFromDamageKick(0.1f);
  kick = player_->View().GetDamageKick();
  EXPECT_NEAR(kick.pitchOffset, 0.1414214f - 0.1f, 1e-5f);
  EXPECT_NEAR(kick.rollOffset, 0.0707107f - 0.05f, 1e-5f);
  player_->View().SpringBackFromDamageKick(1.0f);
  kick = player_->View().GetDamageKick();
  EXPECT_EQ(kick.pitchOffset, 0.0f);
  EXPECT_EQ(kick.rollOffset, 0.0f);
}

TEST_F(PlayerDamage, AnExplosionPushesForAFifthAndTwiceItsForceInSeconds) {
  player_->ExplosionForce(1.5f);
  EXPECT_FLOAT_EQ(player_->Aiming().GetShortPushTime(), 0.3f);
  EXPECT_FLOAT_EQ(player_->Aiming().GetLongPushTime(), 3.0f);
  EXPECT_FLOAT_EQ(player_->Aiming().GetExplosionForce(), 1.5f);
}

}  // namespace
