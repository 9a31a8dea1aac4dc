// The player walking, turning, jumping, falling and changing stance through its
// character proxy in a small world, and the values of its movement rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "input/GestureOptions.h"
#include "player/Player/PlayerView.h"
#include "tests/player/PlayerWorld.h"

namespace {

using playertest::kPi;
using playertest::PlayerWorld;

// Drives the player in two ways: Frames runs whole frames with stick and jump input, 60 of them to
// a second, while other tests call a single rule directly with chosen values. The tuning is a
// global, so SetUp writes its speeds after the base has set up the world.
class PlayerMovement : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    // A level's tuning: the jump and climb speed lets the player up the ramp.
    g_playerTuning.jumpSpeed = 5.0f;
    // At 2 units a second the crouched walk under the low ceiling covers 3 units in 90 frames and
    // 4 more in 120; the frame counts of that test depend on this speed.
    g_playerTuning.crouchForwardSpeed = 2.0f;
  }
};

TEST_F(PlayerMovement, ThePlayerStandsOnTheFloorAndWalksAlongItsFront) {
  StartAt({0.0f, 0.0f, 0.0f});
  EXPECT_NEAR(player_->GetPosition().z, 0.01f, 0.005f) << "at the proxy's keep distance";
  EXPECT_TRUE(player_->IsEnabled(Player::kSupportedFlag));
  Frames(60, 1.0f);
  const CVector3 at = player_->GetPosition();
  EXPECT_NEAR(at.y, 4.0f, 0.1f) << "a second at the run speed";
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_TRUE(player_->IsEnabled(Player::kRunningFlag));
  EXPECT_EQ(player_->GetMovementState(), 2);
}

TEST_F(PlayerMovement, TheRampIsClimbedAndTheSteepSlopeIsNot) {
  StartAt({-10.0f, -2.0f, 0.0f});
  // 100 frames at the run speed of 4 cover up to about 6.7 units. A rise of 1.2 at 20 degrees
  // needs about 3.3 of them, which leaves room for the approach.
  Frames(100, 1.0f);
  EXPECT_GT(player_->GetPosition().z, 1.2f) << "on the 20-degree ramp";
  StartAt({-20.0f, -2.0f, 0.0f});
  Frames(150, 1.0f);
  EXPECT_LT(player_->GetPosition().z, 2.0f) << "the 60-degree slope is climbed only briefly, then holds";
  // Without input nothing pushes the player against the slope any more, so he has to come down by
  // himself.
  Frames(60);
  EXPECT_LT(player_->GetPosition().z, 0.5f) << "let go, the player slides down";
}

TEST_F(PlayerMovement, ALedgeIsAFallWithItsDamageAndLandingSound) {
  StartAt({9.0f, 0.0f, 0.0f});
  const float health = player_->GetHealth();
  float lowest = health;
  // Yaw counts counterclockwise from +y, so a quarter turn the other way faces +x; Turn with 0
  // then brings the new yaw into the player's matrix.
  player_->SetYaw(-kPi / 2.0f);  // facing +x
  player_->Turn(0.0f);
  int airborneFrames = 0;
  for (int frame = 0; frame < 120; ++frame) {
    // 30 frames at 4 units a second are about 2 units, enough to go from x = 9 over the edge at
    // 10. After that the player falls without input.
    Frames(1, frame < 30 ? 1.0f : 0.0f);
    if (player_->IsEnabled(Player::kAirborneFlag)) ++airborneFrames;
    // Health is sampled after each frame because it grows back; the value at the end of the loop
    // would hide part of the damage.
    lowest = std::min(lowest, player_->GetHealth());
  }
  EXPECT_GT(player_->GetPosition().x, 10.0f);
  EXPECT_NEAR(player_->GetPosition().z, -2.99f, 0.02f);
  EXPECT_FALSE(player_->IsEnabled(Player::kAirborneFlag));
  // More than 16 airborne frames is also the limit above which a landing plays sound 14, checked
  // next.
  EXPECT_GT(airborneFrames, 16);
  EXPECT_EQ(player_->GetLastContextSound(), 14) << "a hard landing";
  // The drop is the 3 units less what the player slid down the ledge's edge.
  EXPECT_GT(player_->Movement().GetLastFallDamage(), ::PlayerMovement::FallDamage(2.7f));
  // The leading :: reaches the game's PlayerMovement; without it the name would mean this fixture.
  EXPECT_LE(player_->Movement().GetLastFallDamage(), ::PlayerMovement::FallDamage(3.0f) + 1e-3f);
  // The fall hurts (and health regenerates after it).
  EXPECT_FLOAT_EQ(lowest, health - player_->Movement().GetLastFallDamage());
}

