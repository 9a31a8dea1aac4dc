// The demo level's command posts (map variation 13) in a two-player split screen,
// played with input files as the game loop runs them: each player starts inside his
// side's post. Once the spawn's protection is over, both lose half their health and
// player 0 his rifle's reserve; the posts heal them back to full and refill the
// reserve by the clip. The posts hold no objective, so no round is won. Played twice
// alike.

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
#include "objects/CWeapon.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/PlayerMP/PlayerMP.h"
#include "scene/CScene.h"
#include "script/CommandPost.h"
#include "script/MultiPlayerLevelEnder.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace command_post_round {

namespace wpad = kestrel::wpad;

constexpr int kPlayers = 2;
// Once the spawn's protection is over, both lose half their health.
constexpr int kHurtFrame = static_cast<int>(PlayerMP::kSpawnInvincibilityTicks) + 10;
constexpr int kFrames = kHurtFrame + 420;
constexpr uint8_t kCommandPostVariation = 13;

struct RoundFrame {
  float health[kPlayers] = {0.0f, 0.0f};
  float healthMax[kPlayers] = {0.0f, 0.0f};
  int reserve = -1;
  int maxReserve = -1;
  int listed = 0;
};

struct Round {
  std::vector<RoundFrame> frames;
  int posts = 0;
};

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

std::vector<CommandPost*> Posts() {
  std::vector<CommandPost*> posts;
  for (TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    if (*it == nullptr) continue;
    if (CommandPost* post = CommandPost::Of((*it)->GetBSObject())) posts.push_back(post);
  }
  return posts;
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
      static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | kCommandPostVariation << 4);
  const int32_t savedType = g_GameSettings.GetMPLevelObjectiveType();

  kestrel::test::FramedInputFile remotes[kPlayers] = {
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/still_input.txt"),
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/still_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  run.posts = static_cast<int>(Posts().size());
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : remotes) ++remote.frame;
    RoundFrame seen;
    for (int index = 0; index < kPlayers; ++index) {
      PlayerMP* player = MatchPlayer(index);
      if (player == nullptr) continue;
      if (frame == kHurtFrame) {
        player->ModifyHealth(-0.5f * player->GetHealthMax());
        if (CWeapon* rifle = player->GetPrimaryWeapon(); rifle != nullptr && index == 0) {
          rifle->SetAmmo(static_cast<unsigned>(rifle->GetClip()), 0);
        }
      }
      seen.health[index] = player->GetHealth();
      seen.healthMax[index] = player->GetHealthMax();
      if (CWeapon* rifle = player->GetPrimaryWeapon(); rifle != nullptr && index == 0) {
        seen.reserve = rifle->GetReserve();
        seen.maxReserve = rifle->GetMaxReserveAmo();
      }
    }
    for (CommandPost* post : Posts()) seen.listed += static_cast<int>(post->GetPlayersInside().size());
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

TEST(CommandPostRound, EachSidesPostHealsAndRearmsItsPlayersTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first.posts, 2) << "the variation's two posts";
  const RoundFrame& hurt = first.frames[kHurtFrame];
  const RoundFrame& last = first.frames.back();
  EXPECT_EQ(last.listed, kPlayers) << "each player inside his side's post";
  for (int index = 0; index < kPlayers; ++index) {
    SCOPED_TRACE(index);
    ASSERT_GT(hurt.healthMax[index], 0.0f);
    EXPECT_LT(hurt.health[index], hurt.healthMax[index]) << "hurt";
    EXPECT_FLOAT_EQ(last.health[index], last.healthMax[index]) << "healed to full";
  }
  ASSERT_GT(hurt.maxReserve, 0) << "player 0 carries a rifle";
  EXPECT_LT(hurt.reserve, hurt.maxReserve);
  EXPECT_EQ(last.reserve, last.maxReserve) << "the reserve refilled";

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int index = 0; index < kPlayers; ++index) {
      EXPECT_EQ(second.frames[frame].health[index], first.frames[frame].health[index]) << frame;
    }
    EXPECT_EQ(second.frames[frame].reserve, first.frames[frame].reserve) << frame;
  }
}

}  // namespace command_post_round
