// Mounting a mounted gun in the walking world: the player stands behind the gun,
// upright, with the gun's model (10000 rounds, sighted), pitches only from -15 to +17
// degrees and blends into the mounted-gun view by the stance he left; mounting is
// refused during a stance change, while holding a mounted gun's model and while
// mounted; the height offsets bound where he stands.

#include <gtest/gtest.h>

#include <cmath>

#include "player/Player/PlayerView.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CDestructorQueue.h"
#include "scene/WeaponClass.h"
#include "tests/player/PlayerWorld.h"

namespace {

using playertest::PlayerWorld;

constexpr uint32_t kGunDefinition = 0x600D;
constexpr float kDegrees = 3.14159265f / 180.0f;

class PlayerMountedGun : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    StartAt({0.0f, 0.0f, 0.0f});
    // A gun 3 ahead facing +y, its pivot 1 above the floor.
    gun_ = CMatrix(true);
    gun_.SetPos(CVector3(0.0f, 3.0f, 1.0f));
  }
  void Mount(float upper = 2.0f, float lower = -2.0f) { player_->AttachToMMG(kGunDefinition, gun_, upper, lower); }
  // Off the gun and back at the start, standing, then in the stance once its change
  // has run out.
  void Restart(int stance = Player::kStanceStanding) {
    player_->Reset(0, 0);
    player_->SetViewMode(Player::kViewFirstPerson);
    player_->SetTMLocalToWorld(CMatrix(true));
    Frames(10);
    if (stance != Player::kStanceStanding) {
      ASSERT_TRUE(player_->ChangeStance(stance, Player::kStanceNoTest));
    }
    Frames(40);
  }

  CMatrix gun_;
};

TEST_F(PlayerMountedGun, ThePlayerStandsBehindTheGunUprightWithItsModelAndPitchRange) {
  Restart(Player::kStanceCrouching);
  Mount();
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_EQ(player_->GetStance(), Player::kStanceStanding);
  const CVector3 at = player_->GetPosition();
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_NEAR(at.y, 3.0f - 0.75f, 1e-4f);
  EXPECT_NEAR(at.z, 0.0f, 0.02f) << "at the player's own height, within the offsets";
  const PlayerWeaponObject* model = player_->GetMMGModel();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetDefinitionCrc(), kGunDefinition);
  EXPECT_EQ(model->GetClip(), 10000);
  EXPECT_EQ(model->GetReserve(), 1);
  EXPECT_TRUE(model->GetIronSights());
  EXPECT_TRUE(player_->IsPitchLimitOn());
  EXPECT_NEAR(player_->GetPitchLimitLow(), -15.0f * kDegrees, 1e-6f);
  EXPECT_NEAR(player_->GetPitchLimitHigh(), 17.0f * kDegrees, 1e-6f);
  EXPECT_EQ(player_->GetPitch(), 0.0f);
  EXPECT_EQ(player_->GetYaw(), 0.0f);
  EXPECT_EQ(player_->GetMMGControllerX(), 0.0f);
  EXPECT_EQ(player_->GetMMGControllerZ(), 0.0f);
  EXPECT_EQ(player_->GetViewMode(), Player::kViewMountedGun);
  EXPECT_FLOAT_EQ(player_->View().GetBlendDuration(), 0.45f) << "from a crouch";
  EXPECT_EQ(player_->GetPreMountWeapon(), nullptr);
  // While mounted the player neither walks nor changes stance.
  const CVector3 before = player_->GetPosition();
  Frames(10, 1.0f);
  EXPECT_NEAR((player_->GetPosition() - before).Length(), 0.0f, 1e-3f);
  EXPECT_FALSE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceTest));
}

TEST_F(PlayerMountedGun, TheViewBlendsOntoTheGunByTheStanceLeft) {
  struct Case {
    int stance;
    float seconds;
  };
  for (const Case c : {Case{Player::kStanceStanding, 1.0f}, Case{Player::kStanceCrouching, 0.45f},
                       Case{Player::kStanceProne, 0.65f}}) {
    Restart(c.stance);
    Mount();
    ASSERT_TRUE(player_->IsEnabled(IAvatarContext::kMountedGunFlag)) << c.stance;
    EXPECT_FLOAT_EQ(player_->View().GetBlendDuration(), c.seconds) << c.stance;
  }
}

TEST_F(PlayerMountedGun, MountingIsRefusedDuringAStanceChangeWithAGunModelInHandAndWhenMounted) {
  ASSERT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  ASSERT_GT(player_->GetStanceChangeTimer(), 0.0f);
  Mount();
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kMountedGunFlag));
  Frames(40);
  auto* held = new PlayerWeaponObject(0x1234, WeaponClass::kMountedMachineGun, 20.0f);
  ASSERT_TRUE(player_->Inventory().AddModel(held));
  player_->Inventory().SetCurrent(held);
  EXPECT_FALSE(player_->CanAttachToMMG());
  player_->Inventory().SetCurrent(nullptr);
  EXPECT_TRUE(player_->CanAttachToMMG());
  Mount();
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_FALSE(player_->CanAttachToMMG());
}

TEST_F(PlayerMountedGun, TheHeightOffsetsBoundWhereThePlayerStands) {
  struct Case {
    float upper, lower;
    float z;  // where the player stands (the gun is at 1)
  };
  // Within the bounds he keeps his height (0); a gun far above lifts him to its lower
  // bound, far below lowers him to its upper bound; crossed bounds put him at the gun.
  for (const Case c : {Case{2.0f, -2.0f, 0.0f}, Case{2.0f, -0.5f, 0.51f}, Case{-1.5f, -3.0f, -0.51f},
                       Case{-1.5f, 1.5f, 1.0f}}) {
    Restart();
    Mount(c.upper, c.lower);
    EXPECT_NEAR(player_->GetMMGMatrix().GetPos().z, c.z, 0.02f) << c.upper << " " << c.lower;
  }
}

// A player holding only his rifle keeps it as the secondary while the gun is in hand
// (the switch does so); taking the rifle back in hand makes it the primary again and
// lets the gun's model go, with the frame's destructions.
TEST_F(PlayerMountedGun, TakingTheRifleBackLetsTheGunsModelGoAndMakesItThePrimary) {
  Restart();
  auto* rifle = new PlayerWeaponObject(0x1111, 0, 40.0f);
  ASSERT_TRUE(player_->Inventory().AddModel(rifle));
  player_->Inventory().SetPrimary(rifle);
  player_->Inventory().SetCurrent(rifle);
  Mount();
  PlayerWeaponObject* gun = player_->GetMMGModel();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(player_->GetPreMountWeapon(), rifle);
  player_->Inventory().SetSecondary(rifle);
  player_->Inventory().SetCurrent(gun);
  EXPECT_EQ(player_->Inventory().GetPrimary(), gun) << "the gun takes the slot of the model it replaced";
  EXPECT_EQ(player_->GetMMGModel(), gun);
  player_->Inventory().SetCurrent(rifle);
  EXPECT_EQ(player_->GetMMGModel(), nullptr);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon(), rifle);
  EXPECT_EQ(player_->Inventory().GetPrimary(), rifle);
  EXPECT_EQ(player_->Inventory().GetSecondary(), nullptr);
  EXPECT_TRUE(CDestructorQueue::IsQueued(gun));
  CDestructorQueue::Reset();
}

}  // namespace
