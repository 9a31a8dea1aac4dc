// The weapon modifiers the player acquires, fitted again after a restore; the scope
// upgrade; and the player's reset after a checkpoint restore. The weapons and
// modifiers are the level's records.

#include <gtest/gtest.h>

#include "core/ResourceManager.h"
#include "game/CheckpointMgr.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/EncounterManager.h"
#include "objects/WeaponProperties.h"
#include "player/Player/PlayerView.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/body/PlayerArms.h"
#include "player/level/PlayerCheckpoint.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"

namespace player_modifiers_test {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;
using playertest::PlayerWorld;

// The scope modifier (its id given directly) belongs to the scoped rifle, the bayonet
// to the rifle; "TargetWeapon" is field 0x16D1DC4E.
constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\nfield ClipSize 1 i:8\nfield AmmoCapacity 1 i:48\n"
    "resource Scoped PlayerWeaponType\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:20\n"
    "resource @0x04FCDE02 PlayerWeaponType\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:20\n"
    "resource @0x397E08E0 WeaponModifierType\nfield Order 1 i:1\nfield @0x16D1DC4E 2 crc:Scoped\n"
    "resource PlayerParachute PlayerWeaponType\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:1\n"
    "resource Bayonet WeaponModifierType\nfield Order 1 i:2\nfield @0x16D1DC4E 2 crc:Rifle\n"
    "resource Launcher WeaponModifierType\nfield Order 1 i:3\nfield @0x16D1DC4E 2 crc:Mortar\n";

// Runs the modifier tests on the walking world, with the weapon records of kRecords loaded and a
// player standing at the origin. A modifier here is one shared record, found once in SetUp;
// fitting it to a weapon and marking it attached both go through that same object. Since records,
// handlers, scene and factory are global, whatever SetUp brings up is taken down again in
// TearDown.
class PlayerModifiers : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    PlayerWeaponObject::InitClass();
    CWeapon::InitClass();
    // The two ids are the type names that kRecords gives its resources, so both handlers are
    // registered before the stream is read, and the modifiers can be looked up only after it.
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    RM::Register(CWeapon::GetWeaponModifierHandler(), RM::CreateID("WeaponModifierType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
    scope_ = CWeapon::FindModifier(PlayerView::kScopeModifier);
    bayonet_ = CWeapon::FindModifier(LevelStreamId("Bayonet"));
    // A fatal failure in SetUp keeps the test body from running, so the tests dereference scope_
    // and bayonet_ without checking them.
    ASSERT_NE(scope_, nullptr);
    ASSERT_NE(bayonet_, nullptr);
  }
  // Goes from the users to what they use: the weapons, then the player that carries them, then the
  // scene and the destruction queue, and only then the factory, the weapon class and the handlers.
  // The base world goes last.
  void TearDown() override {
    player_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(CWeapon::GetWeaponModifierHandler());
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    PlayerWorld::TearDown();
  }
  // Gives null both when the player does not hold the named weapon and when its model has no
  // weapon. The tests use it to ask whether the rifle is held, and call through it only after the
  // weapon has been added.
  CWeapon* WeaponOf(const char* name) {
    PlayerWeaponObject* model = player_->Inventory().GetByCRC(LevelStreamId(name));
    return model != nullptr ? model->GetWeapon() : nullptr;
  }

  // Both point at the level's records, found by id; the fixture does not own them and must not
  // delete them.
  WeaponModifier* scope_ = nullptr;
  WeaponModifier* bayonet_ = nullptr;
};

// The record holds ids in the order they were added, and 0 marks a free slot. That is why asking
// for 0 succeeds while there is room and fails once all eight are taken.
TEST_F(PlayerModifiers, EightSlotsInOrderAndEveryIndexOutsideThemReadsEmpty) {
  EXPECT_EQ(player_->GetNumAcquiredModifiers(), 0);
  EXPECT_TRUE(player_->HasAcquiredModifier(0)) << "0 asks for an empty slot";
  // The ids are 0x100 to 0x800, so the slot at index i holds (i + 1) * 0x100: index 0 reads 0x100
  // and index 7 reads 0x800.
  for (uint32_t crc = 1; crc <= 8; ++crc) EXPECT_TRUE(player_->AddAcquiredModifierCRC(crc * 0x100));
  EXPECT_FALSE(player_->AddAcquiredModifierCRC(0x900)) << "a full record takes no more";
  EXPECT_FALSE(player_->HasAcquiredModifier(0x900));
  EXPECT_FALSE(player_->HasAcquiredModifier(0));
  EXPECT_EQ(player_->GetNumAcquiredModifiers(), 8);
  EXPECT_EQ(player_->GetAcquiredModifierCRCByIndex(0), 0x100u);
  EXPECT_EQ(player_->GetAcquiredModifierCRCByIndex(7), 0x800u);
  // -1 and 8 lie just outside the valid 0 to 7; the empty id comes back for them instead of a read
  // past the slots.
  for (int index : {-1, 8, 1000}) EXPECT_EQ(player_->GetAcquiredModifierCRCByIndex(index), 0u) << index;
}

// Of three acquired ids only the last can be fitted. The unknown id and the Launcher, whose target
// is the Mortar, stand before the Bayonet, so the restore has to pass over them and carry on to
// reach it.
TEST_F(PlayerModifiers, ARestoreFitsEachAcquiredModifierToItsWeaponWhenHeld) {
  ASSERT_NE(player_->Inventory().Add(LevelStreamId("Rifle"), 48), nullptr);
  player_->AddAcquiredModifierCRC(0x12345678);                   // no such modifier
  player_->AddAcquiredModifierCRC(LevelStreamId("Launcher"));    // its weapon is not held
  player_->AddAcquiredModifierCRC(LevelStreamId("Bayonet"));
  player_->RestoreWeaponModifiers();
  EXPECT_TRUE(WeaponOf("Rifle")->HasModifier(*bayonet_));
  EXPECT_EQ(player_->Inventory().GetCount(), 1) << "no weapon is added for a modifier";
  // A second restore meets the bayonet already on the rifle; the count stays 1, so restoring can
  // be repeated without stacking modifiers.
  player_->RestoreWeaponModifiers();
  EXPECT_EQ(WeaponOf("Rifle")->GetNumModifiers(), 1) << "fitted once";
}

TEST_F(PlayerModifiers, TheScopeUpgradeFitsAndRemovesTheScopeOnItsRifle) {
  ASSERT_NE(player_->Inventory().Add(LevelStreamId("Scoped"), 20), nullptr);
  // The rifle starts bare, so switching the scope off first shows that removing a modifier that is
  // not fitted changes nothing.
  player_->SetScopeDisabled();
  EXPECT_FALSE(player_->IsScopeEnabled());
  EXPECT_EQ(WeaponOf("Scoped")->GetNumModifiers(), 0) << "nothing to remove";
  player_->SetScopeEnabled();
  EXPECT_TRUE(player_->IsScopeEnabled());
  EXPECT_TRUE(WeaponOf("Scoped")->HasModifier(*scope_));
  // Enabling twice must not fit a second scope, or the single disable below would leave one
  // behind.
  player_->SetScopeEnabled();
  EXPECT_EQ(WeaponOf("Scoped")->GetNumModifiers(), 1);
  player_->SetScopeDisabled();
  EXPECT_FALSE(WeaponOf("Scoped")->HasModifier(*scope_));
}

TEST_F(PlayerModifiers, TheScopeUpgradeGivesTheScopedRifleToAPlayerWithoutIt) {
  ASSERT_EQ(WeaponOf("Scoped"), nullptr);
  // Unlike RestoreWeaponModifiers, which adds no weapon, the upgrade adds the scoped rifle when it
  // is missing and fits the scope to it. It does not make it the current weapon.
  player_->SetScopeEnabled();
  ASSERT_NE(WeaponOf("Scoped"), nullptr);
  EXPECT_TRUE(WeaponOf("Scoped")->HasModifier(*scope_));
  EXPECT_EQ(player_->GetCurrentPlayerWeapon(), nullptr) << "it is only carried";
}

// The scope toggle puts the scoped rifle away and raises it again: put away, it loses
// or gains its scope as the toggle asked.
TEST_F(PlayerModifiers, AScopeToggleTakesOffOrFitsTheScopeWhileTheRifleIsPutAway) {
  PlayerWeaponObject* scoped = player_->Inventory().Add(PlayerWeaponObject::kScopedRifle, 20);
  ASSERT_NE(scoped, nullptr);
  ASSERT_NE(player_->Inventory().Add(LevelStreamId("Rifle"), 48), nullptr);
  player_->Inventory().SetCurrent(scoped);
  CWeapon* weapon = scoped->GetWeapon();
  ASSERT_NE(weapon, nullptr);
  // The scope is put on directly so that the first pass of the loop has one to take off.
  weapon->AddModifier(*scope_);
  // The first pass takes the scope off and the second fits it again, so both directions of the
  // toggle run on one weapon object.
  for (const bool fitted : {false, true}) {
    scoped->SetStateFlags(PlayerWeaponObject::kReadyFlag);
    player_->View().ToggleScope();
    // The switch names the rifle that is already in hand, so the same weapon is lowered and raised
    // again.
    player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventSwitchWeapon), scoped);
    ASSERT_EQ(PlayerState::Of(*player_)->GetCurrentStateId(), PlayerState::SwitchWeaponId());
    player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventLowerEnd), nullptr);
    // Checked between the end of the lowering and the end of the raising: the modifier has to
    // change while the rifle is down, not when it is back up. The pending mark is checked only
    // after the raise.
    EXPECT_EQ(weapon->HasModifier(*scope_), fitted) << "scope enabled " << fitted;
    player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventRaiseEnd), nullptr);
    EXPECT_FALSE(player_->View().IsScopeTogglePending());
  }
  player_->View().Reset();
}

