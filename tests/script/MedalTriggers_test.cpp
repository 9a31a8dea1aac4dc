// The medal and training triggers placed in a level: the weapon-expert medal (the
// level's registered weapons, the equipped flags through a restart, the weapons that
// never count, the award with its group message, the checkpoint), the wings medal
// (awarded once before the landing, never after it, the table of triggers, the
// checkpoint) and the training jump score (switched on and off, reported once).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"
#include "script/medals/TrainingJumpScoreTrigger.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "script/medals/WingsMedalTrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace medal_triggers_test {

using TrainingJump = TrainingJumpScoreTrigger::TrainingJumpScoreTrigger;

// The level these tests play in. The hook installed in SetUp reports this pair as the current
// mission, and the medal helpers look up the same pair, so an award lands where the checks read
// it.
constexpr int kCampaign = 1;
constexpr int kMission = 2;
constexpr uint32_t kRifle = 0x1001;
constexpr uint32_t kPistol = 0x1002;
constexpr uint32_t kParachute = 0x942683F1;  // never counts
// The same number is written as text in the list field of kExpert. The two have to agree, or
// listener_ hears no award message.
constexpr uint32_t kGroup = 0x77;

// The core settings the medals and checkpoints are written into: in the program
// image, which console addresses may name.
SCoreGameSettings g_core;

// A receiver filed under one broadcast group that logs what reaches it.
class GroupListener : public IEventReceiver {
 public:
  // Only the UID is kept, in order of arrival, so a test can compare the whole vector and notice
  // an extra or repeated message as well as a lost one.
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return kGroup; }
  std::vector<uint32_t> heard;
};