// Both limits belong to the lower side: up to 3 frames in the air is silent, above 3 and up to 16
// gives 13, and above 16 gives 14. Hence 16 gives 13 while 16.01 gives 14.
TEST_F(PlayerMovement, LandingSoundsByAirborneFrames) {
  struct Case {
    float frames;
    int sound;
  };
  const Case cases[] = {{16.0f, 13}, {16.01f, 14}, {3.0f, -1}, {3.01f, 13}};
  for (const Case& c : cases) {
    StartAt({0.0f, 0.0f, 0.0f});
    // Clears the last sound, so that the -1 expected for a short hop cannot be confused with a
    // sound left from before.
    player_->PlaySound(-1);
    player_->Enable(Player::kAirborneFlag);
    player_->Movement().SetAirborneTime(c.frames);
    // The player stands on the floor but is marked airborne, so this one call sees a landing: it
    // picks the sound from the airborne time and then sets that time to 0.
    player_->Movement().UpdateGroundSupportFlags();
    EXPECT_EQ(player_->GetLastContextSound(), c.sound) << c.frames;
    EXPECT_EQ(player_->Movement().GetAirborneTime(), 0.0f);
  }
}

TEST_F(PlayerMovement, AJumpLeavesTheGroundAndComesBack) {
  StartAt({0.0f, 0.0f, 0.0f});
  Frames(1, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(player_->GetLastContextSound(), 4);
  float highest = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    Frames(1);
    // The peak is kept during the loop, since a second later the player is back on the floor and
    // his last height says nothing of the jump.
    highest = std::fmax(highest, player_->GetPosition().z);
  }
  EXPECT_GT(highest, 0.3f);
  EXPECT_FALSE(player_->IsEnabled(Player::kAirborneFlag));
  EXPECT_NEAR(player_->GetPosition().z, 0.01f, 0.01f);
}

