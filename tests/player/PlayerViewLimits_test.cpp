// The player's view limits and extras run by its update: peek and lean, the stance
// capsule, invincibility, the static camera (and the intent menu under it), sprint
// points, and a bullet reaching the single player.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/IHookInput.h"
#include "objects/CProjectileBullet.h"
#include "player/control/CPlayerController.h"
#include "player/Player/PlayerView.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/state/PlayerState.h"
#include "render/CCamera.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"

namespace player_view_limits_test {

using playertest::PlayerWorld;

// Checks how the player's view limits and timed states behave, some by calling a player method
// directly and some by running whole frames through the player's update. Each test places the
// player with StartAt, sets a state such as a stance, a flag or sprint points, and then reads back
// the view matrix, the health or the camera's parent. The tests share global state (the cheats,
// the scene, the input hook, the service table), so a change to any of it has to be undone before
// the next test.
class PlayerViewLimits : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    // Cheats are a global that the sprint test writes to. The copy is put back in TearDown, which
    // gtest also runs after a failed ASSERT, so an early exit cannot leak a cheat.
    savedCheats_ = g_cheats;
  }
  void TearDown() override {
    g_cheats = savedCheats_;
    CScene::g_scene.Reset();
    PlayerWorld::TearDown();
  }
  // The stance taken and settled (its change timer run out).
  void Settle(int stance) {
    // An ASSERT in a helper returns from the helper alone: the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(player_->ChangeStance(stance, Player::kStanceNoTest));
    Frames(40);
    ASSERT_EQ(player_->GetStance(), stance);
  }
  // Where the peek and lean put an eye at the origin looking along +y.
  CMatrix Leaned(float lean, float peek) {
    // Both values are set on each call, so nothing carries over from an earlier one. The view
    // starts as the identity, which makes the resulting position the eye's pure offset and the up
    // axis its pure roll.
    player_->View().SetLeanValues(lean, peek);
    CMatrix view(true);
    player_->View().ApplyPeekAndLean(view);
    return view;
  }

  SCheatFlags savedCheats_;
};

TEST_F(PlayerViewLimits, PeekRaisesOrLowersTheEyeByStance) {
  struct Case {
    int stance;
    float peek;
    float height;
  };
  // Standing, the eye can sink but not rise; prone, it can rise but not sink; crouching, it does
  // both. The rise does not stay proportional: crouched, a peek of 0.5 gives 0.25, while four
  // times that peek gives 0.61 and not 1.0.
  const Case cases[] = {
      {Player::kStanceCrouching, 2.0f, 0.61f},  {Player::kStanceCrouching, -1.0f, -0.34f},
      {Player::kStanceCrouching, 0.5f, 0.25f},  {Player::kStanceStanding, 1.0f, 0.0f},
      {Player::kStanceStanding, -1.0f, -0.6f},  {Player::kStanceProne, 1.0f, 0.25f},
      {Player::kStanceProne, -1.0f, 0.0f},
  };
  StartAt({0.0f, 0.0f, 0.0f});
  for (const Case& c : cases) {
    Settle(c.stance);
    const CMatrix view = Leaned(0.0f, c.peek);
    EXPECT_FLOAT_EQ(view.GetPos().z, c.height) << "stance " << c.stance << " peek " << c.peek;
    EXPECT_FLOAT_EQ(view.GetPos().x, 0.0f);
    EXPECT_FLOAT_EQ(view.GetUp().z, 1.0f) << "no lean, no roll";
  }
}

