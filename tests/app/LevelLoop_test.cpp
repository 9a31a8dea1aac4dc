// The outer level loop as the program runs it: after every level the game data is
// valid, so the settings' start-up between levels keeps the player's profile (medals,
// finished missions, the chosen language) instead of resetting it as on a cold boot.

#include <gtest/gtest.h>

#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "tests/app/ProgramStartUp.h"

namespace {

using kestrel::test::EndLevelByChangeRequest;
using kestrel::test::StartProgramOnDemoDisc;

TEST(OuterLevelLoop, TwoLevelsInARowKeepTheProfile) {
  StartProgramOnDemoDisc();
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  Gameloop_BeginLevel();
  core.language = CGameSettings::LANGUAGE_FRE;
  core.profile.campaignMedals[1] = MEDAL_ALL_COMPLETED;
  core.profile.finishedLevels[0].completed = 1;
  core.profile.finishedLevels[0].medals = MEDAL_NO_DEATHS;
  EndLevelByChangeRequest();
  EXPECT_TRUE(QorLoaderRvl::InstanceRvl()->IsGameDataValid());
  EXPECT_EQ(g_pPersistent->gameDataValid, SPersistentBlock::kGameDataValidMark);

  Gameloop_BeginLevel();
  EXPECT_EQ(core.language, CGameSettings::LANGUAGE_FRE);
  EXPECT_EQ(core.profile.campaignMedals[1], MEDAL_ALL_COMPLETED);
  EXPECT_EQ(core.profile.finishedLevels[0].completed, 1);
  EXPECT_EQ(core.profile.finishedLevels[0].medals, MEDAL_NO_DEATHS);
  EndLevelByChangeRequest();
  core = saved;
}

}  // namespace
