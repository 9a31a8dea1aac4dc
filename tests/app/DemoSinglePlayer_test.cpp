// The single player on the demo level: he starts with his start's weapons (the rifle in
// hand, the pistol put away), his maximum health follows the difficulty (the tuning's
// value of difficulties 0 to 3, 1.0 for any other), his health regenerates after the
// tuning's delay at the tuning's rate, and the level's mission objective is in his
// objective list with its localised text, as the summary's hook reads it.

#include <gtest/gtest.h>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "game/flow/GameLoop.h"
#include "input/PortPlayer.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/level/PlayerObjectives.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"

namespace demo_single_player_test {

namespace {

// Every test gets a freshly begun level and the single player found in it. The fixture only
// borrows the player's pointer, so it is good for the one test. GoogleTest calls TearDown even
// after a fatal failure in SetUp, so the level is ended either way.
class DemoSinglePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    // The lookup comes after the level has begun, since the player is sought in the running level.
    player_ = SceneNodeCast<PlayerSP>(kestrel::test::LocalPlayerOfPort(0));
    // A fatal failure here skips the test body, which is why the tests use player_ without
    // checking it again.
    ASSERT_NE(player_, nullptr);
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  PlayerSP* player_ = nullptr;
};

TEST_F(DemoSinglePlayer, HeStartsWithHisStartsWeapons) {
  const PlayerWeaponObject* held = player_->GetCurrentPlayerWeapon();
  const PlayerWeaponObject* second = player_->Inventory().GetSecondary();
  ASSERT_NE(held, nullptr);
  ASSERT_NE(second, nullptr);
  const TriggerObject* start = player_->GetSpawnTrigger();
  ASSERT_NE(start, nullptr);
  // The expected weapons are read from the start trigger he spawned at, not written out here, so
  // the test holds when the level names other weapons.
  EXPECT_EQ(held->GetDefinitionCrc(), start->GetEnum(PlacedTriggerField::kStartPrimaryWeapon));
  EXPECT_EQ(second->GetDefinitionCrc(), start->GetEnum(PlacedTriggerField::kStartSecondaryWeapon));
  // Compares pointers: the weapon in hand must be the very object in the primary slot, not just
  // one of the same definition.
  EXPECT_EQ(player_->Inventory().GetPrimary(), held);
  // The start's grenades, put away, the count it names.
  const PlayerWeaponObject* grenade = player_->GetGrenadePlayerWeapon();
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(grenade->GetDefinitionCrc(), start->GetEnum(PlacedTriggerField::kStartGrenadeType));
  // Clip and reserve are added up, so only the total matters, not how the grenades are split
  // between them.
  EXPECT_EQ(grenade->GetClip() + grenade->GetReserve(), static_cast<int>(start->GetProperty().GetInt(PlacedTriggerField::kStartGrenadeCount)));
  EXPECT_TRUE(grenade->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
}

TEST_F(DemoSinglePlayer, HisMaximumHealthFollowsTheDifficulty) {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  ASSERT_NE(core, nullptr);
  const int32_t difficulty = core->difficulty;
  // The tuning and the settings are globals that outlive this test, so both are saved here and put
  // back at the end.
  float saved[4];
  for (int k = 0; k < 4; ++k) saved[k] = g_playerTuning.maximumHealth[k];
  // Four different values, none of them 1.0, so a wrong index or the fallback cannot pass for the
  // right entry.
  const float byDifficulty[4] = {150.0f, 100.0f, 75.0f, 50.0f};
  for (int k = 0; k < 4; ++k) g_playerTuning.maximumHealth[k] = byDifficulty[k];
  // The last three rows lie outside the table: -1 reads entry 1 and gives 100, while 4 and -2 give
  // 1.0.
  const struct {
    int32_t difficulty;
    float health;
  } cases[] = {{0, 150.0f}, {1, 100.0f}, {2, 75.0f}, {3, 50.0f}, {-1, 100.0f}, {4, 1.0f}, {-2, 1.0f}};
  for (const auto& c : cases) {
    core->difficulty = c.difficulty;  // -1: not set, which plays as difficulty 1
    // EXPECT, not ASSERT: a failed row must not leave the test before the globals are restored
    // below.
    EXPECT_EQ(player_->GetHealthMax(), c.health) << c.difficulty;
  }
  core->difficulty = difficulty;
  for (int k = 0; k < 4; ++k) g_playerTuning.maximumHealth[k] = saved[k];
}

TEST_F(DemoSinglePlayer, HisHealthRegeneratesAtTheTuningsDelayAndRate) {
  player_->ResetHealthRegenerateDelay();
  EXPECT_EQ(player_->Health().GetRegenerateDelay(), g_playerTuning.healthRegenerateDelay);
  // The rate is a sum, so the tuning's value alone would not match whenever the settings give a
  // bonus.
  EXPECT_EQ(player_->Health().GetRegenerationRate(),
            g_playerTuning.healthRegenerationRate + g_GameSettings.GetHealthRegenBonus());
}

TEST_F(DemoSinglePlayer, TheLevelsMissionObjectivesAreListedWithTheirTextsTheFirstAndTheSideOneGiven) {
  const PlayerObjectives& objectives = *PlayerObjectives::Instance();
  const struct {
    int index;
    const char* text;
    bool visible;
    CVector3 position;
    int type;
  } cases[] = {
      {1, "ObjectiveGuard", true, CVector3(4.0f, 18.0f, 0.0f), PlayerObjectives::kTypePrimary},
      {2, "ObjectiveExit", false, CVector3(10.0f, 11.0f, 0.0f), PlayerObjectives::kTypePrimary},
      {3, "ObjectiveTarget", true, CVector3(130.0f, -40.0f, 0.0f), PlayerObjectives::kTypeSecondary},
  };
  EXPECT_EQ(objectives.GetNumTotalObjectives(), 3);
  EXPECT_TRUE(objectives.AtLeastOnePrimaryObjectiveExists());
  ASSERT_NE(kestrel::game::g_services.playerObjective, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(c.text));
    // Needed before the comparisons below, because EXPECT_STREQ takes two null strings as equal
    // and a missing text would pass.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(objectives.GetObjectiveText(c.index), text);
    EXPECT_EQ(objectives.IsObjectiveVisible(c.index), c.visible);
    EXPECT_FALSE(objectives.GetObjectiveStatus(c.index));
    // None of the expected places is the origin, so a call that leaves this unwritten fails the
    // comparison.
    CVector3 position(0.0f, 0.0f, 0.0f);
    objectives.GetObjectivePos(c.index, position);
    EXPECT_EQ(position, c.position);
    kestrel::game::ObjectiveInfo info;
    // Fatal on failure, since info is only worth reading once the hook has reported success.
    ASSERT_TRUE(kestrel::game::g_services.playerObjective(c.index, &info));
    EXPECT_STREQ(info.text, text);
    EXPECT_EQ(info.type, c.type);
  }
  kestrel::game::ObjectiveInfo info;
  // Index 4 is one past the last of the three objectives, and the hook must refuse it.
  EXPECT_FALSE(kestrel::game::g_services.playerObjective(4, &info));
}

}  // namespace

}  // namespace demo_single_player_test