TEST_F(PlayerModifiers, AfterARestoreThePlayerStandsIdleWithHisWeaponRaisedAndTheViewHis) {
  CHudCamera camera;
  camera.Initialize(0);
  CScene::g_scene.Reset();
  CScene::g_scene.AddCamera(&camera);
  PlayerWeaponObject* rifle = player_->Inventory().Add(LevelStreamId("Rifle"), 48);
  ASSERT_NE(rifle, nullptr);
  player_->Inventory().SetCurrent(rifle);
  // Asserted, because the check for the standing stance below would prove nothing if the crouch
  // had not been taken.
  ASSERT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  rifle->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  camera.GetHUD().SetAimMode(true);
  player_->TriggerScriptEvent(PlayerEvents::kEventForcedDeath, nullptr);
  // One call has to undo all that was set up above: the crouch, the lowered rifle, the HUD's aim
  // mode and the forced death. It must also tie the camera to the player.
  player_->ResetOnRestore();
  EXPECT_EQ(PlayerState::Of(*player_)->GetCurrentStateId(), PlayerState::IdleId());
  EXPECT_EQ(player_->GetStance(), Player::kStanceStanding);
  EXPECT_FALSE(rifle->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  EXPECT_FALSE(camera.GetHUD().IsAimMode());
  EXPECT_EQ(camera.GetParent(), player_.get());
  EXPECT_NE(player_->Movement().GetProxy(), nullptr) << "the collision is made again";
  // The scene was given the address of a local camera, so it is emptied before that camera goes
  // out of scope; the reset in TearDown would come after its destruction.
  CScene::g_scene.Reset();
}

// A checkpoint keeps whether each acquired modifier shows its parts and which sides'
// AI voice calls are off, and puts both back as stored.
TEST_F(PlayerModifiers, ACheckpointPutsBackTheModifiersPartsAndTheSidesVoiceCalls) {
  // The order of adding fixes the slots: the scope is slot 0 and the bayonet slot 1. With only the
  // bayonet attached, the marks stored are 0, 1 and then 0 for the empty slots.
  ASSERT_TRUE(player_->AddAcquiredModifierCRC(PlayerView::kScopeModifier));
  ASSERT_TRUE(player_->AddAcquiredModifierCRC(LevelStreamId("Bayonet")));
  bayonet_->m_attached = true;
  AI::EncounterManager::DisableAxisAID();
  SCheckpointPlayerDetails details;
  PlayerCheckpoint::Fill(*player_, details);
  EXPECT_EQ(details.modifierPartsShown[0], 0);
  EXPECT_EQ(details.modifierPartsShown[1], 1);
  EXPECT_EQ(details.modifierPartsShown[2], 0) << "an empty slot shows nothing";
  EXPECT_FALSE(details.alliedDialogueOff);
  EXPECT_TRUE(details.axisDialogueOff);

  // Each live value is turned to the opposite of the stored one, so Apply must both set and clear:
  // the bayonet on, the scope off, the allied calls on, the axis calls off.
  bayonet_->m_attached = false;
  scope_->m_attached = true;
  AI::EncounterManager::EnableAxisAID();
  AI::EncounterManager::DisableAlliedAID();
  ASSERT_TRUE(PlayerCheckpoint::Apply(*player_, details));
  EXPECT_TRUE(bayonet_->m_attached);
  EXPECT_FALSE(scope_->m_attached);
  EXPECT_FALSE(AI::EncounterManager::IsAlliedAIDDisabled());
  EXPECT_TRUE(AI::EncounterManager::IsAxisAIDDisabled());

  // A mark that is not 0 or 1, or parts shown for no modifier, refuses the details.
  char why[128];
  for (const int slot : {1, 5}) {
    SCheckpointPlayerDetails bad = details;
    // Slot 1 gets the mark 2, which is out of range. Slot 5 gets a valid 1, but only slots 0 and 1
    // hold a modifier.
    bad.modifierPartsShown[slot] = static_cast<uint8_t>(slot == 1 ? 2 : 1);
    EXPECT_FALSE(PlayerCheckpoint::Check(bad, why, sizeof why)) << slot;
    // The copy for slot 5 still marks the bayonet as shown, so an Apply that wrote before it had
    // checked everything would turn this flag on.
    bayonet_->m_attached = false;
    EXPECT_FALSE(PlayerCheckpoint::Apply(*player_, bad));
    EXPECT_FALSE(bayonet_->m_attached) << "nothing is taken from refused details";
  }
  // The voice-call switches are reached through static calls and TearDown leaves them alone;
  // without this the axis calls would stay off after the test.
  AI::EncounterManager::Shutdown();
}

// A checkpoint taken under the canopy puts the player back in the fall, the parachute
// in hand and the HUD hidden, until the landing gives him his gun back.
TEST_F(PlayerModifiers, ACheckpointTakenUnderTheCanopyGoesOnWithTheFall) {
  CHudCamera camera;
  camera.Initialize(0);
  CScene::g_scene.Reset();
  CScene::g_scene.AddCamera(&camera);
  PlayerWeaponObject* rifle = player_->Inventory().Add(LevelStreamId("Rifle"), 48);
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(player_->Inventory().Add(PlayerCheckpoint::kParachuteWeapon, 1), nullptr);
  player_->Inventory().SetPrimary(rifle);
  player_->Inventory().SetCurrent(rifle);
  rifle->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  // The drop: the rifle put away for the parachute, the fall under way.
  PlayerState* state = PlayerState::Of(*player_);
  // No frames are run in this test: the events alone carry the player from the drop, through
  // lowering the rifle and raising the parachute, into the controlled fall.
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventParachuteDrop), nullptr);
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventLowerEnd), nullptr);
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventRaiseEnd), nullptr);
  ASSERT_EQ(state->GetCurrentStateId(), PlayerState::AirDropControlledFallId());
  SCheckpointPlayerDetails details;
  PlayerCheckpoint::Fill(*player_, details);
  ASSERT_EQ(details.currentWeapon, PlayerCheckpoint::kParachuteWeapon);
  // The weapon in hand and the weapon slots are stored apart, so the details can name the
  // parachute as current and still keep the rifle for the landing.
  EXPECT_EQ(details.weapons[0].id, LevelStreamId("Rifle")) << "the slot keeps the gun put away";
  ASSERT_TRUE(PlayerCheckpoint::Apply(*player_, details));
  EXPECT_EQ(state->GetCurrentStateId(), PlayerState::AirDropControlledFallId());
  ASSERT_NE(player_->GetCurrentPlayerWeapon(), nullptr);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon()->GetDefinitionCrc(), PlayerCheckpoint::kParachuteWeapon);
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kParachutingFlag));
  EXPECT_FALSE(camera.GetHUD().IsDrawEnabled());
  // Landing takes two events to reach the switch away from the parachute, and that switch needs
  // its own lower and raise ends before the player is idle with the rifle.
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventHitGround), nullptr);
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventDoneLanding), nullptr);
  EXPECT_EQ(state->GetCurrentStateId(), PlayerState::AirDropSwitchFromParachuteId());
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventLowerEnd), nullptr);
  player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventRaiseEnd), nullptr);
  EXPECT_EQ(state->GetCurrentStateId(), PlayerState::IdleId());
  ASSERT_NE(player_->GetCurrentPlayerWeapon(), nullptr);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon()->GetDefinitionCrc(), LevelStreamId("Rifle")) << "the rifle back in hand";
  EXPECT_TRUE(camera.GetHUD().IsDrawEnabled());
  // The planner is a single shared instance that outlives the test, so it is stopped here.
  AirDrop::ConstraintPlanner::Instance()->Stop();
  CScene::g_scene.Reset();
}

}  // namespace player_modifiers_test
