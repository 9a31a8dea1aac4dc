// The kill messages of a match: who killed whom on every view but the victim's, and
// the victim's own line, in a team game and in a free-for-all; and the fatal hit of a
// player that posts them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Registry.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "player/PlayerMP/PlayerMP.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "script/match/MPUtilities.h"
#include "script/services/ScriptSteps.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/TextMessageHandler.h"
#include "ui/UiServices.h"

namespace player_mp_kills_test {

using System::StringTable;

// The views of the tests' players (cameras live in the program image, as the scene's
// do), their message lines emptied.
CHudCamera* Cameras() {
  static CHudCamera cameras[3];
  return cameras;
}

constexpr int kPlayers = 3;
const char* const kNames[kPlayers] = {"Able", "Baker", "Charlie"};

// The kill texts as a string archive gives them (the team line puts the victim first
// to show the numbered placeholders at work).
void AddKillTexts(bool withOwnSuicideLine) {
  StringTable::AddCopy(MPUtilities::kTextTeamKillLine, "%3 <- %1 %2", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextKilledEnemyVerb, "shot", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextKilledTeamMateVerb, "betrayed", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextKilledSelfVerb, "blew himself up", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextFreeForAllKillLine, "%1 got %2", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextKilledBy, "Killed by %1", StringTable::kGameLevelTable);
  if (withOwnSuicideLine) {
    StringTable::AddCopy(MPUtilities::kTextYouKilledYourself, "Oops", StringTable::kGameLevelTable);
  }
}

// Three players of a match, each with his view, players 0 and 2 on the Allied side and
// player 1 on the Axis side; the kill messages reach the views through the front end's
// steps, put back afterwards.
class PlayerMPKills : public testing::Test {
 protected:
  kestrel::test::SavedHooks<kestrel::script::Steps> savedSteps_{kestrel::script::g_steps};

