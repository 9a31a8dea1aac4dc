// A round of the demo level's team deathmatch (map variation 2) in a two-player split
// screen, played to a score limit of 1 with the split-screen match's input files:
// player 0's kill scores for his side (the Allies), which reaches the limit in that
// frame; the round end starts, the announcer names the Allies, and five seconds later
// the round is recorded completed with the Allies as winners. Played twice alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/match/ObjectiveBaseClass.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "tests/app/SplitScreenRound.h"
#include "ui/CUIManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudRanking.h"

namespace deathmatch_round {

constexpr int kPlayers = 2;
constexpr int kFrames = 420;
constexpr uint8_t kTeamDeathmatchVariation = 2;

struct RoundFrame {
  bool roundEnded = false;
  bool levelCompleted = false;
  bool statisticsOpen = false;  // the front end's statistics screen of the round
  int32_t alliedScore = 0;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t objectiveType = 0;
  bool modeMade = false;
  int winningTeamField = 0;
  std::vector<uint32_t> announced;
  // Each view's frag counter and ranking texts at the round's end.
  std::string frags[kPlayers];
  std::string ranks[kPlayers];
  int32_t axisScore = 0;
};

// The text of a view's HUD object (a text object), or "?" when the view has none.
std::string ViewText(int view, uint32_t id) {
  CHeadsUpDisplay* hud = HudOf(CScene::g_scene.GetCamera(view));
  HudObject* object = hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(id)) : nullptr;
  FontObject* text = object != nullptr ? object->AsFontObject() : nullptr;
  if (text == nullptr) return "?";
  std::string narrow;
  for (const unsigned short* c = text->GetText(); *c != 0; ++c) narrow.push_back(static_cast<char>(*c));
  return narrow;
}

Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round({kTeamDeathmatchVariation,
                                         {KESTREL_SOURCE_DIR "/tests/app/match_player0_input.txt",
                                          KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt"},
                                         {1},
                                         0.0f});
  SCoreGameSettings& core = round.Core();
  run.modeMade = ObjectiveBaseClass::GetCurrentMode() != nullptr;
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    run.frames.push_back({MultiPlayerLevelEnder::IsAddedToSceneGraph(), g_GameSettings.IsLevelCompleted(),
                          CUIManager::GetGameState() == CUIManager::GS_MP_STATS, core.mpTeamRoundPoints[0]});
  }
  run.winningTeamField = core.GetWinningTeam();
  run.axisScore = core.mpTeamRoundPoints[1];
  for (int view = 0; view < kPlayers; ++view) {
    run.frags[view] = ViewText(view, hud::HudFragCounter::kTextId);
    run.ranks[view] = ViewText(view, hud::HudRanking::kTextId);
  }
  run.announced = MultiPlayerNarrator::GetAnnouncedAliases();

  return run;
}

TEST(DeathmatchRound, TheAlliesKillReachesTheLimitAndWinsTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first.modeMade) << "the variation's team deathmatch object";
  EXPECT_EQ(first.objectiveType, CGameSettings::kObjectiveTeamPoints);

  int scored = -1, ended = -1, completed = -1, statistics = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    const RoundFrame& seen = first.frames[frame];
    if (scored < 0 && seen.alliedScore >= 1) scored = frame;
    if (ended < 0 && seen.roundEnded) ended = frame;
    if (completed < 0 && seen.levelCompleted) completed = frame;
    if (statistics < 0 && seen.statisticsOpen) statistics = frame;
  }
  ASSERT_GT(scored, 30);
  // The mode sees the limit in the frame after the kill scored (its check runs in the
  // scene's update, before the shot lands).
  EXPECT_GE(ended, scored);
  EXPECT_LE(ended, scored + 1);
  ASSERT_GT(completed, ended);
  EXPECT_EQ(statistics, completed) << "the round's statistics open as its level is completed";
  EXPECT_EQ(first.winningTeamField, 1);
  EXPECT_EQ(first.announced, (std::vector<uint32_t>{0x074A79C8}));  // "the Allies win"
  // Each view's frag counter shows its side's score and its ranking the side's place.
  EXPECT_EQ(first.frags[0], "1");
  EXPECT_EQ(first.frags[1], std::to_string(first.axisScore));
  EXPECT_NE(first.ranks[0], "?");
  EXPECT_NE(first.ranks[0], first.ranks[1]);

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].roundEnded, first.frames[frame].roundEnded) << frame;
    EXPECT_EQ(second.frames[frame].levelCompleted, first.frames[frame].levelCompleted) << frame;
    EXPECT_EQ(second.frames[frame].alliedScore, first.frames[frame].alliedScore) << frame;
  }
  EXPECT_EQ(second.frags[0], first.frags[0]);
  EXPECT_EQ(second.ranks[1], first.ranks[1]);
}

}  // namespace deathmatch_round