TEST_F(PlayerViewLimits, ALeanRollsTheViewAndMovesTheEyeToItsSideHalfAsFarProne) {
  StartAt({0.0f, 0.0f, 0.0f});
  // Shifts of 0.5 and 0.1 at right angles combine to sqrt(0.26), about 0.51. The length is
  // compared because rolling the axes of the shift does not change it.
  const float fullReach = std::sqrt(0.5f * 0.5f + 0.1f * 0.1f);
  const CMatrix right = Leaned(1.0f, 0.0f);
  EXPECT_NEAR(right.GetPos().Length(), fullReach, 1e-6f);
  EXPECT_GT(right.GetPos().x, 0.45f);
  EXPECT_LT(right.GetPos().z, 0.0f) << "the eye dips as it leans";
  // The arc cosine gives the size of the roll without its direction, so the left lean below is
  // checked by the mirrored sign of the up axis's x. Near 1 it also magnifies rounding, hence the
  // looser tolerance.
  EXPECT_NEAR(std::acos(right.GetUp().z), 0.1f, 1e-4f) << "a full lean rolls a tenth of a radian";
  EXPECT_NEAR(right.GetFront().y, 1.0f, 1e-6f) << "the roll is about the view's front";
  const CMatrix left = Leaned(-1.0f, 0.0f);
  EXPECT_NEAR(left.GetPos().x, -right.GetPos().x, 1e-6f);
  EXPECT_NEAR(left.GetUp().x, -right.GetUp().x, 1e-6f);
  Settle(Player::kStanceProne);
  const CMatrix prone = Leaned(1.0f, 0.0f);
  // Prone halves the shift to about 0.255, but the roll keeps its full tenth of a radian.
  EXPECT_NEAR(prone.GetPos().Length(), fullReach * 0.5f, 1e-6f);
  EXPECT_NEAR(std::acos(prone.GetUp().z), 0.1f, 1e-4f);
}

// The first-person view of the frame loop leans with the sideways input in lean mode,
// easing towards the full lean.
TEST_F(PlayerViewLimits, TheFirstPersonViewLeansWithTheSidewaysInputInLeanMode) {
  StartAt({0.0f, 0.0f, 0.0f});
  // Held as a copy, so the frames run below cannot alter the point the shift is measured from.
  const CVector3 upright = player_->View().GetLastCameraMatrix().GetPos();
  player_->Enable(Player::kLeanModeFlag);
  // Half a second of full sideways input, long enough for the easing to come within a thousandth
  // of the full reach.
  Frames(30, 0.0f, 1.0f);
  const CMatrix& leaned = player_->View().GetLastCameraMatrix();
  const CVector3 shift = leaned.GetPos() - upright;
  EXPECT_NEAR(shift.Length(), std::sqrt(0.5f * 0.5f + 0.1f * 0.1f), 1e-3f);
  EXPECT_GT(shift.x, 0.45f) << "to the right";
  EXPECT_NEAR(std::acos(leaned.GetUp().z), 0.1f, 0.01f);
  EXPECT_NEAR(player_->GetPosition().x, 0.0f, 1e-3f) << "leaning does not move the player";
  player_->Disable(Player::kLeanModeFlag);
  // There is no easing on the way out: a single frame after the mode ends, the eye is back.
  Frames(1);
  EXPECT_NEAR(player_->View().GetLastCameraMatrix().GetPos().x, upright.x, 1e-5f);
}

TEST_F(PlayerViewLimits, ALowerStanceIsTestedWithTheNextHigherStancesCapsule) {
  struct Case {
    int from;
    int asked;
    float top;
  };
  // The capsule tops are 0.4 prone, 0.74 crouching and 1.35 standing. Going down uses the stance
  // one above the one asked for, so standing to prone gives 0.74; staying or rising uses the asked
  // stance's own, so prone to prone gives 0.4.
  const Case cases[] = {
      {Player::kStanceStanding, Player::kStanceProne, 0.74f},
      {Player::kStanceStanding, Player::kStanceCrouching, 1.35f},
      {Player::kStanceStanding, Player::kStanceStanding, 1.35f},
      {Player::kStanceCrouching, Player::kStanceProne, 0.74f},
      {Player::kStanceProne, Player::kStanceProne, 0.4f},
      {Player::kStanceProne, Player::kStanceStanding, 1.35f},
  };
  StartAt({0.0f, 0.0f, 0.0f});
  for (const Case& c : cases) {
    Settle(c.from);
    const Player::Capsule capsule = player_->GetNewStanceCapsule(c.asked);
    EXPECT_FLOAT_EQ(capsule.top.z, c.top) << c.from << " -> " << c.asked;
    EXPECT_FLOAT_EQ(capsule.bottom.z, 0.3f);
    EXPECT_FLOAT_EQ(capsule.radius, 0.3f);
  }
}

