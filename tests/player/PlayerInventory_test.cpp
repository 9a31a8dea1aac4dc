// The player's weapon inventory and its switch requests: the switch table, requested
// and forced weapons, the grenade switch, temporary models, the weapon reset (which
// leaves no slot pointing at a destroyed model) and the starting weapons a player
// start gives.

#include <gtest/gtest.h>

#include <vector>

#include "game/CheckpointMgr.h"
#include "player/state/PlayerState.h"
#include "scene/CDestructorQueue.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "tests/player/PlayerWorld.h"

namespace player_inventory_test {

using playertest::PlayerWorld;

// A player whose script events are recorded instead of reaching its state machine.
class RecordingPlayer : public PlayerSP {
 public:
  // The base class is not called, so a request never leads to a change of weapon here; tests that
  // need the new weapon in hand call SetCurrent themselves.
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
    // Replaces the player the base fixture made, so Init_Create and the start have to be done for
    // the new one. player_ owns it; recorder_ is the same object under its own type, for the
    // recorded events.
    player_.reset(recorder_ = new RecordingPlayer);
    recorder_->Init_Create(0);
    StartAt({0.0f, 0.0f, 0.0f});
    recorder_->Health().Set(100.0f);
    primary_ = Give(0x1001);
    secondary_ = Give(0x1002);
    grenade_ = Give(0x1003);
    map_ = Give(0x1004);
    recorder_->Inventory().SetCurrent(primary_);
    recorder_->Inventory().SetPrimary(primary_);
    recorder_->Inventory().SetSecondary(secondary_);
    recorder_->Inventory().SetGrenade(grenade_);
    recorder_->Inventory().SetMap(map_);
    // One in the clip and three in reserve: with a grenade in the clip the grenade takes part in
    // the switch cycle.
    grenade_->SetAmmo(1, 3);
    // Comes last, so that events sent while the player was set up are not taken for a test's own
    // request.
    recorder_->events.clear();
  }
  // Adding a type that is already held returns the model made before, not a second one.
  PlayerWeaponObject* Give(uint32_t crc) { return recorder_->Inventory().Add(crc, 0); }
  // The model the last switch request named; null when none was sent.
  PlayerWeaponObject* Requested() {
    // Searched from the back, because other events may follow the request, and both kinds of
    // switch count.
    for (auto event = recorder_->events.rbegin(); event != recorder_->events.rend(); ++event) {
      if (event->id == static_cast<int>(PlayerEvents::kEventSwitchWeapon) ||
          event->id == static_cast<int>(PlayerEvents::kEventSwitchWeaponFromCheckpoint)) {
        return static_cast<PlayerWeaponObject*>(event->data);
      }
    }
    return nullptr;
  }

  RecordingPlayer* recorder_ = nullptr;

 public:
  // The switch table names the models by member.
  PlayerWeaponObject* primary_ = nullptr;
  // These members are public because a test class derived from the fixture may not form
  // &PlayerInventory::secondary_ from a protected member.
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
    // The slot holds the map before each case, so map_ here means that the switch left it alone.
    PlayerWeaponObject* PlayerInventory::*returnAfter;
  };
  using F = PlayerInventory;
  // Going from one gun to the other also writes the gun chosen to the return slot. Going to the
  // grenade, or from a loaded grenade to the primary, leaves the slot as it was. An empty grenade
  // and the map both lead to whatever the slot holds.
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
    // Without this, the case that expects no request would find the one of the case before it.
    recorder_->events.clear();
    // The map stands in as the return slot's earlier value.
    recorder_->Inventory().SetReturn(map_);
    recorder_->Inventory().SetSecondary(c.secondaryHeld ? secondary_ : nullptr);
    grenade_->SetAmmo(c.grenadeClip, 0);
    recorder_->Inventory().SetCurrent(this->*c.current);
    recorder_->Inventory().Switch();
    // A null member pointer must not be applied to the fixture, so it is tested first and stands
    // for no request.
    EXPECT_EQ(Requested(), c.expected != nullptr ? this->*c.expected : nullptr);
    EXPECT_EQ(recorder_->Inventory().GetReturn(), this->*c.returnAfter);
  }
}

TEST_F(PlayerInventory, RepeatedSwitchesCycleThePrimarySecondaryAndGrenade) {
  std::vector<PlayerWeaponObject*> held;
  for (int i = 0; i < 4; ++i) {
    recorder_->Inventory().Switch();
    PlayerWeaponObject* next = Requested();
    // Stops the test here, since a null model would otherwise become the current weapon and spoil
    // the turns that follow.
    ASSERT_NE(next, nullptr);
    held.push_back(next);
    recorder_->Inventory().SetCurrent(next);  // the state machine's hand-over
  }
  // The primary is in hand at first, so the fourth switch begins the cycle again and leaves the
  // secondary in hand.
  EXPECT_EQ(held, (std::vector<PlayerWeaponObject*>{secondary_, grenade_, primary_, secondary_}));
  // The last grenade thrown takes the grenade out of the cycle.
  grenade_->SetAmmo(0, 0);
  recorder_->Inventory().Switch();
  // From the secondary the grenade would be next; with its clip empty the cycle goes straight to
  // the primary.
  EXPECT_EQ(Requested(), primary_);
}