// Runs each test against its own core settings, mission hook, weapon table and checkpoint manager,
// all of which are global. A test describes triggers as text through Place, drives them through
// Fire or Equip, then reads the result from three places: the medal bits in g_core, the state name
// of the machine and the log of listener_.
class MedalTriggers : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    // Both globals are read before they are replaced below; TearDown puts these values back for
    // whatever test runs next.
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedMission_ = kestrel::game::g_services.currentCampaignMission;
    // g_core outlives a single test, so medals from the previous one would still be in it.
    // Clearing the raw bytes first means the starting state does not depend on which fields
    // TotalReset touches.
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    // The hook is a plain function pointer, so the lambda cannot capture; it reads the namespace
    // constants instead.
    kestrel::game::g_services.currentCampaignMission = [](int* campaign, int* mission) {
      *campaign = kCampaign;
      *mission = kMission;
    };
    // Destroyed before it is initialised, so that no checkpoint stored by an earlier test can be
    // restored by this one.
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    WeaponExpertTrigger::InitClass();
    WingsMedalTrigger::InitClass();
    TrainingJump::InitClass();
    // The weapon table is static and is not tied to a placed trigger, so ids registered by an
    // earlier test have to be dropped here.
    WeaponExpertTrigger::RemoveAllWeapons();
    EventReceivers::Add(listener_);
  }
  void TearDown() override {
    // The listener is a member of the fixture and must leave the receivers before the fixture is
    // destroyed, or a later message would go to a dead object.
    EventReceivers::Remove(listener_);
    PlacedTriggers::Shutdown();
    // The fixture owns the models made by Equip. They are deleted after the triggers are shut
    // down, so no trigger is left that was told of a deleted model.
    for (PlayerWeaponObject* model : models_) delete model;
    CScene::g_scene.Reset();
    WeaponExpertTrigger::RemoveAllWeapons();
    CheckpointMgr::DestroyForTests();
    kestrel::game::g_services.currentCampaignMission = savedMission_;
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  // The placed objects of "scriptobject" lines (NAME CLASS X Y Z HEADING FIELD=KIND:VALUE...),
  // made as the scripting system makes them.
  void Place(const std::vector<std::string>& lines) {
    // Drops the objects of an earlier call, so each call describes the complete set and does not
    // add to the last one.
    objects_.Unload();
    for (const std::string& line : lines) {
      std::vector<std::string> words;
      std::string word;
      for (std::istringstream in(line); in >> word;) words.push_back(word);
      ASSERT_GE(words.size(), 2u);
      // The first two words are name and class, the rest is passed on in order. kExpert gives
      // "Expert", "WeaponExpertTrigger" and five more words: the four placement numbers and one
      // field.
      objects_.Add(words[0], words[1], std::vector<std::string>(words.begin() + 2, words.end()));
    }
    // A failed ASSERT returns from Place only; the calling test goes on with no objects made, so
    // this failure is the one to read first.
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
  }
  // Searches the live triggers in order and returns the first with that name, or null when none
  // has it.
  static BSObject* Object(const std::string& name) {
    for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
      if (std::string((*t)->GetName()) == name) return (*t)->GetBSObject();
    }
    return nullptr;
  }
  // Sends the event straight to one object, without going through a group, so two triggers of the
  // same class can be driven apart. The name must be one that was placed, since the lookup result
  // is passed on unchecked.
  static void Fire(const std::string& name, uint32_t event) {
    BSObjectTriggerEvent(Object(name), static_cast<int>(event), nullptr, nullptr);
  }
  // A missing machine gives "none", which matches no expected state, so the test fails with a
  // readable text instead of dereferencing null.
  static std::string State(IEventReceiver* machine) { return machine != nullptr ? machine->GetStateName() : "none"; }

  // The player equips a model of the weapon, as the player reports it.
  void Equip(uint32_t weapon) {
    // Every call makes a new model, even for a weapon equipped before: repeats share an id, not a
    // pointer. The model is kept until TearDown.
    models_.push_back(new PlayerWeaponObject(weapon, 0, 40.0f));
    WeaponExpertTrigger::ReportWeaponEquipped(models_.back());
  }
  static uint8_t MissionMedals() {
    // The index is negative while the mission has no finished-level entry, which is the case
    // before a first medal; that reads as no medals.
    const int index = g_GameSettings.GetIndexIntoFinishedLevelData(kCampaign, kMission);
    return index < 0 ? 0 : g_core.profile.finishedLevels[index].medals;
  }
  // The wings medal is kept per campaign, while the weapon-expert medal is kept per mission, hence
  // two readers.
  static uint8_t CampaignMedals() { return g_core.profile.campaignMedals[kCampaign]; }
  static void ForgetMedals() {
    // Clears both medal bytes so that a later award would set its bit anew. Without it, a test for
    // "awards nothing more" could not tell an old bit from a new one.
    const int index = g_GameSettings.GetIndexIntoFinishedLevelData(kCampaign, kMission);
    if (index >= 0) g_core.profile.finishedLevels[index].medals = 0;
    g_core.profile.campaignMedals[kCampaign] = 0;
  }
  static bool WeaponExpertAwarded() { return (MissionMedals() & WeaponExpertTrigger::kMedal) != 0; }
  static bool WingsAwarded() { return (CampaignMedals() & WingsMedalTrigger::kMedal) != 0; }

  GroupListener listener_;
  std::vector<PlayerWeaponObject*> models_;
  SCoreGameSettings* savedCore_ = nullptr;
  void (*savedMission_)(int*, int*) = nullptr;
  testsupport::PlacedObjectsData objects_;
};

// The list field names kGroup, so the award message reaches listener_. A line without that field
// has no group to tell.
const std::string kExpert = "Expert WeaponExpertTrigger 0 0 -10 0 0x04839DAD=list:0x77";

// ---------------------------------------------------------------- weapon expert

