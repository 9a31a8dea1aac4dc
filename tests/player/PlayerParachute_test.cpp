// The player under an open parachute: the lagged stick, the pitch kept within a
// quarter turn, the flare and its tilt (and a flare time of 0), the canopy's phantom
// from opening to landing, and the pose kept when the end-of-level trigger fires.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/Physics.h"
#include "player/Player/PlayerView.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/player/PlayerWorld.h"
#include "world/HavokBase.h"
#include "world/MotionProbes.h"

namespace {

namespace kit = kestrel::physics;

class PlayerParachuteTest : public playertest::PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    StartAt({0.0f, 0.0f, 40.0f});
    g_playerTuning.parachuteForwardSpeed = 4.0f;
    g_playerTuning.parachuteSidewaysSpeed = 2.0f;
    g_playerTuning.flareTime = 1.0f;
    g_playerTuning.flareTilt = 0.5f;
    g_playerTuning.parachuteRadius = 2.0f;
    g_playerTuning.parachutePhantomHeight = 3.0f;
    player_->Enable(IAvatarContext::kParachutingFlag);
    player_->OpenParachute();
  }
  // Frames of steering with the stick held (the drop's own physics step is the state
  // machine's, which is idle here: the player hangs where he is).
  void Steer(int frames, float forward, float sideways = 0.0f, float turn = 0.0f, float pitch = 0.0f) {
    for (int i = 0; i < frames; ++i) {
      player_->SetLookInput(pitch, turn);
      Frames(1, forward, sideways);
    }
  }
};

TEST_F(PlayerParachuteTest, FullForwardForASecondFromRestLagsBelowOneAndMovesThePlayer) {
  const CVector3 start = player_->GetPosition();
  Steer(60, 1.0f);
  const float lagged = player_->GetParachute().laggedForward;
  EXPECT_LT(lagged, 1.0f);
  EXPECT_NEAR(lagged, 0.6356f, 0.002f);
  EXPECT_FLOAT_EQ(player_->GetParachute().forwardTilt, 0.75f * lagged);
  Steer(600, 1.0f);
  EXPECT_LE(player_->GetParachute().laggedForward, 1.0f);
  EXPECT_GT(player_->GetPosition().y, start.y + 10.0f) << "forward is +y, the player's heading";
}

TEST_F(PlayerParachuteTest, PitchDuringADropNeverLeavesAQuarterTurn) {
  Steer(300, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(player_->GetPitch(), 0.7853982f);
  Steer(600, 0.0f, 0.0f, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(player_->GetPitch(), -0.7853982f);
}

TEST_F(PlayerParachuteTest, TurnInputTurnsTheCanopysHeadingAndTheBody) {
  Steer(60, 0.0f, 0.0f, 1.0f);
  const float heading = player_->GetParachute().heading;
  EXPECT_NEAR(heading, 0.75f * 60.0f / 59.94f, 1e-3f);
  EXPECT_EQ(player_->GetYaw(), 0.0f) << "the turn went into the heading";
  const CVector3 front = player_->GetTMLocalToWorld().GetFront();
  EXPECT_NEAR(std::atan2(-front.x, front.y), heading, 1e-4f);
}

// A flare lasts the flare time, its tilt then falls back to 0 over as long.
TEST_F(PlayerParachuteTest, AFlareLastsTheFlareTimeAndItsTiltFallsBackLinearly) {
  player_->GetParachute().StartFlare();
  Steer(30, 0.0f);
  EXPECT_TRUE(player_->GetParachute().flare);
  EXPECT_NEAR(player_->GetParachute().flareTilt, 0.25f, 0.01f);
  Steer(31, 0.0f);
  EXPECT_FALSE(player_->GetParachute().flare) << "over after a second";
  const float peak = player_->GetParachute().flareTilt;
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  Steer(30, 0.0f);
  EXPECT_NEAR(player_->GetParachute().flareTilt, peak - 0.25f, 0.01f);
  Steer(40, 0.0f);
  EXPECT_EQ(player_->GetParachute().flareTilt, 0.0f);
}

// A flare time of 0 (a level without the parachute tuning): no tilt, no NaN.
TEST_F(PlayerParachuteTest, AFlareTimeOfZeroGivesNoTiltAndAFiniteMatrix) {
  g_playerTuning.flareTime = 0.0f;
  player_->GetParachute().StartFlare();
  Steer(10, 1.0f);
  EXPECT_EQ(player_->GetParachute().flareTilt, 0.0f);
  const CMatrix& body = player_->GetTMLocalToWorld();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) EXPECT_TRUE(std::isfinite(body.m[row][column]));
  }
}

TEST_F(PlayerParachuteTest, TheCanopysPhantomFollowsThePlayerFromOpeningToLanding) {
  const kit::ObjectId phantom = player_->GetParachute().phantom;
  ASSERT_NE(phantom, 0u);
  EXPECT_EQ(Physics::GetOwner(phantom), player_.get());
  Steer(30, 1.0f);
  CVector3 minimum, maximum;
  Physics::GetObjectAabb(phantom, minimum, maximum);
  const CVector3 centre = (minimum + maximum) * 0.5f;
  EXPECT_NEAR(centre.x, player_->GetPosition().x, 1e-3f);
  EXPECT_NEAR(centre.y, player_->GetPosition().y, 1e-3f);
  EXPECT_NEAR(centre.z, player_->GetPosition().z + 3.0f, 1e-3f);
  player_->GetParachute().heading = 1.0f;
  player_->GetParachute().forwardTilt = 0.2f;
  player_->LandParachute();
  EXPECT_EQ(player_->GetParachute().phantom, 0u);
  EXPECT_FALSE(player_->GetParachute().open);
  EXPECT_EQ(player_->GetYaw(), 1.0f);
  EXPECT_EQ(player_->GetPitch(), 0.2f);
}

TEST_F(PlayerParachuteTest, WithoutARadiusThereIsNoPhantom) {
  player_->LandParachute();
  g_playerTuning.parachuteRadius = 0.0f;
  player_->OpenParachute();
  EXPECT_EQ(player_->GetParachute().phantom, 0u);
}

// The player's pose relative to the end-of-level trigger, and his pitch.
TEST_F(PlayerParachuteTest, TheEndOfLevelTriggerKeepsThePlayersPoseRelativeToIt) {
  player_->LandParachute();
  const CMatrix saved = PlayerView::sm_localToTrigger;
  TriggerObject trigger;
  CMatrix placed;
  placed.BuildRotZ(1.5707964f);
  placed.SetPos(CVector3(10.0f, 0.0f, 0.0f));
  trigger.SetMatrix(placed);
  player_->SetPitch(0.3f);
  player_->OnActivateEndLevelTrigger(trigger);
  CMatrix back;
  back.Multiply(PlayerView::sm_localToTrigger, placed);
  const CMatrix& body = player_->GetTMLocalToWorld();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) EXPECT_NEAR(back.m[row][column], body.m[row][column], 1e-4f);
  }
  EXPECT_EQ(PlayerView::sm_triggerLookAngle, 0.3f);
  PlayerView::sm_localToTrigger = saved;
  PlayerView::sm_triggerLookAngle = 0.0f;
  PlayerView::sm_localToTriggerLevel = 0;
}

}  // namespace
