// The multiplayer score widgets: the ranking's texts by rank, and the frag counter's
// score of the player or of his side in the modes that keep score.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudRanking.h"

namespace hud_score_widgets_test {

// Keeps the low byte of each 16-bit unit, which is enough for the ASCII texts compared here. The
// text must be non-null and end with a zero unit.
std::string Narrow(const unsigned short* text) {
  std::string narrow;
  for (; *text != 0; ++text) narrow.push_back(static_cast<char>(*text));
  return narrow;
}

// Player 2 of the match, on the Axis side (team enum 2).
class AxisPlayer : public IAvatarContext {
 public:
  int GetTeamEnum() const override { return 2; }
  int GetPlayerIndex() const override { return 2; }
};

class ScoreWidgets : public testing::Test {
 protected:
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer;
    // The two scores differ so that the shown text tells which one was read. The player's index 2
    // is used directly, while the side's score sits at its team enum less one: 2 - 1 = 1, giving
    // 12.
    core_.mpRoundStats[2].points = 7;
    core_.mpTeamRoundPoints[1] = 12;
    g_GameSettings.AttachCoreSettings(&core_);
    // Read while core_ is attached, and put back in TearDown before the old settings return, so
    // both calls work on the same settings.
    savedType_ = g_GameSettings.GetMPLevelObjectiveType();
  }
  void TearDown() override {
    manager_.ClearObjects();
    g_GameSettings.SetMPLevelObjectiveType(savedType_);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // Adds the widget to the manager before Init, which also receives that manager. The id is fixed
  // at 1, so a test should make one widget at a time.
  template <class Widget>
  Widget& Make() {
    auto* widget = new Widget(1);
    manager_.Add(widget, HudManager::kModeNormal);
    widget->Init(0, 16, 0, CVector3{0.0f, 0.0f, 0.0f}, 0, manager_);
    return *widget;
  }

  HudManager manager_;
  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedType_ = 0;
};

TEST_F(ScoreWidgets, RanksOneToFourShowTheirTextsAndOthersLeaveIt) {
  hud::HudRanking& ranking = Make<hud::HudRanking>();
  ASSERT_NE(ranking.GetText(), nullptr);
  const char* expected[] = {"zzz1st", "zzz2nd", "zzz3rd", "zzz4th"};
  for (unsigned int rank = 1; rank <= 4; ++rank) {
    ranking.SetRanking(rank);
    EXPECT_EQ(Narrow(ranking.GetText()->GetText()), expected[rank - 1]);
  }
  // Ranks 5 and 0 lie just outside 1 to 4. Both are ignored, so the text and the stored rank stay
  // at the fourth place set last by the loop.
  ranking.SetRanking(5);
  ranking.SetRanking(0);
  EXPECT_EQ(Narrow(ranking.GetText()->GetText()), "zzz4th");
  EXPECT_EQ(ranking.GetRank(), 4u);
}

TEST_F(ScoreWidgets, TheFragCounterShowsThePlayersOrTheSidesScoreInScoringModesOnly) {
  hud::HudFragCounter& counter = Make<hud::HudFragCounter>();
  AxisPlayer player;
  g_GameSettings.SetMPLevelObjectiveType(3);  // keeps no score: the text stays
  counter.Update(1.0f, &player);
  EXPECT_EQ(Narrow(counter.GetText()->GetText()), "");
  g_GameSettings.SetMPLevelObjectiveType(1);
  counter.Update(1.0f, &player);
  EXPECT_EQ(Narrow(counter.GetText()->GetText()), "7");
  // Adding the team flag alone moves the counter from the player's 7 to his side's 12.
  core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
  counter.Update(1.0f, &player);
  EXPECT_EQ(Narrow(counter.GetText()->GetText()), "12");
}

}  // namespace hud_score_widgets_test
