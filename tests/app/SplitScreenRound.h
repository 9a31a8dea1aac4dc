#pragma once
// One round of a split-screen match on the demo level's 2_1, played as GameMain plays
// it: the players' count and the map variation set as the options and the rotation
// would, each port fed by its input file frame by frame, the program's random
// generator seeded alike every run. Leaving the round ends the level and gives back
// every setting, option, input source, announcer record and front-end state it
// changed, so rounds can run in any order and again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CMatrix.h"
#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "game/flow/MultiplayerClock.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CMPUIHandler.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"

namespace kestrel::test {

// The input file of a player who stands still.
inline constexpr const char* kStillInput = KESTREL_SOURCE_DIR "/tests/app/still_input.txt";
// The split-screen match's input files: player 1 takes a short step and stands by
// frame 16; player 0 raises the rifle at frame 30 and shoots ahead of him.
inline constexpr const char* kMatchPlayer0Input = KESTREL_SOURCE_DIR "/tests/app/match_player0_input.txt";
inline constexpr const char* kMatchPlayer1Input = KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt";
// Between the two: wherever the starts drawn for the players put them, player 0 is
// turned to face player 1 before the frame of this number.
inline constexpr int kTurnToFaceFrame = 20;

// Turns the player where he stands to face where the target player now stands, level,
// as an outside placement does.
inline void TurnToFace(int player, int target) {
  SceneNode* turned = CScene::g_scene.GetAvatar(player);
  const SceneNode* faced = CScene::g_scene.GetAvatar(target);
  ASSERT_NE(turned, nullptr);
  ASSERT_NE(faced, nullptr);
  const CVector3 from = turned->GetPosition();
  const CVector3 to = faced->GetPosition();
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float across = std::sqrt(dx * dx + dy * dy);
  ASSERT_GT(across, 0.0f);
  CMatrix facing(true);
  facing.SetFront(CVector3(dx / across, dy / across, 0.0f));
  facing.SetRight(CVector3(dy / across, -dx / across, 0.0f));
  facing.SetPos(from);
  turned->SetTMLocalToWorld(facing);
}

struct SplitScreenRoundSetup {
  uint8_t variation = 0;
  // One input file a port; their count is the number of players (2 to 4).
  std::vector<const char*> inputs;
  // The match's score limit; none given keeps the settings' own.
  std::optional<int32_t> scoreLimit;
  // Above 0: the ticks on the match clock when the round starts.
  float clockTicks = 0.0f;
};

class SplitScreenRound {
 public:
  // Starts the level in the variation; the first frame is played by PlayFrame.
  explicit SplitScreenRound(const SplitScreenRoundSetup& setup)
      : m_options(host::GetHostOptions()),
        m_core(*g_GameSettings.GetCoreSettings()),
        m_savedCore(m_core),
        m_savedUiState(CUIManager::GetGameState()),
        m_savedFinalStatsOnly(CMPUIHandler::m_bShowFinalStatsOnly) {
    host::HostOptions options = m_options;
    options.players = static_cast<int>(setup.inputs.size());
    host::SetHostOptions(options);
    m_core.checkpoint.checkpointFlags =
        static_cast<uint8_t>((m_core.checkpoint.checkpointFlags & 0x0F) | setup.variation << 4);
    if (setup.scoreLimit) m_core.mpFragLimit = *setup.scoreLimit;
    m_savedType = g_GameSettings.GetMPLevelObjectiveType();
    for (const char* input : setup.inputs) {
      m_remotes.push_back(std::make_unique<FramedInputFile>(input));
      m_channelSources.push_back(wpad::GetChannelSource(static_cast<int>(m_channelSources.size())));
    }
    MathFunSRandom(kLevelRunSeed);
    MultiPlayerNarrator::ClearAnnounced();
    Gameloop_BeginLevel();
    if (setup.clockTicks > 0.0f) g_mpTimeLimit = setup.clockTicks;
    for (size_t port = 0; port < m_remotes.size(); ++port) {
      wpad::SetChannelSource(static_cast<int>(port), m_remotes[port].get());
    }
    Game::s_Game.gameFlow.inPlay = 1;
  }

  ~SplitScreenRound() {
    Game::s_Game.gameFlow.inPlay = 0;
    g_mpTimeLimit = 0.0f;
    for (size_t port = 0; port < m_channelSources.size(); ++port) {
      wpad::SetChannelSource(static_cast<int>(port), m_channelSources[port]);
    }
    resetSimulatedInput();
    resetPointerRecovery();
    resetDirectionDetection();
    g_GameSettings.SetLevelCompleted(false);
    g_GameSettings.SetMPRoundDrawn(false);
    EndLevelByChangeRequest();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.SetMPLevelObjectiveType(m_savedType);
    std::memcpy(static_cast<void*>(&m_core), &m_savedCore, sizeof m_core);
    host::SetHostOptions(m_options);
    CUIManager::SetGameState(m_savedUiState);
    CMPUIHandler::m_bShowFinalStatsOnly = m_savedFinalStatsOnly;
  }

  SplitScreenRound(const SplitScreenRound&) = delete;
  SplitScreenRound& operator=(const SplitScreenRound&) = delete;

  // One pass of the frame loop; every port's file moves on a frame.
  void PlayFrame() {
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : m_remotes) ++remote->frame;
  }

  SCoreGameSettings& Core() { return m_core; }
  static bool RoundEnded() { return MultiPlayerLevelEnder::IsAddedToSceneGraph(); }
  static bool LevelCompleted() { return g_GameSettings.IsLevelCompleted(); }
  // The winning player's index as the round end holds it; -1 for none.
  static int WinnerIndex() {
    const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
    const IAvatarContext* winner = ender != nullptr ? ender->GetWinningAvatar() : nullptr;
    return winner != nullptr ? winner->GetPlayerIndex() : -1;
  }
  // The text the round end shows every player; empty before the round end.
  static std::string ResultText() {
    const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
    return ender != nullptr ? std::string(ender->GetResultText()) : std::string();
  }
  // The start the match gave the player (the trigger of his spawn point index); null
  // for none.
  static const TriggerObject* GivenStart(int player) {
    const IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(player));
    return avatar != nullptr ? GetTrigger(avatar->GetSpawnPointIndex()) : nullptr;
  }
  // How far across the ground the player stands from the start the match gave him; -1
  // without one.
  static float DistanceFromGivenStart(int player) {
    const TriggerObject* start = GivenStart(player);
    if (start == nullptr) return -1.0f;
    CVector3 place;
    start->GetPosition(place);
    const CVector3 d = CScene::g_scene.GetAvatar(player)->GetPosition() - place;
    return std::sqrt(d.x * d.x + d.y * d.y);
  }

 private:
  const host::HostOptions m_options;
  SCoreGameSettings& m_core;
  const SCoreGameSettings m_savedCore;
  // The round's end opens the front end's statistics screen.
  const int32_t m_savedUiState;
  const bool m_savedFinalStatsOnly;
  int32_t m_savedType = 0;
  std::vector<std::unique_ptr<FramedInputFile>> m_remotes;
  std::vector<wpad::InputSource*> m_channelSources;
};

// The first frame at which the field holds; -1 when it never does.
template <class Frame, class Field>
int FirstFrame(const std::vector<Frame>& frames, Field Frame::*field) {
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    if (frames[frame].*field) return static_cast<int>(frame);
  }
  return -1;
}

}  // namespace kestrel::test
