// The demo level as a two-player split-screen match (`kestrel --players 2`), each
// player on his own remote: player 0 opens his d-pad menu, takes its chat level and
// sends "Nice Shot!"; both players' message lines then hold "name: Nice shot!", and
// player 0's menu is closed and cannot reopen for two seconds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/TextMessageHandler.h"

namespace split_screen_intent {

namespace wpad = kestrel::wpad;

constexpr int kPlayers = 2;
constexpr int kFrames = 40;

// A port's remote played from its own input file, frame by frame.
using IntentRemote = kestrel::test::FramedInputFile;

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

// The newest active line of a player's view, or "".
std::string NewestLine(PlayerMP& player) {
  CCamera* camera = player.GetCamera();
  if (camera == nullptr) return "";
  const TextMessageHandler& lines = HudOf(camera)->GetTextMessageHandler();
  constexpr int kRing = TextMessageHandler::kNumMessages;
  const int newest = (lines.GetNextMessage() + kRing - 1) % kRing;
  return lines.GetMessage(newest).active ? lines.GetMessage(newest).text : "";
}

struct IntentFrame {
  bool menuOpen = false;
  float pause = 0.0f;
  std::string lines[kPlayers];
};

TEST(SplitScreenIntent, APhraseOfPlayerZerosMenuReachesBothViewsMessageLines) {
  kestrel::test::StartProgramOnDemoDisc();
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const uint8_t flags = core.mpGameFlags, count = core.mpPlayerCount;
  SMPPlayerSlot slots[SCoreGameSettings::kLocalPlayers];
  std::memcpy(static_cast<void*>(slots), core.mpPlayers, sizeof slots);

  IntentRemote remotes[kPlayers] = {IntentRemote(KESTREL_SOURCE_DIR "/tests/app/intent_player0_input.txt"),
                                    IntentRemote(KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<IntentFrame> frames;
  std::string sender;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (IntentRemote& remote : remotes) ++remote.frame;
    IntentFrame seen;
    for (int index = 0; index < kPlayers; ++index) {
      PlayerMP* player = MatchPlayer(index);
      ASSERT_NE(player, nullptr);
      seen.lines[index] = NewestLine(*player);
      if (index != 0) continue;
      seen.menuOpen = player->IsEnabled(Player::kCommunicateIntentFlag);
      seen.pause = player->GetCommIntentTimer();
      sender = player->GetName();
    }
    frames.push_back(seen);
  }

  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);
  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  kestrel::test::EndLevelByChangeRequest();
  core.mpGameFlags = flags;
  core.mpPlayerCount = count;
  std::memcpy(static_cast<void*>(core.mpPlayers), slots, sizeof slots);
  kestrel::host::SetHostOptions(before);

  // The menu opens with the first press and stays open through the chat level; the
  // phrase closes it and starts the pause.
  int opened = -1, sent = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (opened < 0 && frames[frame].menuOpen) opened = frame;
    if (opened >= 0 && sent < 0 && !frames[frame].menuOpen) sent = frame;
  }
  ASSERT_GE(opened, 20);
  ASSERT_GT(sent, opened);
  for (int frame = 0; frame < sent; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(frames[frame].lines[0], "");
    EXPECT_EQ(frames[frame].lines[1], "");
  }
  EXPECT_FALSE(sender.empty()) << "the player's name from his profile";
  const std::string line = sender + ": Nice shot!";
  for (int frame = sent; frame < kFrames; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FALSE(frames[frame].menuOpen);
    EXPECT_GT(frames[frame].pause, 0.0f);
    EXPECT_EQ(frames[frame].lines[0], line);
    EXPECT_EQ(frames[frame].lines[1], line);
  }
}

}  // namespace split_screen_intent