TEST_F(MedalTriggers, WeaponExpert_TheLevelsWeaponsAreRegisteredOnceEachUpToSixteen) {
  WeaponExpertTrigger::AddWeapon(kRifle);
  // None of these may take a slot: zero, the four excluded ids, and the rifle, which is already
  // registered.
  for (uint32_t ignored : {0u, 0xF7D9AA29u, kParachute, 0x31053DC7u, 0x186991D7u, kRifle}) {
    WeaponExpertTrigger::AddWeapon(ignored);
  }
  // Adds 0x1002 to 0x1011, sixteen more ids after the rifle. Slot i should then hold 0x1001 + i,
  // up to 0x1010 in slot 15, with no room for 0x1011.
  for (uint32_t id = 2; id <= 17; ++id) WeaponExpertTrigger::AddWeapon(0x1000 + id);
  const auto& info = WeaponExpertTrigger::sm_weaponInfo;
  EXPECT_EQ(info[0].id, kRifle);
  for (int i = 1; i < WeaponExpertTrigger::kMaxWeapons; ++i) EXPECT_EQ(info[i].id, 0x1000u + 1 + i) << i;
  // The seventeenth distinct weapon is dropped and does not count.
  Place({kExpert});
  // Equips exactly the sixteen that fit. If 0x1011 were still counted, the medal would wait for
  // it.
  for (uint32_t id = 0x1001; id <= 0x1010; ++id) Equip(id);
  EXPECT_TRUE(WeaponExpertAwarded());
  for (const auto& entry : info) EXPECT_NE(entry.id, 0x1011u);
}

TEST_F(MedalTriggers, WeaponExpert_ARestartClearsTheEquippedWeaponsAndALoadTheWeapons) {
  WeaponExpertTrigger::AddWeapon(kRifle);
  WeaponExpertTrigger::AddWeapon(kPistol);
  // The flag is set by hand because no trigger is placed here; the table's functions work without
  // one.
  WeaponExpertTrigger::sm_weaponInfo[0].pickedUp = true;
  WeaponExpertTrigger::OnRestartLevel();
  EXPECT_EQ(WeaponExpertTrigger::sm_weaponInfo[0].id, kRifle);
  EXPECT_EQ(WeaponExpertTrigger::sm_weaponInfo[1].id, kPistol);
  EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[0].pickedUp);
  WeaponExpertTrigger::sm_weaponInfo[1].pickedUp = true;
  // Unlike the restart, which keeps the ids and clears the flags, this empties both.
  WeaponExpertTrigger::RemoveAllWeapons();
  for (const auto& entry : WeaponExpertTrigger::sm_weaponInfo) {
    EXPECT_EQ(entry.id, 0u);
    EXPECT_FALSE(entry.pickedUp);
  }
}

TEST_F(MedalTriggers, WeaponExpert_AWeaponEquippedBeforeTheRestartCountsOnlyWhenEquippedAgain) {
  WeaponExpertTrigger::AddWeapon(kRifle);
  WeaponExpertTrigger::AddWeapon(kPistol);
  Place({kExpert});
  Equip(kRifle);
  WeaponExpertTrigger::OnRestartLevel();
  // The restart cleared the rifle's flag, so the pistol makes one of two. Had the flag survived,
  // the medal would be awarded here.
  Equip(kPistol);
  EXPECT_FALSE(WeaponExpertAwarded());
  EXPECT_TRUE(listener_.heard.empty());
  Equip(kRifle);
  EXPECT_TRUE(WeaponExpertAwarded());
  EXPECT_EQ(listener_.heard, std::vector<uint32_t>{ScriptMessage::kAllWeaponsEquipped});
  EXPECT_EQ(State(WeaponExpertTrigger::sm_pInstance), "PermanentlyDeactivatedState");
  // Stopped for good, it awards nothing more.
  ForgetMedals();
  // The medal bits have just been cleared and both weapons were equipped, so only the stopped
  // state keeps this from awarding again.
  Equip(kRifle);
  EXPECT_FALSE(WeaponExpertAwarded());
}

