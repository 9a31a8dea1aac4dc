// The player bringing an upgrade's weapon into his hands for a weapon upgrade station
// (IUpgradingPlayer::BringWeaponForUpgrade): empty hands take it at once; a gun in hand
// that is not it is dropped with its rounds, emptied, and the same count goes to the
// given weapon; a gun he carries in a slot is switched to and nothing is dropped.
// Either way he is held in place and cannot turn until the upgrade is done.

#include <gtest/gtest.h>

#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/IAvatarContext.h"
#include "tests/player/PlayerWeaponLevel.h"

namespace player_upgrade_weapon_test {

// A rifle and a carbine, clips of 5 and 10.
constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\nfield FireInterval 1 i:10\n"
    "resource Carbine PlayerWeaponType\n"
    "field ClipSize 1 i:10\nfield AmmoCapacity 1 i:200\nfield FireInterval 1 i:10\n";

class PlayerUpgradeWeapon : public playertest::PlayerWeaponLevel {
 protected:
  void SetUp() override {
    PlayerWeaponLevel::SetUp();
    Load(kRecords);
  }
  PlayerWeaponObject* InHand(const char* record, int clip, int reserve) {
    PlayerWeaponObject* model = player_->Inventory().Add(Id(record), 0);
    if (model == nullptr) return nullptr;
    model->SetAmmo(clip, reserve);
    player_->Inventory().EquipInitial(*model);
    return model;
  }
  bool Held() const {
    return player_->IsEnabled(IAvatarContext::kLockedFlag) && player_->IsEnabled(IAvatarContext::kTurningLockedFlag);
  }
  static int Dropped() { return CDumpObjectContainer::GetSingleton().GetCount(); }
};

TEST_F(PlayerUpgradeWeapon, EmptyHandsTakeTheWeaponAtOnce) {
  ASSERT_EQ(player_->GetCurrentPlayerWeapon(), nullptr);
  EXPECT_TRUE(player_->BringWeaponForUpgrade(Id("Carbine")));
  EXPECT_EQ(player_->GetCurrentPlayerWeaponNameCrc(), Id("Carbine"));
  EXPECT_EQ(player_->Inventory().GetPrimary(), player_->GetCurrentPlayerWeapon());
  EXPECT_EQ(Dropped(), 0);
  EXPECT_TRUE(Held());
}

TEST_F(PlayerUpgradeWeapon, TheGunInHandIsDroppedWithItsRoundsWhichTheGivenWeaponGains) {
  PlayerWeaponObject* rifle = InHand("Rifle", 3, 12);
  ASSERT_NE(rifle, nullptr);
  player_->BringWeaponForUpgrade(Id("Carbine"));
  PlayerWeaponObject* carbine = player_->Inventory().GetByCRC(Id("Carbine"));
  ASSERT_NE(carbine, nullptr);
  ASSERT_EQ(Dropped(), 1);
  const DumpObject* item = CDumpObjectContainer::GetSingleton().GetFirstDumpObject();
  EXPECT_EQ(static_cast<uint32_t>(item->pickupInfo.itemId), Id("Rifle"));
  EXPECT_EQ(item->remainingAmmo, 15);
  EXPECT_EQ(rifle->GetClip() + rifle->GetReserve(), 0);
  // 100 rounds given with it, 15 added: a full clip and the rest in reserve.
  EXPECT_EQ(carbine->GetClip(), 10);
  EXPECT_EQ(carbine->GetClip() + carbine->GetReserve(), 115);
  EXPECT_TRUE(Held());
}

TEST_F(PlayerUpgradeWeapon, ACarriedGunIsSwitchedToAndNothingIsDropped) {
  PlayerWeaponObject* carbine = player_->Inventory().Add(Id("Carbine"), 0);
  ASSERT_NE(carbine, nullptr);
  carbine->SetAmmo(10, 20);
  player_->Inventory().SetSecondary(carbine);
  ASSERT_NE(InHand("Rifle", 5, 10), nullptr);
  player_->BringWeaponForUpgrade(Id("Carbine"));
  EXPECT_EQ(Dropped(), 0);
  EXPECT_EQ(carbine->GetClip() + carbine->GetReserve(), 30);
  EXPECT_TRUE(Held());
}

}  // namespace player_upgrade_weapon_test
