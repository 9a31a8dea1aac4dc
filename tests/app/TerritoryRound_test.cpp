// The demo level's territories (map variation 14) in a two-player split screen, played
// with input files as the game loop runs them: player 0 (the Allies) starts on the
// Allied ground and is told it is his own; he walks north out of it onto neutral
// ground and back into it. Player 1 (the Axis) stands on the Axis ground, his own.
// Played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "player/PlayerMP/PlayerMP.h"
#include "scene/CScene.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/areas/TerritoryTrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/SplitScreenRound.h"

namespace territory_round {

constexpr int kPlayers = 2;
constexpr int kFrames = 240;
constexpr uint8_t kTerritoryVariation = 14;

struct RoundFrame {
  int32_t territory[kPlayers] = {-1, -1};
  float y = 0.0f;
};

struct Round {
  std::vector<RoundFrame> frames;
  int territories = 0;
};

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

int CountTerritories() {
  int count = 0;
  for (TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    if (*it != nullptr && TerritoryTrigger::Of((*it)->GetBSObject()) != nullptr) ++count;
  }
  return count;
}

Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kTerritoryVariation,
       {KESTREL_SOURCE_DIR "/tests/app/ctf_player0_input.txt", kestrel::test::kStillInput},
       {},
       0.0f});
  run.territories = CountTerritories();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    RoundFrame seen;
    for (int index = 0; index < kPlayers; ++index) {
      if (PlayerMP* player = MatchPlayer(index)) seen.territory[index] = player->GetTerritory();
    }
    if (PlayerMP* player0 = MatchPlayer(0)) seen.y = player0->GetPosition().y;
    run.frames.push_back(seen);
  }

  return run;
}

TEST(TerritoryRound, PlayersAreToldTheirOwnGroundAndNeutralGroundAsTheyWalkTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first.territories, 2) << "the variation's two territories";

  // Player 0's ground, frame by frame, with each change kept once.
  std::vector<int32_t> player0;
  for (const RoundFrame& seen : first.frames) {
    if (player0.empty() || player0.back() != seen.territory[0]) player0.push_back(seen.territory[0]);
  }
  EXPECT_EQ(player0, (std::vector<int32_t>{PlayerMP::kTerritoryOwn, PlayerMP::kTerritoryNeutral, PlayerMP::kTerritoryOwn}));
  EXPECT_EQ(first.frames.back().territory[1], PlayerMP::kTerritoryOwn) << "the Axis player on the Axis ground";

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].territory[0], first.frames[frame].territory[0]) << frame;
    EXPECT_EQ(second.frames[frame].territory[1], first.frames[frame].territory[1]) << frame;
    EXPECT_EQ(second.frames[frame].y, first.frames[frame].y) << frame;
  }
}

}  // namespace territory_round