TEST_F(MedalTriggers, WeaponExpert_AnExcludedOrUnregisteredWeaponChangesNoFlag) {
  WeaponExpertTrigger::AddWeapon(kRifle);
  WeaponExpertTrigger::AddWeapon(kPistol);
  Place({kExpert});
  // Zero, the four excluded ids and 0x5555, which is a countable id but not registered. The whole
  // table is checked after each, so a flag set on the wrong slot is noticed too.
  for (uint32_t weapon : {0u, kParachute, 0xF7D9AA29u, 0x31053DC7u, 0x186991D7u, 0x5555u}) {
    Equip(weapon);
    for (const auto& entry : WeaponExpertTrigger::sm_weaponInfo) EXPECT_FALSE(entry.pickedUp) << std::hex << weapon;
  }
  // Nothing equipped at all: the event carries no model.
  WeaponExpertTrigger::ReportWeaponEquipped(nullptr);
  EXPECT_FALSE(WeaponExpertAwarded());
  EXPECT_EQ(State(WeaponExpertTrigger::sm_pInstance), "ActiveState");
}

TEST_F(MedalTriggers, WeaponExpert_ALevelWithoutWeaponsAwardsAtTheFirstWeaponThatCounts) {
  Place({"Expert WeaponExpertTrigger 0 0 -10 0"});  // and no groups to tell
  Equip(kParachute);
  EXPECT_FALSE(WeaponExpertAwarded());
  // With an empty table there is nothing left to equip, so any countable weapon completes the set,
  // even one that is not registered. The parachute did not, so an excluded id is turned away
  // before completeness is considered.
  Equip(0x4242);
  EXPECT_TRUE(WeaponExpertAwarded());
  EXPECT_TRUE(listener_.heard.empty());
}

TEST_F(MedalTriggers, WeaponExpert_SwitchedOffItIgnoresWeaponsUntilSwitchedOnAndTheStopMessageEndsIt) {
  WeaponExpertTrigger::AddWeapon(kRifle);
  Place({kExpert});
  Fire("Expert", ScriptMessage::kDisable);
  EXPECT_EQ(State(WeaponExpertTrigger::sm_pInstance), "InactiveState");
  Equip(kRifle);
  EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[0].pickedUp);
  Fire("Expert", ScriptMessage::kEnable);
  // Enabled first so that the permanent stop is received by an active trigger; the kEnable sent
  // afterwards must not bring it back.
  Fire("Expert", ScriptMessage::kDisablePermanently);
  EXPECT_EQ(State(WeaponExpertTrigger::sm_pInstance), "PermanentlyDeactivatedState");
  Fire("Expert", ScriptMessage::kEnable);
  Equip(kRifle);
  EXPECT_FALSE(WeaponExpertAwarded());
}

TEST_F(MedalTriggers, WeaponExpert_TheReportGoesToTheTriggerBuiltLastAndToNoneOnceItIsGone) {
  WeaponExpertTrigger::AddWeapon(kRifle);
  WeaponExpertTrigger::AddWeapon(kPistol);
  Equip(kRifle);  // before any trigger is built: nobody hears it
  EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[0].pickedUp);
  Place({kExpert, "Expert2 WeaponExpertTrigger 0 0 -12 0"});
  // Both triggers exist, but the static pointer holds the one built last, and a report goes
  // through that pointer alone.
  EXPECT_EQ(WeaponExpertTrigger::sm_pInstance, WeaponExpertTrigger::Of(Object("Expert2")));
  // "Expert" is still active at this point. The rifle's flag staying clear shows that a report is
  // not handed on to it when the last trigger is off.
  Fire("Expert2", ScriptMessage::kDisable);
  Equip(kRifle);
  EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[0].pickedUp) << "the last one is switched off";
  PlacedTriggers::Shutdown();
  EXPECT_EQ(WeaponExpertTrigger::sm_pInstance, nullptr);
  Equip(kPistol);
  EXPECT_FALSE(WeaponExpertTrigger::sm_weaponInfo[1].pickedUp);
}

