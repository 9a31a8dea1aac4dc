// The player's weapon inventory and its switch requests: the switch table, requested
// and forced weapons, the grenade switch, temporary models, the weapon reset (which
// leaves no slot pointing at a destroyed model) and the starting weapons a player
// start gives.

#include <gtest/gtest.h>

#include <vector>

#include "game/CheckpointMgr.h"
#include "player/PlayerState.h"
#include "scene/CDestructorQueue.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "tests/player/PlayerWorld.h"

namespace player_inventory_test {

using playertest::PlayerWorld;

// A player whose script events are recorded instead of reaching its state machine.
class RecordingPlayer : public PlayerSP {
 public:
  void TriggerScriptEvent(int event, void* data) override { events.push_back({event, data}); }
  struct Event {
    int id;
    void* data;
  };
  std::vector<Event> events;
};

class PlayerInventory : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    player_.reset(recorder_ = new RecordingPlayer);
    recorder_->Init_Create(0);
    StartAt({0.0f, 0.0f, 0.0f});
    recorder_->SetHealth(100.0f);
    primary_ = Give(0x1001);
    secondary_ = Give(0x1002);
    grenade_ = Give(0x1003);
    map_ = Give(0x1004);
    recorder_->SetCurrentPlayerWeapon(primary_);
    recorder_->SetPrimaryPlayerWeapon(primary_);
    recorder_->SetSecondaryPlayerWeapon(secondary_);
    recorder_->SetGrenadePlayerWeapon(grenade_);
    recorder_->SetMapPlayerWeapon(map_);
    grenade_->SetAmmo(1, 3);
    recorder_->events.clear();
  }
  PlayerWeaponObject* Give(uint32_t crc) { return recorder_->AddWeapon(crc, 0); }
  // The model the last switch request named; null when none was sent.
  PlayerWeaponObject* Requested() {
    for (auto event = recorder_->events.rbegin(); event != recorder_->events.rend(); ++event) {
      if (event->id == static_cast<int>(PlayerState::kEventSwitchWeapon) ||
          event->id == static_cast<int>(PlayerState::kEventSwitchWeaponFromCheckpoint)) {
        return static_cast<PlayerWeaponObject*>(event->data);
      }
    }
    return nullptr;
  }

  RecordingPlayer* recorder_ = nullptr;

 public:
  // The switch table names the models by member.
  PlayerWeaponObject* primary_ = nullptr;
  PlayerWeaponObject* secondary_ = nullptr;
  PlayerWeaponObject* grenade_ = nullptr;
  PlayerWeaponObject* map_ = nullptr;
};

