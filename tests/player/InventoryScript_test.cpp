// The inventory and tool scripts on the player's items: a fire press with the medical
// kit in hand heals the hurt player by the kit's amount, at most to his maximum, and
// uses one kit (one a press, however long fire is held); at full health with nobody in reach, or with no kit left, nothing
// changes. Another inventory item ignores fire, and a tool only takes its model.

#include <gtest/gtest.h>

#include <string>

#include "objects/CWeapon.h"
#include "player/scripts/InventoryScript.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/ToolsScript.h"
#include "tests/player/PlayerWeaponLevel.h"

namespace inventory_script_test {

// The kit (its name id), a second inventory item and a tool.
const char* const kRecords =
    "resource @0x6D3C2D50 PlayerWeaponType\n"
    "field AmmoCapacity 1 i:5\n"
    "field WeaponClass 2 crc:@0xB85C561C\n"
    "field HealAmount 1 i:25\n"
    "resource Flask PlayerWeaponType\n"
    "field AmmoCapacity 1 i:5\n"
    "field WeaponClass 2 crc:@0xB85C561C\n"
    "field HealAmount 1 i:25\n"
    "resource Wrench PlayerWeaponType\n"
    "field AmmoCapacity 1 i:1\n"
    "field WeaponClass 2 crc:@0x00E011F6\n";

class InventoryScriptTest : public playertest::PlayerWeaponLevel {
 protected:
  void SetUp() override {
    PlayerWeaponLevel::SetUp();
    Load(kRecords);
  }
  // The item with `count` uses, in the player's hand.
  PlayerWeaponObject* Hold(uint32_t id, int count) {
    PlayerWeaponObject* model = player_->Inventory().Add(id, count);
    if (model != nullptr) player_->Inventory().EquipInitial(*model);
    return model;
  }
  static int Kits(const PlayerWeaponObject& model) { return model.GetWeapon()->GetReserve(); }
};

TEST_F(InventoryScriptTest, AKitHealsTheHurtPlayerUpToHisMaximumAndIsUsedUp) {
  struct Case {
    float health;
    int kits;
    float healthAfter;
    int kitsAfter;
  };
  const Case cases[] = {
      {90.0f, 3, 100.0f, 2},   // 90 of 100 plus 25
      {50.0f, 3, 75.0f, 2},    //
      {100.0f, 3, 100.0f, 3},  // full health, nobody in reach: nothing is used
      {90.0f, 0, 90.0f, 0},    // no kit left
  };
  for (const Case& c : cases) {
    PlayerWeaponObject* kit = Hold(PlayerWeaponObject::kMedkitDefinition, c.kits);
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(InventoryScript::Of(kit->GetScriptObject()), nullptr);
    ASSERT_EQ(player_->GetHealthMax(), 100.0f);
    player_->Health().Set(c.health);
    // Fire held three frames, then let go: one press, one kit.
    for (int frame = 0; frame < 3; ++frame) kit->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventFire), nullptr);
    kit->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventStopFire), nullptr);
    EXPECT_FLOAT_EQ(player_->GetHealth(), c.healthAfter) << c.health << " " << c.kits;
    EXPECT_EQ(Kits(*kit), c.kitsAfter) << c.health << " " << c.kits;
    EXPECT_TRUE(kit->HasStateFlag(PlayerWeaponObject::kReadyFlag)) << "the release makes the item ready again";
    player_->Inventory().DestroyAll();
  }
}

TEST_F(InventoryScriptTest, AnotherItemIgnoresFireAndAToolOnlyHoldsItsModel) {
  PlayerWeaponObject* flask = Hold(kestrel::tools::LevelStreamId("Flask"), 3);
  ASSERT_NE(flask, nullptr);
  player_->Health().Set(50.0f);
  flask->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventFire), nullptr);
  EXPECT_FLOAT_EQ(player_->GetHealth(), 50.0f);
  EXPECT_EQ(Kits(*flask), 3);
  PlayerWeaponObject* wrench = player_->Inventory().Add(kestrel::tools::LevelStreamId("Wrench"), 1);
  ASSERT_NE(wrench, nullptr);
  EXPECT_NE(ToolsScript::Of(wrench->GetScriptObject()), nullptr);
  EXPECT_TRUE(wrench->HasStateFlag(PlayerWeaponObject::kReadyFlag));
}

}  // namespace inventory_script_test
