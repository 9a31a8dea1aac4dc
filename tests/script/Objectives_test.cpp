// With no scripted objectives or multiplayer modes, what the game loop and scoring
// read from them is plainly none: no objectives, no round winner, no end camera, and a
// map rotation that has no next level.

#include <gtest/gtest.h>

#include "game/Services.h"
#include "script/MPUtilities.h"
#include "script/MapCycle.h"
#include "script/MultiPlayerLevelEnder.h"
#include "script/ObjectiveBaseClass.h"
#include "script/ObjectiveServices.h"
#include "script/PlayerObjectives.h"
#include "tests/support/SavedHooks.h"

namespace {

TEST(Objectives, ListIsEmptyAndTheHookFindsNoEntry) {
  PlayerObjectives* objectives = PlayerObjectives::Instance();
  ASSERT_NE(objectives, nullptr);
  EXPECT_EQ(objectives->GetNumTotalObjectives(), 0);
  EXPECT_STREQ(objectives->GetObjectiveText(1), "");
  EXPECT_EQ(objectives->GetObjectiveType(1), 0);
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  FillObjectiveServices();
  kestrel::game::ObjectiveInfo info;
  ASSERT_NE(kestrel::game::g_services.playerObjective, nullptr);
  EXPECT_FALSE(kestrel::game::g_services.playerObjective(1, &info));
}

TEST(Multiplayer, ClockEndIsADrawWithoutEndCamera) {
  ETeam team = ETEAM_2;
  Player* winner = reinterpret_cast<Player*>(&team);
  MPUtilities::GetRoundWinner(&team, &winner);
  EXPECT_EQ(team, ETEAM_NONE);
  EXPECT_EQ(winner, nullptr);
  MultiPlayerLevelEnder::AddToSceneGraph(team, winner, 299.7f, true, true);
  EXPECT_FALSE(MultiPlayerLevelEnder::IsUsingStaticCam());
  EXPECT_EQ(ObjectiveBaseClass::GetCurrentMode(), nullptr);
}

TEST(MapCycle, AdvanceFindsNoNextLevelAndFinishes) {
  GameSettings::MapCycle cycle;
  cycle.LoadCycleWithCurrentSettings();
  EXPECT_FALSE(cycle.IsFinished());
  EXPECT_EQ(cycle.CallNextLevel(), 0u);
  EXPECT_TRUE(cycle.IsFinished());
  EXPECT_EQ(cycle.GetLevelsPlayed(), 1);
}

TEST(MapCycle, ReplayIsConsumedWithoutAdvancing) {
  GameSettings::MapCycle cycle;
  cycle.ReplayCurrentLevel();
  EXPECT_EQ(cycle.CallNextLevel(), 0u);
  EXPECT_FALSE(cycle.IsFinished());
  EXPECT_EQ(cycle.GetLevelsPlayed(), 0);
  EXPECT_EQ(Xml::MapCycleHandler::GetInstance()->m_pMapCycle, nullptr);
}

}  // namespace