TEST_F(PlayerInventory, TheSwitchTableChoosesTheNextWeaponAndTheReturnSlot) {
  struct Case {
    const char* name;
    PlayerWeaponObject* PlayerInventory::*current;
    int grenadeClip;
    bool secondaryHeld;
    PlayerWeaponObject* PlayerInventory::*expected;  // null member: no request
    PlayerWeaponObject* PlayerInventory::*returnAfter;
  };
  using F = PlayerInventory;
  const Case cases[] = {
      {"primary to secondary", &F::primary_, 1, true, &F::secondary_, &F::secondary_},
      {"primary alone", &F::primary_, 1, false, nullptr, &F::map_},
      {"secondary to the grenade in the cycle", &F::secondary_, 1, true, &F::grenade_, &F::map_},
      {"secondary to primary without grenades", &F::secondary_, 0, true, &F::primary_, &F::primary_},
      {"the grenade in the cycle to primary", &F::grenade_, 1, true, &F::primary_, &F::map_},
      {"the empty grenade to the return slot", &F::grenade_, 0, true, &F::map_, &F::map_},
      {"the map to the return slot", &F::map_, 1, true, &F::map_, &F::map_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_->events.clear();
    // The map stands in as the return slot's earlier value.
    recorder_->SetReturnPlayerWeapon(map_);
    recorder_->SetSecondaryPlayerWeapon(c.secondaryHeld ? secondary_ : nullptr);
    grenade_->SetAmmo(c.grenadeClip, 0);
    recorder_->SetCurrentPlayerWeapon(this->*c.current);
    recorder_->SwitchWeapon();
    EXPECT_EQ(Requested(), c.expected != nullptr ? this->*c.expected : nullptr);
    EXPECT_EQ(recorder_->GetReturnPlayerWeapon(), this->*c.returnAfter);
  }
}

TEST_F(PlayerInventory, RepeatedSwitchesCycleThePrimarySecondaryAndGrenade) {
  std::vector<PlayerWeaponObject*> held;
  for (int i = 0; i < 4; ++i) {
    recorder_->SwitchWeapon();
    PlayerWeaponObject* next = Requested();
    ASSERT_NE(next, nullptr);
    held.push_back(next);
    recorder_->SetCurrentPlayerWeapon(next);  // the state machine's hand-over
  }
  EXPECT_EQ(held, (std::vector<PlayerWeaponObject*>{secondary_, grenade_, primary_, secondary_}));
  // The last grenade thrown takes the grenade out of the cycle.
  grenade_->SetAmmo(0, 0);
  recorder_->SwitchWeapon();
  EXPECT_EQ(Requested(), primary_);
}

TEST_F(PlayerInventory, SwitchesAreRefusedUnarmedDeadSprintingOrOnAMountedGun) {
  for (uint32_t flag : {Player::kSprintingFlag, static_cast<uint32_t>(IAvatarContext::kMountedGunFlag)}) {
    recorder_->Enable(flag);
    recorder_->SwitchWeapon();
    recorder_->Disable(flag);
  }
  recorder_->SetHealth(0.0f);
  recorder_->SwitchWeapon();
  recorder_->SetHealth(100.0f);
  recorder_->SetCurrentPlayerWeapon(nullptr);
  recorder_->SwitchWeapon();
  EXPECT_EQ(Requested(), nullptr);
}

TEST_F(PlayerInventory, ARequestedWeaponIsNextAndDuringARestoreTheSwitchIsImmediate) {
  recorder_->SetRequestedWeapon(0x1004);
  recorder_->SwitchWeapon();
  EXPECT_EQ(Requested(), map_);
  EXPECT_EQ(recorder_->GetReturnPlayerWeapon(), map_);
  EXPECT_EQ(recorder_->GetRequestedWeapon(), 0u);
  CheckpointMgr::InitClass();
  CheckpointMgr::GetSingleton()->SetRestoringCheckpoint(true);
  recorder_->SwitchWeapon();
  CheckpointMgr::GetSingleton()->SetRestoringCheckpoint(false);
  CheckpointMgr::DestroyForTests();
  ASSERT_FALSE(recorder_->events.empty());
  EXPECT_EQ(recorder_->events.back().id, static_cast<int>(PlayerState::kEventSwitchWeaponFromCheckpoint));
}

TEST_F(PlayerInventory, TheGrenadeSwitchFromTheMapKeepsTheGunToReturnTo) {
  recorder_->SetReturnPlayerWeapon(primary_);
  recorder_->SetCurrentPlayerWeapon(map_);
  recorder_->SwitchGrenade(0);
  EXPECT_EQ(Requested(), grenade_);
  EXPECT_EQ(recorder_->GetReturnPlayerWeapon(), primary_);
  // Back from the grenade to the gun.
  recorder_->SetCurrentPlayerWeapon(grenade_);
  recorder_->SwitchGrenade(0);
  EXPECT_EQ(Requested(), primary_);
}

TEST_F(PlayerInventory, AForcedEquipWhileHoldingTheGrenadeReplacesAGunForTheNextSwitch) {
  recorder_->SetReturnPlayerWeapon(primary_);
  recorder_->SetCurrentPlayerWeapon(grenade_);
  recorder_->events.clear();
  recorder_->ForceEquipWeapon(0x2001, 10, nullptr);
  PlayerWeaponObject* gained = recorder_->GetPlayerWeaponByCRC(0x2001);
  ASSERT_NE(gained, nullptr);
  EXPECT_EQ(Requested(), nullptr) << "the grenade stays in hand";
  EXPECT_EQ(recorder_->GetPrimaryPlayerWeapon(), gained);
  EXPECT_EQ(recorder_->GetReturnPlayerWeapon(), gained);
  grenade_->SetAmmo(0, 0);
  recorder_->SwitchWeapon();
  EXPECT_EQ(Requested(), gained);
}

TEST_F(PlayerInventory, AForcedEquipWithAGunInHandAsksForTheNewWeapon) {
  CMatrix dropAt(true);
  recorder_->ForceEquipWeapon(0x2002, 10, &dropAt);
  EXPECT_TRUE(recorder_->IsForcedEquip());
  EXPECT_EQ(Requested(), recorder_->GetPlayerWeaponByCRC(0x2002));
  recorder_->SetCurrentPlayerWeapon(Requested());
  EXPECT_FALSE(recorder_->IsForcedEquip());
  // A new model in no slot takes the slot of the gun it replaced.
  EXPECT_EQ(recorder_->GetPrimaryPlayerWeapon(), recorder_->GetPlayerWeaponByCRC(0x2002));
}

// Either way a forced weapon is equipped, the weapon-expert trigger hears of it.
TEST_F(PlayerInventory, AForcedEquipIsReportedToTheWeaponExpertTrigger) {
  struct Case {
    const char* name;
    PlayerWeaponObject* PlayerInventory::*inHand;
  };
  for (const Case& c : {Case{"grenade in hand", &PlayerInventory::grenade_},
                        Case{"gun in hand", &PlayerInventory::primary_}}) {
    WeaponExpertTrigger::RemoveAllWeapons();
    WeaponExpertTrigger::AddWeapon(0x2003);
    WeaponExpertTrigger::AddWeapon(0x2004);
    auto* expert = new WeaponExpertTrigger(nullptr);
    expert->SetState(&WeaponExpertTrigger::s_state_ActiveState);
    recorder_->SetReturnPlayerWeapon(primary_);
    recorder_->SetCurrentPlayerWeapon(this->*c.inHand);
    recorder_->ForceEquipWeapon(0x2003, 10, nullptr);
    EXPECT_TRUE(WeaponExpertTrigger::sm_weaponInfo[0].pickedUp) << c.name;
    EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[1].pickedUp) << c.name;
    delete expert;
  }
  WeaponExpertTrigger::RemoveAllWeapons();
}