TEST_F(PlayerViewLimits, InvincibilityKeepsItsShareOfTheMaximumHealth) {
  struct Case {
    float fraction;
    float floor;
  };
  // The fraction is clamped to 0..1 before it is applied to the maximum of 100: 1.5 holds the
  // health at 100, -0.2 lets it fall to 0, and 0.3 stops it at 30.
  const Case cases[] = {{1.5f, 100.0f}, {-0.2f, 0.0f}, {0.3f, 30.0f}};
  StartAt({0.0f, 0.0f, 0.0f});
  for (const Case& c : cases) {
    // Refilled for each row, since the row before left the health at its own floor.
    player_->Health().Set(100.0f);
    player_->SetInvincibility(true, 0.0f, c.fraction);
    EXPECT_TRUE(player_->IsEnabled(Player::kInvincibleFlag));
    // Far more than the full health, so the result lands exactly on the floor.
    player_->ModifyHealth(-1000.0f);
    EXPECT_FLOAT_EQ(player_->GetHealth(), c.floor) << "fraction " << c.fraction;
  }
  player_->SetInvincibility(false, 0.0f, 0.0f);
  EXPECT_FALSE(player_->IsEnabled(Player::kInvincibleFlag));
  player_->Health().Set(100.0f);
  player_->ModifyHealth(-40.0f);
  EXPECT_FLOAT_EQ(player_->GetHealth(), 60.0f);
}

TEST_F(PlayerViewLimits, TimedInvincibilityRunsOutWithTheFrames) {
  StartAt({0.0f, 0.0f, 0.0f});
  // The duration counts frames: the flag survives 29 of them and is gone after the 30th. The floor
  // meanwhile is 50.
  player_->SetInvincibility(true, 30.0f, 0.5f);
  Frames(29);
  EXPECT_TRUE(player_->IsEnabled(Player::kInvincibleFlag));
  Frames(1);
  EXPECT_FALSE(player_->IsEnabled(Player::kInvincibleFlag));
  player_->Health().Set(100.0f);
  // Leaves 20, which a floor of 50 still in force would have prevented.
  player_->ModifyHealth(-80.0f);
  EXPECT_FLOAT_EQ(player_->GetHealth(), 20.0f) << "the floor went with the flag";
}

TEST_F(PlayerViewLimits, AStaticCameraTakesTheCameraOffThePlayerUntilItIsSwitchedOff) {
  CHudCamera camera;
  camera.Initialize(0);
  // Emptied first, so that this camera is the one the scene holds for the player.
  CScene::g_scene.Reset();
  CScene::g_scene.AddCamera(&camera);
  StartAt({0.0f, 0.0f, 0.0f});
  player_->AttachCamera(camera);
  ASSERT_EQ(camera.GetParent(), player_.get());
  player_->SetStaticCameraInUse(true, 3);
  EXPECT_NE(camera.GetParent(), player_.get());
  EXPECT_TRUE(player_->IsEnabled(Player::kStaticCameraFlag));
  EXPECT_EQ(player_->GetStaticCameraIndex(), 3);
  player_->SetStaticCameraInUse(true, 4);
  EXPECT_EQ(player_->GetStaticCameraIndex(), 4) << "a second camera only changes the id";
  // Full forward input for two frames, which would move a player whose controls were live.
  Frames(2, 1.0f);
  EXPECT_NEAR(player_->GetPosition().y, 0.0f, 1e-4f) << "the player does not walk meanwhile";
  player_->SetStaticCameraInUse(false, -1);
  EXPECT_EQ(camera.GetParent(), player_.get());
  EXPECT_FALSE(player_->IsEnabled(Player::kStaticCameraFlag));
  // Switching back restores the parent at once, but the eye position is compared after the
  // player's update has run again.
  Frames(2);
  EXPECT_NEAR(camera.GetTMLocalToWorld().GetPos().z - player_->GetPosition().z, Player::kStandingEyeHeight, 1e-4f)
      << "the view is the player's eye again";
  // The camera is a local of this test, so the scene has to let go of it before it is destroyed.
  CScene::g_scene.Reset();
}