TEST_F(PlayerMovement, CrouchedOrProneThereIsNoJump) {
  StartAt({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  // The same single frame of jump input that lifts a standing player in the test above.
  Frames(1, 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(player_->IsEnabled(Player::kAirborneFlag));
}

TEST_F(PlayerMovement, SprintAndStrafeAndRunThresholds) {
  StartAt({0.0f, 0.0f, 0.0f});
  player_->Enable(Player::kSprintingFlag);
  // While sprinting, a stick value above 0.01 counts as full speed; exactly 0.01 does not, so the
  // player still walks.
  player_->ObjectMove(0.01f, 0.0f, 0.0f);
  EXPECT_TRUE(player_->IsEnabled(Player::kWalkingFlag)) << "0.01 is not forced to full speed";
  player_->ObjectMove(0.011f, 0.0f, 0.0f);
  EXPECT_TRUE(player_->IsEnabled(Player::kRunningFlag)) << "0.011 is";
  player_->Disable(Player::kSprintingFlag);
  // These are speeds, not stick values, with the sideways one first. One as small as 1e-7 counts
  // as standing still, while a forward speed of 0.8 times the run speed is already a run.
  player_->Movement().SetMovementFlags(1e-7f, 0.0f, 0.0f);
  EXPECT_FALSE(player_->IsEnabled(Player::kStrafingFlag));
  EXPECT_TRUE(player_->IsEnabled(Player::kIdleFlag));
  player_->Movement().SetMovementFlags(0.0f, 0.8f * g_playerTuning.runSpeed, 0.0f);
  EXPECT_TRUE(player_->IsEnabled(Player::kRunningFlag));
}

TEST_F(PlayerMovement, StandingUpUnderTheLowCeilingIsRefused) {
  StartAt({2.0f, 17.0f, 0.0f});
  Frames(60, 1.0f);
  EXPECT_LT(player_->GetPosition().y, 19.8f) << "standing, the ceiling's edge stops the player";
  ASSERT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceTest));
  EXPECT_TRUE(player_->IsCrouching());
  EXPECT_EQ(player_->GetLastContextSound(), 0);
  Frames(90, 1.0f);
  EXPECT_GT(player_->GetPosition().y, 21.0f) << "crouched, the player passes under it";
  // The same request succeeds further on, once the player has walked out from under the ceiling. A
  // refusal leaves him crouched.
  EXPECT_FALSE(player_->ChangeStance(Player::kStanceStanding, Player::kStanceTest));
  EXPECT_TRUE(player_->IsCrouching());
  Frames(120, 1.0f);
  EXPECT_GT(player_->GetPosition().y, 24.5f);
  EXPECT_TRUE(player_->ChangeStance(Player::kStanceStanding, Player::kStanceTest)) << "clear of the ceiling";
  EXPECT_FALSE(player_->IsCrouching());
}

TEST_F(PlayerMovement, StanceChangesAreRefusedInTheAirAndDeathIsTakenWithoutOne) {
  StartAt({0.0f, 0.0f, 0.0f});
  player_->Enable(Player::kAirborneFlag);
  EXPECT_FALSE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  // False here does not mean that nothing happened: the player is dead at once, without a stance
  // change having been started.
  EXPECT_FALSE(player_->ChangeStance(Player::kStanceDead, Player::kStanceTest));
  EXPECT_EQ(player_->GetStance(), Player::kStanceDead);
  // The test has not taken the airborne flag off, yet this change is accepted, although the same
  // crouch was refused above.
  EXPECT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceTest)) << "leaving the dead stance";
}

TEST_F(PlayerMovement, AContactThatBlocksAStanceChange) {
  // The body's axis runs from z 0.3 to 1.35. A contact facing up, like a floor, does not block;
  // one above the axis facing down does; one beside the axis whose normal points away from it does
  // not.
  const CVector3 a(0.0f, 0.0f, 0.3f), b(0.0f, 0.0f, 1.35f);
  EXPECT_FALSE(Player::DoesContactPreventStanceChange({0, 0, 0}, {0.0f, 0.0f, 0.99f}, nullptr, a, b));
  EXPECT_TRUE(Player::DoesContactPreventStanceChange({0, 0, 1.7f}, {0.0f, 0.0f, -1.0f}, nullptr, a, b));
  EXPECT_TRUE(Player::DoesContactPreventStanceChange({0, 0, 1.0f}, {1.0f, 0.0f, 0.0f}, nullptr, a, b))
      << "a contact on the axis has no surface normal";
  EXPECT_FALSE(Player::DoesContactPreventStanceChange({0.3f, 0, 1.0f}, {1.0f, 0.0f, 0.0f}, nullptr, a, b));
}

TEST_F(PlayerMovement, HeadingsTurnCounterClockwiseFromNorth) {
  StartAt({0.0f, 0.0f, 0.0f});
  player_->SetYaw(kPi / 2.0f);
  player_->Turn(0.0f);
  const CVector3 front = player_->GetTMLocalToWorld().GetFront();
  EXPECT_NEAR(front.x, -1.0f, 1e-5f);
  EXPECT_NEAR(front.y, 0.0f, 1e-5f);
  // Row vectors: a point times the matrix; a product A x B applies A first.
  CMatrix turn, move, both;
  turn.BuildRotZ(kPi / 2.0f);
  move.BuildTrans({0.0f, 5.0f, 0.0f});
  // The point (0, 1, 0) is first turned to (-1, 0, 0) and then moved to (-1, 5, 0). The other
  // order would give (-6, 0, 0).
  both.Multiply(turn, move);
  const CVector3 p = both.TransformPoint({0.0f, 1.0f, 0.0f});
  EXPECT_NEAR(p.x, -1.0f, 1e-5f);
  EXPECT_NEAR(p.y, 5.0f, 1e-5f);
}