TEST_F(PlayerInventory, ATemporaryModelIsDestroyedWhenThePlayerSwitchesAway) {
  PlayerWeaponObject* upgrade = Give(0x3001);
  recorder_->SetCurrentPlayerWeapon(upgrade);
  recorder_->SetTemporaryWeapon(true);
  const int count = recorder_->GetNumWeapons();
  recorder_->SetCurrentPlayerWeapon(primary_);
  EXPECT_FALSE(recorder_->IsTemporaryWeapon());
  EXPECT_EQ(recorder_->GetNumWeapons(), count - 1);
  EXPECT_EQ(recorder_->GetWeaponIndexByCRC(0x3001), -1);
  EXPECT_EQ(recorder_->GetCurrentPlayerWeapon(), primary_);
  // It goes with the frame's destructions: its own script may be running the switch.
  EXPECT_TRUE(CDestructorQueue::IsQueued(upgrade));
  CDestructorQueue::Reset();
}

TEST_F(PlayerInventory, TheWeaponResetLeavesNoSlotPointingAtADestroyedModel) {
  recorder_->SetReturnPlayerWeapon(secondary_);
  recorder_->ResetWeapons();
  EXPECT_EQ(recorder_->GetNumWeapons(), 0);
  EXPECT_EQ(recorder_->GetReturnPlayerWeapon(), nullptr);
  EXPECT_EQ(recorder_->GetMapPlayerWeapon(), nullptr);
  EXPECT_EQ(recorder_->GetCurrentPlayerWeapon(), nullptr);
  EXPECT_EQ(recorder_->GetPrimaryPlayerWeapon(), nullptr);
  EXPECT_EQ(recorder_->GetGrenadePlayerWeapon(), nullptr);
  ASSERT_FALSE(recorder_->events.empty());
  EXPECT_EQ(recorder_->events.back().id, static_cast<int>(PlayerState::kEventInitialize));
}

TEST_F(PlayerInventory, TheInventoryHoldsEachWeaponTypeOnce) {
  EXPECT_EQ(Give(0x1001), primary_);
  EXPECT_EQ(recorder_->GetWeaponIndex(primary_), 0);
  EXPECT_EQ(recorder_->GetWeaponByIndex(recorder_->GetNumWeapons()), nullptr);
  EXPECT_EQ(recorder_->AddWeapon(0, 5), nullptr);
  // Models without weapons keep their own ammunition.
  EXPECT_EQ(recorder_->GetCurrentWeapon(), nullptr);
}

}  // namespace player_inventory_test
