// The demo level's territories (map variation 11) in a two-player split screen, played
// with input files as the game loop runs them: player 0 (the Allies) starts on the
// Allied ground and is told it is his own; he walks north out of it onto neutral
// ground and back into it. Player 1 (the Axis) stands on the Axis ground, his own.
// Played twice alike.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/PlayerMP/PlayerMP.h"
#include "scene/CScene.h"
#include "script/MultiPlayerLevelEnder.h"
#include "script/TerritoryTrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace territory_round {

namespace wpad = kestrel::wpad;

constexpr int kPlayers = 2;
constexpr int kFrames = 240;
constexpr uint8_t kTerritoryVariation = 11;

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
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  core.checkpoint.checkpointFlags =
      static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | kTerritoryVariation << 4);
  const int32_t savedType = g_GameSettings.GetMPLevelObjectiveType();

  kestrel::test::FramedInputFile remotes[kPlayers] = {
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/ctf_player0_input.txt"),
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/still_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  run.territories = CountTerritories();
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : remotes) ++remote.frame;
    RoundFrame seen;
    for (int index = 0; index < kPlayers; ++index) {
      if (PlayerMP* player = MatchPlayer(index)) seen.territory[index] = player->GetTerritory();
    }
    if (PlayerMP* player0 = MatchPlayer(0)) seen.y = player0->GetPosition().y;
    run.frames.push_back(seen);
  }

  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);
  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  kestrel::test::EndLevelByChangeRequest();
  MultiPlayerLevelEnder::InitClass();
  g_GameSettings.SetMPLevelObjectiveType(savedType);
  std::memcpy(static_cast<void*>(&core), &saved, sizeof core);
  kestrel::host::SetHostOptions(before);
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