TEST_F(PlayerMovement, TheConstrainedViewNarrowsThePitch) {
  StartAt({0.0f, 0.0f, 0.0f});
  const float low = -Player::kDefaultPitchLimit, high = Player::kDefaultPitchLimit;
  // 1000 lies far beyond either limit, so the pitch read back is the limit itself.
  player_->Look(-1000.0f);
  EXPECT_FLOAT_EQ(player_->GetPitch(), low);
  player_->Look(1000.0f);
  EXPECT_FLOAT_EQ(player_->GetPitch(), high);
  setConstrainView(0, false, true);
  player_->AddController(new CPlayerController(0));
  player_->Look(-1000.0f);
  EXPECT_NEAR(player_->GetPitch() * 180.0f / kPi, -21.25f, 1e-4f);
  player_->Look(1000.0f);
  EXPECT_NEAR(player_->GetPitch() * 180.0f / kPi, 12.75f, 1e-4f);
  // The setting is not part of the player, so it is switched off again for the tests that follow.
  setConstrainView(0, false, false);
}

TEST_F(PlayerMovement, TheSpineFollowsTheWalkingPace) {
  StartAt({0.0f, 0.0f, 0.0f});
  Frames(1, 1.0f);
  player_->SetMovementSpeedBlend(0.0f);
  player_->UpdateGetMovementSpeedBlend(7.5f);
  EXPECT_FLOAT_EQ(player_->GetMovementSpeedBlend(), 0.3f);
  EXPECT_NEAR(player_->GetSpinePlaybackMultiplier(), 0.3124f, 1e-4f);
  // A third of the blend before still gives 0.25, against 0.3124 for 0.3: the multiplier does not
  // shrink in proportion to the blend.
  player_->SetMovementSpeedBlend(0.1f);
  player_->UpdatePlaybackMultipliers();
  EXPECT_FLOAT_EQ(player_->GetSpinePlaybackMultiplier(), 0.25f);
  player_->SetMovementSpeedBlend(1.0f);
  Frames(30);
  EXPECT_EQ(player_->GetMovementSpeedBlend(), 0.0f) << "standing still, it eases to 0";
}

TEST_F(PlayerMovement, FieldOfViewTransitions) {
  StartAt({0.0f, 0.0f, 0.0f});
  const float start = player_->GetFOV();
  player_->View().TransitionFOV(start, 45.0f);
  EXPECT_EQ(player_->View().GetFOVRate(), 0.0f);
  player_->View().TransitionFOV(start - 10.0f, 45.0f);
  EXPECT_EQ(player_->View().GetFOVRate(), -45.0f);
  // The target is only 10 away, and this one step is long enough to pass it, so the angle must be
  // held at the target and the rate cleared.
  player_->View().UpdateFOV(59.94f);
  EXPECT_EQ(player_->GetFOV(), start - 10.0f) << "overshooting stops at the target";
  EXPECT_EQ(player_->View().GetFOVRate(), 0.0f);
}

TEST_F(PlayerMovement, ViewModeChangesBlendOverASecondAndLeavingDeathSnaps) {
  StartAt({0.0f, 0.0f, 0.0f});
  player_->SetViewMode(Player::kViewSprint, true);
  EXPECT_TRUE(player_->View().IsBlending());
  player_->SetViewMode(Player::kViewSprint, true);
  EXPECT_EQ(player_->View().GetBlendTime(), 0.0f) << "the same mode does not restart the blend";
  player_->SetViewMode(Player::kViewDeath, true);
  // A blend is asked for here as well, but coming from the death view its duration is 0 and the
  // view changes at once.
  player_->SetViewMode(Player::kViewFirstPerson, true);
  EXPECT_EQ(player_->View().GetBlendDuration(), 0.0f);
}

}  // namespace