TEST_F(PlayerInventory, SwitchesAreRefusedUnarmedDeadSprintingOrOnAMountedGun) {
  // The cast gives both flags one type, which the braced list needs. Each flag is taken off again
  // before the next, so each has to refuse the switch on its own.
  for (uint32_t flag : {Player::kSprintingFlag, static_cast<uint32_t>(IAvatarContext::kMountedGunFlag)}) {
    recorder_->Enable(flag);
    recorder_->Inventory().Switch();
    recorder_->Disable(flag);
  }
  recorder_->Health().Set(0.0f);
  recorder_->Inventory().Switch();
  // Health is restored before the weapon is taken away, so that being unarmed is the only reason
  // left for the last refusal.
  recorder_->Health().Set(100.0f);
  recorder_->Inventory().SetCurrent(nullptr);
  recorder_->Inventory().Switch();
  // One check covers all four attempts: the events are not cleared in between, so a request from
  // any of them would be found.
  EXPECT_EQ(Requested(), nullptr);
}

TEST_F(PlayerInventory, ARequestedWeaponIsNextAndDuringARestoreTheSwitchIsImmediate) {
  recorder_->Inventory().SetRequested(0x1004);
  recorder_->Inventory().Switch();
  // Without the request the switch would go from the primary to the secondary.
  EXPECT_EQ(Requested(), map_);
  EXPECT_EQ(recorder_->Inventory().GetReturn(), map_);
  // The request is used up by the switch it decided, so it does not decide the next one as well.
  EXPECT_EQ(recorder_->Inventory().GetRequested(), 0u);
  CheckpointMgr::InitClass();
  CheckpointMgr::GetSingleton()->SetRestoringCheckpoint(true);
  recorder_->Inventory().Switch();
  // The flag is undone and the manager destroyed before the ASSERT, which would leave the test at
  // once and keep both for the tests after it.
  CheckpointMgr::GetSingleton()->SetRestoringCheckpoint(false);
  CheckpointMgr::DestroyForTests();
  ASSERT_FALSE(recorder_->events.empty());
  EXPECT_EQ(recorder_->events.back().id, static_cast<int>(PlayerEvents::kEventSwitchWeaponFromCheckpoint));
}

TEST_F(PlayerInventory, TheGrenadeSwitchFromTheMapKeepsTheGunToReturnTo) {
  recorder_->Inventory().SetReturn(primary_);
  recorder_->Inventory().SetCurrent(map_);
  recorder_->Inventory().SwitchGrenade();
  EXPECT_EQ(Requested(), grenade_);
  // The map was in hand but is not written to the slot; if it were, the switch back from the
  // grenade would bring up the map and not the gun.
  EXPECT_EQ(recorder_->Inventory().GetReturn(), primary_);
  // Back from the grenade to the gun.
  recorder_->Inventory().SetCurrent(grenade_);
  // The same call works both ways: with the grenade in hand it asks for the model in the return
  // slot.
  recorder_->Inventory().SwitchGrenade();
  EXPECT_EQ(Requested(), primary_);
}

TEST_F(PlayerInventory, AForcedEquipWhileHoldingTheGrenadeReplacesAGunForTheNextSwitch) {
  recorder_->Inventory().SetReturn(primary_);
  recorder_->Inventory().SetCurrent(grenade_);
  recorder_->events.clear();
  recorder_->Inventory().ForceEquip(0x2001, 10, nullptr);
  PlayerWeaponObject* gained = recorder_->Inventory().GetByCRC(0x2001);
  ASSERT_NE(gained, nullptr);
  EXPECT_EQ(Requested(), nullptr) << "the grenade stays in hand";
  EXPECT_EQ(recorder_->Inventory().GetPrimary(), gained);
  // The return slot held the gun that was replaced, so it has to follow to the new one; otherwise
  // the way back from the grenade would lead to the old gun.
  EXPECT_EQ(recorder_->Inventory().GetReturn(), gained);
  // An empty grenade sends the switch to the return slot, which makes the new gun come up now.
  grenade_->SetAmmo(0, 0);
  recorder_->Inventory().Switch();
  EXPECT_EQ(Requested(), gained);
}

TEST_F(PlayerInventory, AForcedEquipWithAGunInHandAsksForTheNewWeapon) {
  CMatrix dropAt(true);
  recorder_->Inventory().ForceEquip(0x2002, 10, &dropAt);
  EXPECT_TRUE(recorder_->Inventory().IsForcedEquip());
  EXPECT_EQ(Requested(), recorder_->Inventory().GetByCRC(0x2002));
  // Stands in for the state machine's hand-over. The forced state lasts from the request until
  // this call, not just until the request is sent.
  recorder_->Inventory().SetCurrent(Requested());
  EXPECT_FALSE(recorder_->Inventory().IsForcedEquip());
  // A new model in no slot takes the slot of the gun it replaced.
  EXPECT_EQ(recorder_->Inventory().GetPrimary(), recorder_->Inventory().GetByCRC(0x2002));
}

