// Every map variation of the demo level played as a two-player split-screen match
// (`kestrel --players 2`), as the game loop plays it: each variation's mode is the one
// numbered as its objective type, and player 0 shoots player 1, who comes back at a
// start the variation places: in the team games one of his side's, in deathmatch,
// every player for himself, one of anyone's (side 0). Each view's heads-up display
// follows the mode: the frag counter shows the player's or his side's score in the
// modes that keep one and nothing in the others.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/SpawnPoints.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/SplitScreenRound.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudRanking.h"

namespace match_variations {

constexpr int kFrames = 300;
constexpr int kShotPlayer = 1;
constexpr uint8_t kDeathmatch = 1;
// A respawned player stands this near the start he was given.
constexpr float kAtStart = 0.5f;

struct Variation {
  uint8_t variation;
  int32_t objectiveType;  // 0: the split-screen option's own
  bool modeObject;        // a mode object of the objective base
};

// Variations 0, 14 and 15 hold no mode: the match keeps the split-screen option's
// team game. The bomb run's sites set its type without a mode object.
constexpr Variation kVariations[] = {
    {0, 0, false},   {1, 1, true},   {2, 2, true},   {3, 3, true},   {4, 4, false},  {5, 5, true},
    {6, 6, true},    {7, 7, true},   {8, 8, true},   {9, 9, true},   {10, 10, true}, {11, 11, true},
    {12, 12, true},  {13, 13, true}, {14, 0, false}, {15, 0, false},
};

struct Played {
  int variation = -1;
  int32_t objectiveType = 0;
  bool modeObject = false;
  bool teamGame = false;
  int diedAt = -1;
  int backAt = -1;
  bool startInVariation = false;
  bool startOfHisSide = false;
  float distanceFromStart = -1.0f;
  // Each view's frag counter text and its player's score at the end.
  std::string frags[2];
  int32_t scores[2] = {};
};

// The modes whose frag counter keeps a score.
bool KeepsScore(int32_t objectiveType) {
  for (int32_t scoring : {1, 2, 6, 7, 8, 10, 11, 13}) {
    if (objectiveType == scoring) return true;
  }
  return false;
}

CHeadsUpDisplay* ViewHud(int view) { return HudOf(CScene::g_scene.GetCamera(view)); }

std::string FragText(int view) {
  CHeadsUpDisplay* hud = ViewHud(view);
  HudObject* object = hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(hud::HudFragCounter::kTextId)) : nullptr;
  FontObject* text = object != nullptr ? object->AsFontObject() : nullptr;
  if (text == nullptr) return "?";
  std::string narrow;
  for (const unsigned short* c = text->GetText(); *c != 0; ++c) narrow.push_back(static_cast<char>(*c));
  return narrow;
}

IAvatarContext* Avatar(int index) { return PlayerContextOf(CScene::g_scene.GetAvatar(index)); }

Played Play(const Variation& v) {
  Played played;
  kestrel::test::SplitScreenRound round(
      {v.variation,
       {kestrel::test::kMatchPlayer0Input, kestrel::test::kMatchPlayer1Input},
       {},
       0.0f});
  played.variation = g_GameSettings.GetMapVariation();
  played.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  played.modeObject = ObjectiveBaseClass::GetCurrentMode() != nullptr;
  played.teamGame = g_GameSettings.IsMultiplayerTeamGame();
  for (int frame = 0; frame < kFrames; ++frame) {
    // The starts drawn for the players put them anywhere among their side's.
    if (frame == kestrel::test::kTurnToFaceFrame) kestrel::test::TurnToFace(0, 1);
    round.PlayFrame();
    const IAvatarContext* shot = Avatar(kShotPlayer);
    if (shot == nullptr) continue;
    const bool alive = shot->GetHealth() > 0.0f;
    if (played.diedAt < 0 && !alive) played.diedAt = frame;
    if (played.diedAt >= 0 && played.backAt < 0 && alive) played.backAt = frame;
  }
  for (int view = 0; view < 2; ++view) {
    played.frags[view] = FragText(view);
    if (const IAvatarContext* player = Avatar(view)) {
      played.scores[view] = g_GameSettings.GetMPScore(player->GetPlayerIndex(), player->GetTeamEnum() - 1);
    }
  }
  IAvatarContext* shot = Avatar(kShotPlayer);
  if (shot == nullptr || played.backAt < 0) return played;
  const TriggerObject* start = kestrel::test::SplitScreenRound::GivenStart(kShotPlayer);
  if (start == nullptr) return played;
  played.startInVariation = MPUtilities::IsObjectInMapVariation(start, v.variation);
  // His side: his team in a team game, 0 (anyone's) in deathmatch.
  played.startOfHisSide = start->GetProperty().GetInt(PlacedTriggerField::kSpawnPlayerIndex) ==
                          static_cast<int32_t>(GetPlayerSpawnPointId(shot));
  played.distanceFromStart = kestrel::test::SplitScreenRound::DistanceFromGivenStart(kShotPlayer);
  return played;
}

TEST(MatchVariations, EachVariationPlaysItsModeAndTheShotPlayerComesBackAtOneOfItsStarts) {
  kestrel::test::StartProgramOnDemoDisc();
  for (const Variation& v : kVariations) {
    const Played played = Play(v);
    const std::string label = "variation " + std::to_string(v.variation);
    EXPECT_EQ(played.variation, v.variation) << label;
    EXPECT_EQ(played.modeObject, v.modeObject) << label;
    if (v.objectiveType != 0) {
      EXPECT_EQ(played.objectiveType, v.objectiveType) << label;
    }
    ASSERT_GE(played.diedAt, 0) << label << ": player 0's shots never killed player 1";
    ASSERT_GT(played.backAt, played.diedAt) << label << ": player 1 never came back";
    EXPECT_EQ(played.teamGame, v.variation != kDeathmatch) << label;
    EXPECT_TRUE(played.startInVariation) << label;
    EXPECT_TRUE(played.startOfHisSide) << label;
    EXPECT_LT(played.distanceFromStart, kAtStart) << label;
    for (int view = 0; view < 2; ++view) {
      const std::string expected = KeepsScore(played.objectiveType) ? std::to_string(played.scores[view]) : "";
      EXPECT_EQ(played.frags[view], expected) << label << ", view " << view;
    }
  }
}

}  // namespace match_variations