  void SetUp() override {
    FillScriptSteps();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    g_GameSettings.AttachCoreSettings(&core_);
    System::Registry::Manager::InitClass();
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = kPlayers;
    const int8_t sides[kPlayers] = {0, 1, 0};
    CScene::g_scene.Reset();
    cameras_ = Cameras();
    for (int index = 0; index < kPlayers; ++index) {
      Messages(index) = TextMessageHandler{};
      core_.mpPlayers[index].team = sides[index];
      core_.mpPlayers[index].profileIndex = static_cast<uint8_t>(index);
      g_GameSettings.SetMPPlayerName(index, kNames[index]);
      cameras_[index].SetPlayerIndex(static_cast<uint8_t>(index));
      CScene::g_scene.AddCamera(&cameras_[index]);
      players_[index].SetPlayerIndex(index);
      CScene::g_scene.AddAvatar(&players_[index]);
    }
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    StringTable::RemoveAll(StringTable::kGameLevelTable);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  TextMessageHandler& Messages(int index) { return cameras_[index].GetHUD().GetTextMessageHandler(); }
  // The last line of each view, empty for a view that got none.
  std::string Last(int index) { return Messages(index).GetNumAdded() > 0 ? Messages(index).GetLastText() : ""; }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  CHudCamera* cameras_ = nullptr;
  PlayerMP players_[kPlayers];
};

TEST_F(PlayerMPKills, EveryViewButTheVictimsReadsTheKillAndTheVictimReadsHisKiller) {
  const struct {
    const char* name;
    bool teamGame;
    int victim, killer;
    bool ownSuicideLine;
    const char* broadcast;  // on the views of the others
    const char* own;        // on the victim's view
  } cases[] = {
      {"enemy", true, 1, 0, true, "Baker <- Able shot", "Killed by Able"},
      {"team mate", true, 2, 0, true, "Charlie <- Able betrayed", "Killed by Able"},
      {"suicide", true, 0, 0, true, " <- Able blew himself up", "Oops"},
      {"suicide without its line", true, 0, 0, false, " <- Able blew himself up", "You killed yourself"},
      {"free-for-all", false, 1, 0, true, "Able got Baker", "Killed by Able"},
      {"free-for-all suicide", false, 2, 2, false, "Charlie got blew himself up", "You killed yourself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AddKillTexts(c.ownSuicideLine);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | (c.teamGame ? SCoreGameSettings::kTeamGame : 0);
    int before[kPlayers];
    for (int index = 0; index < kPlayers; ++index) before[index] = Messages(index).GetNumAdded();
    MPUtilities::UpdateKillStats(&players_[c.victim], &players_[c.killer]);
    for (int index = 0; index < kPlayers; ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(Messages(index).GetNumAdded(), before[index] + 1) << "one line a view";
      EXPECT_EQ(Last(index), index == c.victim ? c.own : c.broadcast);
      EXPECT_EQ(Messages(index).GetLastType(), 0);
      EXPECT_EQ(Messages(index).GetLastId(), 0u);
    }
    StringTable::RemoveAll(StringTable::kGameLevelTable);
  }
}

// A string table without the kill texts shows no line but the suicide's own one.
TEST_F(PlayerMPKills, WithoutTheTextsOnlyTheSuicidesOwnLineShows) {
  MPUtilities::UpdateKillStats(&players_[1], &players_[0]);
  for (int index = 0; index < kPlayers; ++index) EXPECT_EQ(Messages(index).GetNumAdded(), 0) << index;
  MPUtilities::UpdateKillStats(&players_[2], &players_[2]);
  EXPECT_EQ(Messages(0).GetNumAdded(), 0);
  EXPECT_EQ(Messages(1).GetNumAdded(), 0);
  EXPECT_EQ(Last(2), "You killed yourself");
}

// The fatal hit of a player, in a match as the level load starts it; the kill messages
// reach the views through the front end's steps, put back afterwards.
class PlayerMPFatalHit : public playertest::PlayerWorld {
 protected:
  kestrel::test::SavedHooks<kestrel::script::Steps> savedSteps_{kestrel::script::g_steps};

  void SetUp() override {
    FillScriptSteps();
    PlayerWorld::SetUp();
    player_.reset();
    core_.mpGameFlags |= SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = 2;
    core_.mpPlayers[1].team = 1;
    core_.mpPlayers[1].profileIndex = 1;
    g_GameSettings.SetMPPlayerName(0, "Able");
    g_GameSettings.SetMPPlayerName(1, "Baker");
    g_playerTuning.classes[PlayerMP::kClassSoldier].healthTotal = 100.0f;
    CScene::g_scene.Reset();
    cameras_ = Cameras();
    for (int index = 0; index < 2; ++index) {
      Messages(index) = TextMessageHandler{};
      cameras_[index].SetPlayerIndex(static_cast<uint8_t>(index));
      CScene::g_scene.AddCamera(&cameras_[index]);
    }
    victim_ = new PlayerMP;
    player_.reset(victim_);
    victim_->SetPlayerIndex(0);
    victim_->Init_Create(0);
    CScene::g_scene.AddAvatar(victim_);
    killer_.SetPlayerIndex(1);
    CScene::g_scene.AddAvatar(&killer_);
    StartAt({0.0f, 0.0f, 0.0f});
    victim_->SetInvincibility(false, 0.0f, 0.0f);
    System::Registry::Manager::InitClass();
    AddKillTexts(false);
  }
  void TearDown() override {
    player_.reset();
    CScene::g_scene.Reset();
    StringTable::RemoveAll(StringTable::kGameLevelTable);
    PlayerWorld::TearDown();
  }
  TextMessageHandler& Messages(int index) { return cameras_[index].GetHUD().GetTextMessageHandler(); }

  CHudCamera* cameras_ = nullptr;
  PlayerMP* victim_ = nullptr;
  PlayerMP killer_;
};

TEST_F(PlayerMPFatalHit, APlayersFatalShotIsToldOnBothViewsOnce) {
  DamageEvent shot;
  shot.InitializeAsGenericDamage(&killer_, victim_, 60.0f);
  victim_->ModifyHealth(-60.0f, shot);
  EXPECT_EQ(Messages(0).GetNumAdded(), 0) << "a hit he survives is no kill";
  victim_->ModifyHealth(-60.0f, shot);
  victim_->ModifyHealth(-60.0f, shot);
  EXPECT_EQ(Messages(1).GetNumAdded(), 1);
  EXPECT_STREQ(Messages(1).GetLastText(), "Able <- Baker shot");
  EXPECT_EQ(Messages(0).GetNumAdded(), 1);
  EXPECT_STREQ(Messages(0).GetLastText(), "Killed by Baker");
}

TEST_F(PlayerMPFatalHit, AnExplosionWithoutAttackerIsASuicideAndASoldiersShotNoKillMessage) {
  DamageEvent blast;
  blast.InitializeAsExplosionDamage(nullptr, victim_, 150.0f, victim_->GetPosition());
  victim_->ModifyHealth(-150.0f, blast);
  EXPECT_STREQ(Messages(0).GetLastText(), "You killed yourself");
  EXPECT_STREQ(Messages(1).GetLastText(), " <- Able blew himself up");

  // A killer that is no player (a soldier, a tank) tells no one.
  victim_->Respawn();
  victim_->SetInvincibility(false, 0.0f, 0.0f);
  const int before[2] = {Messages(0).GetNumAdded(), Messages(1).GetNumAdded()};
  CHudCamera& bystander = Cameras()[2];  // a scene node that is no player
  DamageEvent shot;
  shot.InitializeAsGenericDamage(&bystander, victim_, 150.0f);
  victim_->ModifyHealth(-150.0f, shot);
  ASSERT_LE(victim_->GetHealth(), 0.0f);
  EXPECT_EQ(Messages(0).GetNumAdded(), before[0]);
  EXPECT_EQ(Messages(1).GetNumAdded(), before[1]);
}

}  // namespace player_mp_kills_test