// Either way a forced weapon is equipped, the weapon-expert trigger hears of it.
TEST_F(PlayerInventory, AForcedEquipIsReportedToTheWeaponExpertTrigger) {
  struct Case {
    const char* name;
    PlayerWeaponObject* PlayerInventory::*inHand;
  };
  // The two ways differ: with the grenade in hand no switch is requested, with a gun in hand one
  // is. The report must come from both.
  for (const Case& c : {Case{"grenade in hand", &PlayerInventory::grenade_},
                        Case{"gun in hand", &PlayerInventory::primary_}}) {
    // The list is static, so it is emptied before each case; the picked-up mark of the first case
    // would otherwise make the second pass by itself.
    WeaponExpertTrigger::RemoveAllWeapons();
    WeaponExpertTrigger::AddWeapon(0x2003);
    WeaponExpertTrigger::AddWeapon(0x2004);
    auto* expert = new WeaponExpertTrigger(nullptr);
    expert->SetState(&WeaponExpertTrigger::s_state_ActiveState);
    recorder_->Inventory().SetReturn(primary_);
    recorder_->Inventory().SetCurrent(this->*c.inHand);
    recorder_->Inventory().ForceEquip(0x2003, 10, nullptr);
    EXPECT_TRUE(WeaponExpertTrigger::sm_weaponInfo[0].pickedUp) << c.name;
    // The second weapon is never equipped: it shows that only the entry of the weapon gained is
    // marked.
    EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[1].pickedUp) << c.name;
    delete expert;
  }
  WeaponExpertTrigger::RemoveAllWeapons();
}

TEST_F(PlayerInventory, ATemporaryModelIsDestroyedWhenThePlayerSwitchesAway) {
  PlayerWeaponObject* upgrade = Give(0x3001);
  recorder_->Inventory().SetCurrent(upgrade);
  // Marked once the upgrade is in hand, because the next SetCurrent to another model ends the
  // temporary state and removes the model.
  recorder_->Inventory().SetTemporary(true);
  const int count = recorder_->Inventory().GetCount();
  recorder_->Inventory().SetCurrent(primary_);
  EXPECT_FALSE(recorder_->Inventory().IsTemporary());
  EXPECT_EQ(recorder_->Inventory().GetCount(), count - 1);
  EXPECT_EQ(recorder_->Inventory().GetIndexByCRC(0x3001), -1);
  EXPECT_EQ(recorder_->GetCurrentPlayerWeapon(), primary_);
  // It goes with the frame's destructions: its own script may be running the switch.
  EXPECT_TRUE(CDestructorQueue::IsQueued(upgrade));
  // Empties the queue, so that the entry made here is not carried into another test.
  CDestructorQueue::Reset();
}

TEST_F(PlayerInventory, TheWeaponResetLeavesNoSlotPointingAtADestroyedModel) {
  // The slot is given a model first, so the null found after the reset shows that it was cleared
  // and not merely unused.
  recorder_->Inventory().SetReturn(secondary_);
  recorder_->Inventory().Reset();
  EXPECT_EQ(recorder_->Inventory().GetCount(), 0);
  EXPECT_EQ(recorder_->Inventory().GetReturn(), nullptr);
  EXPECT_EQ(recorder_->GetMapPlayerWeapon(), nullptr);
  EXPECT_EQ(recorder_->GetCurrentPlayerWeapon(), nullptr);
  EXPECT_EQ(recorder_->Inventory().GetPrimary(), nullptr);
  EXPECT_EQ(recorder_->GetGrenadePlayerWeapon(), nullptr);
  ASSERT_FALSE(recorder_->events.empty());
  // Initialize must be the last event of the reset, with no other sent after it.
  EXPECT_EQ(recorder_->events.back().id, static_cast<int>(PlayerEvents::kEventInitialize));
}

TEST_F(PlayerInventory, TheInventoryHoldsEachWeaponTypeOnce) {
  EXPECT_EQ(Give(0x1001), primary_);
  // The second add did not move the model: it was the first one given and keeps index 0.
  EXPECT_EQ(recorder_->Inventory().GetIndex(primary_), 0);
  // The count is one past the last index, the nearest value out of range, and gives null.
  EXPECT_EQ(recorder_->Inventory().GetByIndex(recorder_->Inventory().GetCount()), nullptr);
  // A type of 0 adds no model, whatever the ammunition passed with it.
  EXPECT_EQ(recorder_->Inventory().Add(0, 5), nullptr);
  // Models without weapons keep their own ammunition.
  EXPECT_EQ(recorder_->GetCurrentWeapon(), nullptr);
}

}  // namespace player_inventory_test