TEST_F(MedalTriggers, WeaponExpert_TheIdsFlagsAndStateComeBackFromACheckpointAsSaved) {
  for (uint32_t id : {kRifle, kPistol, 0x1003u}) WeaponExpertTrigger::AddWeapon(id);
  Place({kExpert});
  Equip(kPistol);
  Fire("Expert", ScriptMessage::kDisable);
  // A copy of the array, not a reference to it, so the changes made after the checkpoint cannot
  // alter the expected values.
  const auto saved = std::to_array(WeaponExpertTrigger::sm_weaponInfo);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();

  // From here everything stored is changed: the state, the pistol's flag, a fourth id in slot 3
  // and the rifle's flag. A restore that missed one of them would show in the checks below.
  Fire("Expert", ScriptMessage::kEnable);
  WeaponExpertTrigger::OnRestartLevel();
  WeaponExpertTrigger::AddWeapon(0x1004);
  Equip(kRifle);
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  for (int i = 0; i < WeaponExpertTrigger::kMaxWeapons; ++i) {
    EXPECT_EQ(WeaponExpertTrigger::sm_weaponInfo[i].id, saved[i].id) << i;
    EXPECT_EQ(WeaponExpertTrigger::sm_weaponInfo[i].pickedUp, saved[i].pickedUp) << i;
  }
  EXPECT_TRUE(WeaponExpertTrigger::sm_weaponInfo[1].pickedUp);
  EXPECT_EQ(State(WeaponExpertTrigger::sm_pInstance), "InactiveState");
}

// ---------------------------------------------------------------- wings medal

const std::vector<std::string> kWings = {"WingsA WingsMedalTrigger 0 0 30 0", "WingsB WingsMedalTrigger 10 0 30 0"};

// Finds a placed trigger by name as Object does, but returns the wings type. An unknown name gives
// null, which State reports as "none".
WingsMedalTrigger* Wings(const std::string& name) {
  for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
    if (std::string((*t)->GetName()) == name) return WingsMedalTrigger::Of((*t)->GetBSObject());
  }
  return nullptr;
}

