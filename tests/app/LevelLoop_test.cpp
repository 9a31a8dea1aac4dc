// The outer level loop as the program runs it: after every level the game data is
// valid, so the settings' start-up between levels keeps the player's profile (medals,
// finished missions, the chosen language) instead of resetting it as on a cold boot.

#include <gtest/gtest.h>

#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/Game.h"
#include "game/flow/StartUp.h"
#include "script/match/MapCycle.h"
#include "tests/app/ProgramStartUp.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "ui/CUIManager.h"
#include "world/CSkyBox.h"
#include "world/SphericalCardOccluder.h"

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

// The level load's "Skybox" phase gives the scene the level's sky box; the demo level
// names its sky mesh, so the sky is drawn with its model and the screen does not clear
// itself. Its stream brings one occluder. Shutdown destroys the sky box, lets the screen
// clear again and empties the occluders.
TEST(OuterLevelLoop, TheDemoLevelHasADrawnSkyBoxAndOneOccluder) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CSkyBox* sky = CSkyBox::GetInstance();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(CScene::g_scene.GetSkyBox(), sky);
  EXPECT_TRUE(sky->IsDrawEnabled());
  EXPECT_FALSE(sky->HasSecondMesh());
  ASSERT_NE(sky->GetMesh(0), nullptr);
  EXPECT_NE(sky->GetMesh(0)->GetModel(0), nullptr);
  EXPECT_FALSE(g_screen.GetClear());
  const SphericalCardOccluderManager* occluders = SphericalCardOccluderManager::g_SphericalCardOccluderResourceHandler;
  ASSERT_NE(occluders, nullptr);
  ASSERT_EQ(occluders->GetCount(), 1);
  EXPECT_EQ(occluders->GetRecord(0).centre, CVector3(0, 40, 2));
  EXPECT_EQ(occluders->GetRecord(0).triggerOuterRadius, 80.0f);
  EndLevelByChangeRequest();
  EXPECT_EQ(CSkyBox::GetInstance(), nullptr);
  EXPECT_TRUE(g_screen.GetClear());
  EXPECT_EQ(occluders->GetCount(), 0);
}

// A match with the rotation on starts the rotation's current level and plays its
// variation (a level without one plays the block's default variation); once the
// match is left, the next level start goes back to the front end, out of multiplayer.
TEST(OuterLevelLoop, AMatchWithTheRotationOnPlaysTheRotationsCurrentLevel) {
  StartProgramOnDemoDisc();
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings savedCore = core;
  const uint32_t savedLevel = Game::s_Game.levelInfo.GetCurrentLevel()->nameCrc;
  const int32_t savedUiState = CUIManager::GetGameState();
  // A match already under way: the level start does not load the rotation from its
  // file over the one built here.
  QorLoaderRvl& loader = *QorLoaderRvl::InstanceRvl();
  const bool savedValid = loader.IsGameDataValid();
  loader.SetGameDataValid(true);
  GameLoop_InitLevel();  // publishes the rotation
  GameSettings::MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  ASSERT_NE(cycle, nullptr);
  const GameSettings::MapCycle savedCycle = *cycle;

  core.mpGameFlags |= SCoreGameSettings::kMultiplayer;
  core.mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
  core.checkpoint.checkpointFlags = 0x60;  // default variation 6
  core.mpMapCycleIndex = 5;
  // The demo disc's level table holds its one level only: the rotation plays it.
  const struct {
    uint8_t entryVariation;
    int32_t played;
  } cases[] = {{9, 9}, {255, 6}};
  for (const auto& c : cases) {
    cycle->Clear();
    cycle->AddLevel("2_1", c.entryVariation, -1);
    Game::s_Game.levelInfo.SelectLevel(0);
    GameLoop_InitLevel();
    EXPECT_EQ(Game::s_Game.levelInfo.GetCurrentLevel()->nameCrc, ZQ::CRC32::CalcIString("2_1"));
    EXPECT_EQ(core.mpMapCycleIndex, 0);
    EXPECT_EQ(g_GameSettings.GetMapVariation(), c.played) << int{c.entryVariation};
    EXPECT_TRUE(g_GameSettings.IsMultiplayer());
  }

  cycle->SetReturnToFrontEnd(true);
  GameLoop_InitLevel();
  EXPECT_FALSE(g_GameSettings.IsMultiplayer());
  EXPECT_FALSE(cycle->ReturnsToFrontEnd());
  EXPECT_EQ(CUIManager::GetGameState(), 14);  // the front end

  *cycle = savedCycle;
  core = savedCore;
  Game::s_Game.levelInfo.SelectLevel(savedLevel);
  GameLoop_InitLevel();
  CUIManager::SetGameState(savedUiState);
  loader.SetGameDataValid(savedValid);
}

}  // namespace
