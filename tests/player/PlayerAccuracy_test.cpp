// The spread of the player's weapon, run by the player's post-update: the values it
// settles at for each stance and sights, the scope's minimum at once, the cost of a
// jump, of the frame's hit and of an explosion's push, on models made from
// "PlayerWeaponType" records with their in-world weapons.

#include <gtest/gtest.h>

#include <cmath>

#include "core/ResourceManager.h"
#include "objects/CWeaponFactory.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"

namespace player_accuracy_test {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;
using playertest::PlayerWorld;

// Spread from 0.01 to 0.05 radians (a range of 0.04), 0.02 more a shot; the default
// shares (crouched 0.2, standing 0.4, iron sights -0.4).
constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ZoomFieldOfView 1 f:40\n"
    "field ClipSize 1 i:8\nfield AmmoCapacity 1 i:48\n"
    "field MinimumSpread 1 f:0.01\nfield NpcSpread 1 f:0.05\nfield SpreadPerShot 1 f:0.02\n"
    "resource Scope PlayerWeaponType\n"
    "field ZoomKind 1 i:3\nfield SniperScope 1 i:1\nfield MaximumZoomView 1 f:30\n"
    "field ClipSize 1 i:5\nfield AmmoCapacity 1 i:20\n"
    "field MinimumSpread 1 f:0.002\nfield NpcSpread 1 f:0.08\n";

constexpr float kLow = 0.01f;
constexpr float kRange = 0.04f;
constexpr float kTicksPerSecond = 59.94f;

class PlayerAccuracy : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
    player_->Health().Set(100.0f);
    rifle_ = player_->Inventory().Add(LevelStreamId("Rifle"), 48);
    scope_ = player_->Inventory().Add(LevelStreamId("Scope"), 20);
    ASSERT_NE(rifle_, nullptr);
    ASSERT_NE(rifle_->GetWeapon(), nullptr);
    player_->Inventory().SetCurrent(rifle_);
    player_->Inventory().SetPrimary(rifle_);
  }
  void TearDown() override {
    player_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    PlayerWorld::TearDown();
  }
  // Still frames of play, enough for the spread to settle.
  void Settle() { Frames(300); }

  PlayerWeaponObject* rifle_ = nullptr;
  PlayerWeaponObject* scope_ = nullptr;
};

TEST_F(PlayerAccuracy, TheSpreadSettlesByTheStanceAndTheSights) {
  struct Case {
    int stance;
    bool aiming;
    float spread;
  };
  // Standing adds 0.4 of the range, crouched 0.2, prone nothing; iron sights take 0.4
  // away again (never below the weapon's minimum).
  for (const Case c : {Case{Player::kStanceStanding, false, kLow + 0.4f * kRange},
                       Case{Player::kStanceCrouching, false, kLow + 0.2f * kRange},
                       Case{Player::kStanceProne, false, kLow}, Case{Player::kStanceStanding, true, kLow},
                       Case{Player::kStanceCrouching, true, kLow}}) {
    ASSERT_TRUE(player_->ChangeStance(c.stance, Player::kStanceNoTest));
    c.aiming ? player_->Enable(IAvatarContext::kAimingFlag) : player_->Disable(IAvatarContext::kAimingFlag);
    Settle();
    EXPECT_NEAR(player_->GetAccuracy(), c.spread, 1e-5f) << c.stance << " " << c.aiming;
  }
}

TEST_F(PlayerAccuracy, AimingThroughAScopeGivesItsMinimumAtOnce) {
  Settle();
  player_->Inventory().SetCurrent(scope_);
  player_->Enable(IAvatarContext::kAimingFlag);
  player_->Enable(Player::kAirborneFlag);
  player_->Aiming().UpdateSpread(2.0f);
  EXPECT_FLOAT_EQ(player_->GetAccuracy(), 0.002f);
}

TEST_F(PlayerAccuracy, AJumpRaisesTheTargetByPointEightOfTheRangeUpToTheMaximum) {
  Settle();
  const float before = player_->GetAccuracy();
  // One frame of two ticks eases a sixth of the way (8 a second) towards the target.
  player_->Enable(Player::kAirborneFlag);
  player_->Aiming().UpdateSpread(2.0f);
  const float target = kLow + 0.4f * kRange + 0.8f * kRange;
  EXPECT_NEAR(player_->GetAccuracy(), before + 8.0f * (target - before) * 2.0f / kTicksPerSecond, 1e-6f);
  for (int frame = 0; frame < 300; ++frame) player_->Aiming().UpdateSpread(2.0f);
  EXPECT_FLOAT_EQ(player_->GetAccuracy(), 0.05f) << "clamped to the weapon's maximum";
  player_->Disable(Player::kAirborneFlag);
}

TEST_F(PlayerAccuracy, AHitAddsTheSpreadPerShotForItsFrameOnly) {
  Settle();
  const float settled = player_->GetAccuracy();
  DamageEvent hit;
  hit.InitializeAsExplosionDamage(nullptr, player_.get(), 10.0f, CVector3(0.0f, 5.0f, 0.0f));
  player_->PlayDamage(hit);
  player_->Aiming().UpdateSpread(1.0f);
  const float step = 8.0f * (kRange * 0.02f) / kTicksPerSecond;
  EXPECT_NEAR(player_->GetAccuracy() - settled, step, 1e-7f);
  const float afterHit = player_->GetAccuracy();
  player_->Aiming().UpdateSpread(1.0f);
  EXPECT_LT(player_->GetAccuracy(), afterHit) << "the hit counted once";
}

// An explosion's push of force 1: for 0.2 seconds the target is 0.8 of the range
// higher; afterwards, until 2 seconds have passed, the spread comes back at a third of
// the normal rate.
TEST_F(PlayerAccuracy, AnExplosionRaisesTheSpreadThenSlowsItsRecovery) {
  Settle();
  const float settled = player_->GetAccuracy();
  player_->ExplosionForce(1.0f);
  for (int frame = 0; frame < 12; ++frame) player_->Aiming().UpdateSpread(1.0f);
  const float raised = player_->GetAccuracy();
  EXPECT_GT(raised, settled + 0.5f * 0.8f * kRange);
  EXPECT_LE(player_->Aiming().GetShortPushTime(), 0.0f);
  player_->Aiming().UpdateSpread(1.0f);
  const float rate = (raised - player_->GetAccuracy()) / (raised - settled) * kTicksPerSecond;
  EXPECT_NEAR(rate, 8.0f / 3.0f, 1e-3f);
  for (int frame = 0; frame < 120; ++frame) player_->Aiming().UpdateSpread(1.0f);
  EXPECT_LE(player_->Aiming().GetLongPushTime(), 0.0f);
  const float before = player_->GetAccuracy();
  player_->Aiming().UpdateSpread(1.0f);
  EXPECT_NEAR((before - player_->GetAccuracy()) / (before - settled) * kTicksPerSecond, 8.0f, 1e-2f);
}

TEST_F(PlayerAccuracy, WithoutAWeaponInHandTheSpreadIsLeftAsItIs) {
  Settle();
  const float settled = player_->GetAccuracy();
  player_->Inventory().SetCurrent(nullptr);
  player_->Enable(Player::kAirborneFlag);
  Frames(10);
  EXPECT_EQ(player_->GetAccuracy(), settled);
}

}  // namespace player_accuracy_test
