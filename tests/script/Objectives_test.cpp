// Outside a multiplayer match the round has no winner, no round end starts and there
// is no mode; an empty map rotation has no next level. A reset objective list holds no
// objective for the summary hook to find.

#include <gtest/gtest.h>

#include <string>

#include "core/CRC32.h"
#include "core/Services.h"
#include "core/XmlParser.h"
#include "core/XmlReader.h"
#include "game/Services.h"
#include "player/level/PlayerObjectives.h"
#include "script/match/MPUtilities.h"
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/ObjectiveServices.h"
#include "tests/support/SavedHooks.h"

namespace {

TEST(Objectives, AResetListHoldsNoObjectiveAndTheHookFindsNoEntry) {
  PlayerObjectives* objectives = PlayerObjectives::Instance();
  ASSERT_NE(objectives, nullptr);
  const PlayerObjectives saved = *objectives;
  objectives->Reset();
  EXPECT_EQ(objectives->GetNumTotalObjectives(), 0);
  EXPECT_STREQ(objectives->GetObjectiveText(1), PlayerObjectives::kNoPrimaryText);
  EXPECT_EQ(objectives->GetObjectiveType(1), 0);
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  FillObjectiveServices();
  kestrel::game::ObjectiveInfo info;
  ASSERT_NE(kestrel::game::g_services.playerObjective, nullptr);
  EXPECT_FALSE(kestrel::game::g_services.playerObjective(1, &info));
  *objectives = saved;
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

// A rotation file's level elements are read as the rotation's flow says: a medley
// takes its score limits from the variations, a single round has none, a tug of war
// puts each level at its own index; names keep six characters.
TEST(MapCycle, TheReaderFillsTheEntriesAsTheFlowSays) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  Xml::MapCycleHandler* handler = Xml::MapCycleHandler::GetInstance();
  GameSettings::MapCycle* const previous = handler->m_pMapCycle;
  Xml::MapCycleHandler::Install();
  const std::string document =
      "<MapCycle><Level value=\"2_1\" variation=\"1\" id=\"2\" nextIdAxis=\"255\" nextIdAllies=\"255\"/>"
      "<Level value=\"3_2long\" variation=\"2\" id=\"0\" nextIdAxis=\"2\" nextIdAllies=\"2\"/></MapCycle>";
  const struct {
    GameSettings::MapCycle::Flow flow;
    int firstIndex, secondIndex;
    int32_t firstLimit, secondLimit;
  } cases[] = {
      {GameSettings::MapCycle::kMedley, 0, 1, 20, -1},
      {GameSettings::MapCycle::kSingleRound, 0, 1, -1, -1},
      {GameSettings::MapCycle::kTugOfWar, 2, 0, -1, -1},
  };
  for (const auto& c : cases) {
    GameSettings::MapCycle cycle;
    cycle.SetFlow(c.flow);
    handler->m_pMapCycle = &cycle;
    ASSERT_TRUE(Xml::BufferReader(document.data(), static_cast<uint32_t>(document.size()), Xml::kParseModeFinal,
                                  "mapcycle.xml"));
    EXPECT_EQ(cycle.GetLevelCount(), 2);
    const GameSettings::MapCycle::Entry& first = cycle.GetEntry(c.firstIndex);
    const GameSettings::MapCycle::Entry& second = cycle.GetEntry(c.secondIndex);
    EXPECT_STREQ(first.name, "2_1");
    EXPECT_EQ(first.nameCrc, ZQ::CRC32::CalcString("2_1"));
    EXPECT_EQ(first.variation, 1);
    EXPECT_EQ(first.scoreLimit, c.firstLimit);
    EXPECT_STREQ(second.name, "3_2lon");
    EXPECT_EQ(second.variation, 2);
    EXPECT_EQ(second.scoreLimit, c.secondLimit);
  }
  handler->m_pMapCycle = previous;
}

// Nine entries at most: a tenth level or an index past the last is refused.
TEST(MapCycle, LevelsPastTheLastEntryAreRefused) {
  GameSettings::MapCycle cycle;
  for (int i = 0; i < GameSettings::MapCycle::kMaxLevels; ++i) EXPECT_TRUE(cycle.AddLevel("2_1", 1, -1));
  EXPECT_FALSE(cycle.AddLevel("2_2", 1, -1));
  EXPECT_EQ(cycle.GetLevelCount(), GameSettings::MapCycle::kMaxLevels);
  EXPECT_EQ(cycle.GetFlow(), GameSettings::MapCycle::kMedley);
  EXPECT_FALSE(cycle.AddTOWLevel(GameSettings::MapCycle::kMaxLevels, "2_2", 1, 0, 0));
  EXPECT_TRUE(cycle.AddTOWLevel(8, "2_2", 3, 255, 4));
  EXPECT_EQ(cycle.GetEntry(8).nextAfterAxisWin, 255);
  EXPECT_EQ(cycle.GetEntry(8).nextAfterAlliedWin, 4);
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