TEST_F(MedalTriggers, Wings_EnteringAVolumeBeforeTheLandingAwardsOnceAndStopsEveryTrigger) {
  Place(kWings);
  Fire("WingsB", ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(WingsAwarded());
  // WingsA was not entered; the award through WingsB stops it as well, so one jump cannot earn the
  // medal twice.
  EXPECT_EQ(State(Wings("WingsA")), "PermanentlyDeactivatedState");
  EXPECT_EQ(State(Wings("WingsB")), "PermanentlyDeactivatedState");
  ForgetMedals();
  Fire("WingsA", ScriptEvent::kPlayerEnter);
  Fire("WingsB", ScriptEvent::kPlayerEnter);
  WingsMedalTrigger::OnPlayerHitGround();
  // Neither the landing nor kEnable may revive a trigger that was stopped by the award.
  Fire("WingsA", ScriptMessage::kEnable);
  Fire("WingsA", ScriptEvent::kPlayerEnter);
  EXPECT_FALSE(WingsAwarded());
}

TEST_F(MedalTriggers, Wings_EnteringAVolumeAfterTheLandingAwardsNothingUntilSwitchedOnAgain) {
  Place(kWings);
  WingsMedalTrigger::OnPlayerHitGround();
  // The landing leaves the triggers inactive rather than stopped for good, which is why kEnable
  // can still bring WingsA back further down.
  EXPECT_EQ(State(Wings("WingsA")), "InactiveState");
  EXPECT_EQ(State(Wings("WingsB")), "InactiveState");
  Fire("WingsA", ScriptEvent::kPlayerEnter);
  Fire("WingsB", ScriptEvent::kPlayerEnter);
  EXPECT_FALSE(WingsAwarded());
  Fire("WingsA", ScriptMessage::kEnable);
  Fire("WingsA", ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(WingsAwarded());
  EXPECT_EQ(State(Wings("WingsB")), "PermanentlyDeactivatedState");
}

TEST_F(MedalTriggers, Wings_EightTriggersAreListedAndANinthIsLeftOutOfTheLanding) {
  std::vector<std::string> lines;
  for (int i = 0; i < 9; ++i) lines.push_back("W" + std::to_string(i) + " WingsMedalTrigger " + std::to_string(i) + " 0 0 0");
  Place(lines);
  for (int i = 0; i < WingsMedalTrigger::kMaxInstances; ++i) {
    EXPECT_EQ(WingsMedalTrigger::sm_instances[i], Wings("W" + std::to_string(i))) << i;
  }
  WingsMedalTrigger::OnPlayerHitGround();
  // The landing reaches triggers through the table: W7 sits in the last slot, 7, and is switched
  // off, while W8 found no slot and stays active.
  EXPECT_EQ(State(Wings("W7")), "InactiveState");
  EXPECT_EQ(State(Wings("W8")), "ActiveState");
  // A trigger leaving frees its slot; the table is empty once the level's objects go.
  WingsMedalTrigger::RemoveInstance(*Wings("W3"));
  EXPECT_EQ(WingsMedalTrigger::sm_instances[3], nullptr);
  PlacedTriggers::Shutdown();
  for (WingsMedalTrigger* slot : WingsMedalTrigger::sm_instances) EXPECT_EQ(slot, nullptr);
}

TEST_F(MedalTriggers, Wings_EachTriggersStateComesBackFromACheckpoint) {
  Place(kWings);
  // Gives the two triggers different states before storing, so a restore that applied one state to
  // both would fail.
  Fire("WingsB", ScriptMessage::kDisable);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  // The award stops both for good. Restoring has to undo even that, although kEnable cannot.
  Fire("WingsA", ScriptEvent::kPlayerEnter);
  ASSERT_EQ(State(Wings("WingsB")), "PermanentlyDeactivatedState");
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(Wings("WingsA")), "ActiveState");
  EXPECT_EQ(State(Wings("WingsB")), "InactiveState");
}

// ---------------------------------------------------------------- training jump score

TEST_F(MedalTriggers, TrainingJump_PlacedOffItReportsNothingUntilSwitchedOnAndThenOnce) {
  auto* player = new PlayerSP;
  // Index 0 matches the level statistics read below, so the score reported for this player is the
  // one that is checked. The player is handed to the scene, which TearDown resets.
  player->SetPlayerIndex(0);
  ASSERT_TRUE(CScene::g_scene.AddAvatar(player));
  const auto scored = [] { return g_GameSettings.GetLevelStats(0)->GetTotal(TrainingJump::kScoreStatistic); };
  // The first field is the score to report, 25 and 7, so the total tells which trigger reported.
  // The second field, given to JumpOn only, makes it start switched on.
  Place({"JumpOff TrainingJumpScoreTrigger 0 0 0 0 0xF3581855=int:25",
         "JumpOn TrainingJumpScoreTrigger 5 0 0 0 0xF3581855=int:7 0x3543808E=int:1"});
  EXPECT_EQ(State(TrainingJump::Of(Object("JumpOff"))), "InActive");
  Fire("JumpOff", ScriptEvent::kPlayerEnter);
  EXPECT_EQ(scored(), 0u);
  Fire("JumpOff", TrainingJump::kSwitchOnMessage);
  Fire("JumpOff", ScriptEvent::kPlayerEnter);
  Fire("JumpOff", ScriptEvent::kPlayerEnter);
  // The entry while off gave 0, the first one after switching on gave 25, and the second added
  // nothing; a repeated report would give 50.
  EXPECT_EQ(scored(), 25u);
  EXPECT_EQ(State(TrainingJump::Of(Object("JumpOff"))), "Done");
  // Placed on, it is switched off and on, then stopped: no score.
  Fire("JumpOn", TrainingJump::kSwitchOffMessage);
  Fire("JumpOn", ScriptEvent::kPlayerEnter);
  Fire("JumpOn", TrainingJump::kSwitchOnMessage);
  Fire("JumpOn", ScriptMessage::kDisablePermanently);
  Fire("JumpOn", ScriptEvent::kPlayerEnter);
  // A score from JumpOn, either while it was off or after the permanent stop, would raise the
  // total to 32.
  EXPECT_EQ(scored(), 25u);
}

}  // namespace medal_triggers_test
