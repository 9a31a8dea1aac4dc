// Script event 67 of a first-person weapon model: in a multiplayer game, while the
// clip holds rounds, one round (from the clip, or from the reserve of a weapon without
// a clip) becomes an item dropped 2 above the owner at twice his scale, worth 20 of
// pickup kind 1, the weapon waits its refire time, and the script hears event 5 while
// rounds are left in reserve. In single player, or with an empty clip, nothing happens;
// the event reaches the script in every case.

#include <gtest/gtest.h>

#include <vector>

#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/SCoreGameSettings.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/player/PlayerWeaponLevel.h"

namespace player_weapon_drop_test {

// The model's script object's state machine, logging what it hears.
class ScriptLog : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  int Count(uint32_t event) const {
    int count = 0;
    for (uint32_t each : heard) count += each == event ? 1 : 0;
    return count;
  }
  std::vector<uint32_t> heard;
};

// A rifle with a clip of 5 and a refire time of 10 frames; a kit of canteens without a
// clip; the dropped item's static-object type.
constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\nfield FireInterval 1 i:10\n"
    "resource Canteens PlayerWeaponType\n"
    "field ClipSize 1 i:0\nfield AmmoCapacity 1 i:4\nfield FireInterval 1 i:30\n"
    "resource @0x071D3027 StaticObjectType\n";

class PlayerWeaponDrop : public playertest::PlayerWeaponLevel {
 protected:
  void SetUp() override {
    PlayerWeaponLevel::SetUp();
    Load(kRecords);
    script_.AddStateMachine(&log_);
  }
  void TearDown() override {
    script_.RemoveStateMachine(&log_);
    core_.mpGameFlags = 0;
    PlayerWeaponLevel::TearDown();
  }
  PlayerWeaponObject* Give(const char* record, int clip, int reserve) {
    PlayerWeaponObject* model = player_->Inventory().Add(Id(record), 0);
    if (model == nullptr) return nullptr;
    model->SetAmmo(clip, reserve);
    model->SetScriptObject(&script_);
    return model;
  }

  TriggerObject trigger_;
  BSObject script_{&trigger_, 0x6767};
  ScriptLog log_;
};

TEST_F(PlayerWeaponDrop, EventSixtySevenDropsARoundAsAnItemInAMultiplayerGameOnly) {
  struct Case {
    const char* name;
    bool multiplayer;
    const char* record;
    int clip, reserve;
    int clipAfter, reserveAfter;
    bool dropped;
    int heardReserveLeft;  // event 5
  };
  for (const Case& c : {
           Case{"single player", false, "Rifle", 3, 10, 3, 10, false, 0},
           Case{"empty clip", true, "Rifle", 0, 10, 0, 10, false, 0},
           Case{"from the clip, reserve left", true, "Rifle", 3, 10, 2, 10, true, 1},
           Case{"the last round, no reserve", true, "Rifle", 1, 0, 0, 0, true, 0},
           Case{"no clip: from the reserve", true, "Canteens", 1, 4, 1, 3, true, 1},
           Case{"no clip: the reserve's last", true, "Canteens", 1, 1, 1, 0, true, 0},
       }) {
    core_.mpGameFlags = c.multiplayer ? SCoreGameSettings::kMultiplayer : 0;
    PlayerWeaponObject* model = Give(c.record, c.clip, c.reserve);
    ASSERT_NE(model, nullptr) << c.name;
    ASSERT_NE(model->GetWeapon(), nullptr) << c.name;
    model->GetWeapon()->SetFireTimer(0.0f);
    log_.heard.clear();
    const int items = CDumpObjectContainer::GetSingleton().GetCount();
    model->TriggerScriptEvent(PlayerWeaponObject::kEventDropItem, nullptr);
    EXPECT_EQ(model->GetClip(), c.clipAfter) << c.name;
    EXPECT_EQ(model->GetReserve(), c.reserveAfter) << c.name;
    EXPECT_EQ(CDumpObjectContainer::GetSingleton().GetCount(), items + (c.dropped ? 1 : 0)) << c.name;
    const float refire = static_cast<float>(model->GetWeapon()->GetProperties().fireInterval);
    EXPECT_EQ(model->GetWeapon()->GetFireTimer(), c.dropped ? refire : 0.0f) << c.name;
    EXPECT_EQ(log_.Count(5), c.heardReserveLeft) << c.name;
    EXPECT_EQ(log_.Count(PlayerWeaponObject::kEventDropItem), 1) << c.name;
    // Event 5 reaches the script before event 67 does.
    if (c.heardReserveLeft > 0) {
      EXPECT_EQ(log_.heard.front(), 5u) << c.name;
    }
    player_->Inventory().DestroyAll();
  }
}

// The item lies 2 above the player along his up axis, at twice his scale; it gives 20
// of pickup kind 1, is not kept from fading when room is needed, and has a pickup
// phantom.
TEST_F(PlayerWeaponDrop, TheDroppedItemLiesAboveTheOwnerAtTwiceHisScale) {
  core_.mpGameFlags = SCoreGameSettings::kMultiplayer;
  CMatrix place(true);
  place.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), 0.5f);
  place.SetPos(CVector3(3.0f, -2.0f, 0.0f));
  player_->SetTMLocalToWorld(place);
  PlayerWeaponObject* model = Give("Rifle", 5, 20);
  ASSERT_NE(model, nullptr);
  model->TriggerScriptEvent(PlayerWeaponObject::kEventDropItem, nullptr);
  const DumpObject* item = CDumpObjectContainer::GetSingleton().GetFirstDumpObject();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->staticObject, nullptr);
  EXPECT_EQ(item->type, PlayerWeaponObject::kDroppedItemType);
  EXPECT_EQ(item->pickupInfo.amount, 20);
  EXPECT_EQ(item->pickupInfo.kind, 1);
  EXPECT_FALSE(item->keep);
  EXPECT_EQ(item->owner, nullptr);
  EXPECT_NE(item->staticObject->GetPhantomInstance(), nullptr);
  const CMatrix& owner = player_->GetTMLocalToWorld();
  const CMatrix& dropped = item->staticObject->GetTMLocalToWorld();
  const CVector3 position = owner.GetPos() + owner.GetUp() * 2.0f;
  EXPECT_NEAR((dropped.GetPos() - position).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR((dropped.GetRight() - owner.GetRight() * 2.0f).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR((dropped.GetFront() - owner.GetFront() * 2.0f).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR((dropped.GetUp() - owner.GetUp() * 2.0f).Length(), 0.0f, 1e-5f);
}

}  // namespace player_weapon_drop_test