// Sprint points move once a frame in the player's update (60 frames: 1.001 s).
TEST_F(PlayerViewLimits, SprintPointsDrainWhileSprintingAndRefillOtherwiseWithinZeroToHundred) {
  struct Case {
    float start;
    bool sprinting;
    bool cheat;
    float expected;
  };
  const float second = 60.0f / 59.94f;
  // Sprinting drains 35 points a second and resting refills 25. From 100, 1.001 s of sprinting
  // leaves about 64.96; from 10 it would go below zero and stops at 0; from 90 the refill would
  // pass 100 and stops there. With the cheat, sprinting leaves the points untouched.
  const Case cases[] = {
      {100.0f, true, false, 100.0f - 35.0f * second}, {10.0f, true, false, 0.0f},
      {50.0f, true, true, 50.0f},                     {50.0f, false, false, 50.0f + 25.0f * second},
      {90.0f, false, false, 100.0f},
  };
  for (const Case& c : cases) {
    StartAt({0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(player_->Movement().GetSprintRegenRate(), 25.0f) << "the respawn resets the rate";
    g_cheats.flags[SCheatFlags::kUnlimitedSprint] = c.cheat ? 1 : 0;
    player_->Movement().SetSprintPoints(c.start);
    if (c.sprinting) player_->Enable(Player::kSprintingFlag);
    Frames(60, c.sprinting ? 1.0f : 0.0f);
    EXPECT_NEAR(player_->Movement().GetSprintPoints(), c.expected, 1e-3f) << c.start << (c.sprinting ? " sprinting" : "");
    // The flag was set by hand, so it is cleared by hand before the next row.
    player_->Disable(Player::kSprintingFlag);
  }
}

TEST_F(PlayerViewLimits, TheSinglePlayersSprintRefillTakesTheMedalsBonus) {
  kestrel::game::g_services.playerTuning = [](kestrel::game::PlayerTuning* tuning) {
    tuning->sprintFactor = 1.5f;
    return true;
  };
  core_.profile.sprintBonusCount = 2;
  player_->ResetSprintRegenRate();
  // The doubling matches 1 + 2 * (1.5 - 1), two bonuses added together; multiplied, they would
  // give 1.5 * 1.5 = 2.25.
  EXPECT_FLOAT_EQ(player_->Movement().GetSprintRegenRate(), 25.0f * 2.0f);
  // The table is global, so the lambda must not stay in it. The bonus count is still 2 here, which
  // shows that without tuning the count alone changes nothing.
  kestrel::game::g_services.playerTuning = nullptr;
  player_->ResetSprintRegenRate();
  EXPECT_FLOAT_EQ(player_->Movement().GetSprintRegenRate(), 25.0f);
  core_.profile.sprintBonusCount = 0;
}

// A projectile of a fixed damage and attenuation.
class TestBullet : public CProjectileBullet {
 public:
  float GetDamage() const override { return damage; }
  float CalculateAttenuation(SceneNode*) override { return attenuation; }
  // Counts the calls instead of running the base behaviour, so a test can tell that the bullet
  // went on through the player.
  void Penetrate(const CCollision&) override { ++penetrated; }
  float damage = 0.0f;
  float attenuation = 0.0f;
  int penetrated = 0;
};

TEST_F(PlayerViewLimits, ABulletDamagesTheSinglePlayerLessItsAttenuationAndCountsAHit) {
  struct Case {
    const char* name;
    bool own;
    bool dying;
    float damage;
    float attenuation;
    float health;
    uint32_t hits;
    int penetrated;
  };
  // A hit costs damage less attenuation: 30 - 5 takes 100 to 75. Attenuation above the damage (30
  // - 40) does not heal, yet the hit is counted. The player's own bullet passes through uncounted,
  // and a dying player neither loses health nor adds a hit.
  const Case cases[] = {
      {"a hit", false, false, 30.0f, 5.0f, 75.0f, 1, 0},
      {"spent", false, false, 30.0f, 40.0f, 100.0f, 1, 0},
      {"his own", true, false, 30.0f, 0.0f, 100.0f, 0, 1},
      {"dying", false, true, 30.0f, 0.0f, 100.0f, 0, 0},
  };
  StartAt({0.0f, 0.0f, 0.0f});
  GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP();
  ASSERT_NE(stats, nullptr);
  for (const Case& c : cases) {
    player_->Health().Set(100.0f);
    player_->SetIsDying(c.dying);
    // The statistic adds up across the rows, so each row compares the difference.
    const uint32_t hitsBefore = stats->GetTotal(GAMEPLAY_STAT_HITS_TAKEN);
    TestBullet bullet;
    bullet.damage = c.damage;
    bullet.attenuation = c.attenuation;
    bullet.SetFiredBy(c.own ? player_.get() : nullptr);
    CCollision collision;
    collision.m_first = player_.get();
    player_->HandleBulletCollision(bullet, collision);
    EXPECT_FLOAT_EQ(player_->GetHealth(), c.health) << c.name;
    EXPECT_EQ(stats->GetTotal(GAMEPLAY_STAT_HITS_TAKEN) - hitsBefore, c.hits) << c.name;
    EXPECT_EQ(bullet.penetrated, c.penetrated) << c.name;
    player_->SetIsDying(false);
  }
}

TEST_F(PlayerViewLimits, AKillingBulletStartsTheDeathSequenceOnce) {
  StartAt({0.0f, 0.0f, 0.0f});
  // 50 damage against 20 health: the health stops at 0 rather than going to -30.
  player_->Health().Set(20.0f);
  TestBullet bullet;
  bullet.damage = 50.0f;
  CCollision collision;
  collision.m_first = player_.get();
  player_->HandleBulletCollision(bullet, collision);
  EXPECT_EQ(player_->GetHealth(), 0.0f);
  EXPECT_TRUE(player_->IsDying());
  EXPECT_EQ(player_->GetViewMode(), Player::kViewDeath);
  player_->HandleBulletCollision(bullet, collision);
  EXPECT_TRUE(player_->IsDying());
}

// Reports the events the test holds down.
class HeldEvents : public IHookInput {
 public:
  int32_t Execute(int32_t, uint8_t, uint16_t event, uint32_t, uint8_t) override {
    // The lookup goes by event id alone and ignores the other arguments; an event missing from the
    // map reads as 0, not held.
    auto held = values.find(event);
    return held != values.end() ? held->second : 0;
  }
  std::map<uint16_t, int32_t> values;
};

// A static camera takes the controllers' frame away, but in a multiplayer game the
// communication-intent menu still reads its switch.
TEST_F(PlayerViewLimits, UnderAStaticCameraOnlyAMultiplayerPlayerStillSwitchesTheIntentMenu) {
  // The menu is the one of the player's view: slot 0's camera.
  static CHudCamera camera;
  CScene::g_scene.Reset();
  camera.SetPlayerIndex(0);
  // The camera is static because the scene is not reset until TearDown, after the test's locals
  // are gone.
  ASSERT_TRUE(CScene::g_scene.AddCamera(&camera));
  for (const bool multiplayer : {false, true}) {
    // Both rounds use a PlayerMP, so the game's multiplayer flag is the one thing that differs
    // between them.
    player_.reset(new PlayerMP);
    player_->Init_Create(0);
    ASSERT_TRUE(player_->AddController(new CPlayerController(0)));
    StartAt({0.0f, 0.0f, 0.0f});
    HeldEvents events;
    events.values[CPlayerController::kEventIntentOpen] = 1;
    g_inputMgr.SetHook(&events);
    if (multiplayer) core_.mpGameFlags |= SCoreGameSettings::kMultiplayer;
    player_->SetStaticCameraInUse(true);
    // The menu's pause from the player's making runs out on the way.
    Frames(121);
    EXPECT_EQ(player_->IsEnabled(Player::kCommunicateIntentFlag), multiplayer);
    core_.mpGameFlags &= static_cast<uint8_t>(~SCoreGameSettings::kMultiplayer);
    // The hook points at this round's local, so it must be removed before the loop body ends.
    g_inputMgr.SetHook(nullptr);
  }
}

// A node's facing (the cosine to the player's front) and squared distance, from the
// player's position: what a weapon reads to judge whether the player sees its shot.
TEST_F(PlayerViewLimits, ANodesFacingAndSquaredDistanceFromThePlayer) {
  struct Case {
    CVector3 at;
    float facing;
    float distanceSquared;
  };
  // At (3, 3) the angle is 45 degrees: facing 0.7071, squared distance 9 + 9 = 18. A node at the
  // player's own position has no direction, and an infinitely distant one cannot be normalised;
  // both must give a facing of 0, not NaN.
  const Case cases[] = {
      {{0.0f, 3.0f, 0.0f}, 1.0f, 9.0f},   {{0.0f, -4.0f, 0.0f}, -1.0f, 16.0f},
      {{3.0f, 3.0f, 0.0f}, 0.70710677f, 18.0f}, {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
      {{0.0f, INFINITY, 0.0f}, 0.0f, INFINITY},
  };
  StartAt({0.0f, 0.0f, 0.0f});
  const CVector3 base = player_->GetPosition();
  for (const Case& c : cases) {
    SceneNode node;
    CMatrix place(true);
    place.SetPos(base + c.at);
    node.SetTMLocalToWorld(place);
    // Neither start value is a possible result, so an output left unwritten fails the comparison.
    float facing = 2.0f;
    float distanceSquared = -1.0f;
    player_->SceneNodeVisibility(node, facing, distanceSquared);
    EXPECT_NEAR(facing, c.facing, 1e-5f) << c.at.x << "," << c.at.y;
    // Infinity minus infinity is NaN, which EXPECT_NEAR would reject, so the infinite distance is
    // tested by itself.
    if (std::isinf(c.distanceSquared)) {
      EXPECT_TRUE(std::isinf(distanceSquared));
    } else {
      EXPECT_NEAR(distanceSquared, c.distanceSquared, 1e-3f);
    }
  }
}

TEST_F(PlayerViewLimits, SpeedIsUnitsPerSecondAndTheTopSpeedFollowsTheStance) {
  StartAt({0.0f, 0.0f, 0.0f});
  // False asks for the current stance's top speed, true for the highest among the stances, which
  // stays 4.0 while the player is prone.
  EXPECT_FLOAT_EQ(player_->Movement().GetMaxSpeed(false), 4.0f);
  EXPECT_FLOAT_EQ(player_->Movement().GetMaxSpeed(true), 4.0f);
  Settle(Player::kStanceProne);
  EXPECT_FLOAT_EQ(player_->Movement().GetMaxSpeed(false), 1.3f);
  EXPECT_FLOAT_EQ(player_->Movement().GetMaxSpeed(true), 4.0f) << "the fastest of the three";
  Settle(Player::kStanceCrouching);
  EXPECT_FLOAT_EQ(player_->Movement().GetMaxSpeed(false), 0.03f);
  Settle(Player::kStanceStanding);
  Frames(30, 1.0f);
  // The velocity is in units per frame: 4 units a second is about 0.0667 a frame, times 59.94
  // frames a second.
  EXPECT_NEAR(player_->Movement().GetSpeed(), player_->GetWorldLinearVelocity().Length() * 59.94f, 1e-4f);
  EXPECT_NEAR(player_->Movement().GetSpeed(), 4.0f, 0.1f) << "running at the tuning's speed";
}

}  // namespace player_view_limits_test
