// The demo level as a two-player split-screen match (`kestrel --players 2`) with its
// bazooka: in map variation 0 (the demo's) every player holds the bazooka trigger's
// bazooka put away, and the trigger 20 east and 20 south of the start offers it to a
// player who stands there; in variation 11, the elimination mode, the bazooka lies at
// player 0's start, he takes it and becomes the general, and his rocket's kill of
// player 1 scores for his side. The frames run as the game loop runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/CRC32.h"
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
#include "objects/DumpObjects.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/CSAList.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CScene.h"
#include "script/objectives/BazookaTrigger.h"
#include "script/objectives/ObjectiveElimination.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace bazooka_match {

namespace wpad = kestrel::wpad;

constexpr int kPlayers = 2;
const CVector3 kTriggerPlace{20.0f, -20.0f, 0.0f};

// A port's remote played from its own input file, frame by frame.
using PortRemote = kestrel::test::FramedInputFile;

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

BazookaTrigger* LevelBazookaTrigger() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (BazookaTrigger* found = BazookaTrigger::Of((*trigger)->GetBSObject())) return found;
  }
  return nullptr;
}

// The bazooka pick-ups lying in the level.
std::vector<const DumpObject*> BazookasLying() {
  std::vector<const DumpObject*> lying;
  for (const DumpObject* dump = CDumpObjectContainer::GetSingleton().GetFirstDumpObject(); dump != nullptr;
       dump = dump->next) {
    if (dump->pickupInfo.kind == ObjectiveElimination::kPickupGeneral && dump->staticObject != nullptr) {
      lying.push_back(dump);
    }
  }
  return lying;
}

// The match from the level's start in the map variation, with the players' input
// files when `played`, `each` called after every frame with the frame's number; the
// match settings and the variation are given back afterwards.
template <class Each>
void PlayMatch(int variation, bool played, int frames, Each each) {
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const uint8_t flags = core.mpGameFlags, count = core.mpPlayerCount;
  const auto checkpointFlags = core.checkpoint.checkpointFlags;
  SMPPlayerSlot slots[SCoreGameSettings::kLocalPlayers];
  std::memcpy(static_cast<void*>(slots), core.mpPlayers, sizeof slots);
  SMPPlayerStats round[SCoreGameSettings::kLocalPlayers], match[SCoreGameSettings::kLocalPlayers];
  std::memcpy(static_cast<void*>(round), core.mpRoundStats, sizeof round);
  std::memcpy(static_cast<void*>(match), core.mpMatchStats, sizeof match);
  const int32_t teamPoints[2] = {core.mpTeamRoundPoints[0], core.mpTeamRoundPoints[1]};
  core.checkpoint.checkpointFlags = static_cast<uint8_t>((checkpointFlags & 0x0F) | (variation << 4));

  PortRemote remotes[kPlayers] = {PortRemote(KESTREL_SOURCE_DIR "/tests/app/match_player0_input.txt"),
                                  PortRemote(KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  if (played) {
    for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  }
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (PortRemote& remote : remotes) ++remote.frame;
    each(frame);
  }
  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);
  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  kestrel::test::EndLevelByChangeRequest();
  core.checkpoint.checkpointFlags = checkpointFlags;
  core.mpGameFlags = flags;
  core.mpPlayerCount = count;
  std::memcpy(static_cast<void*>(core.mpPlayers), slots, sizeof slots);
  std::memcpy(static_cast<void*>(core.mpRoundStats), round, sizeof round);
  std::memcpy(static_cast<void*>(core.mpMatchStats), match, sizeof match);
  core.mpTeamRoundPoints[0] = teamPoints[0];
  core.mpTeamRoundPoints[1] = teamPoints[1];
  kestrel::host::SetHostOptions(before);
}

// Variation 0: each player's bazooka slot holds the trigger's bazooka; player 0, put
// in the trigger, is offered it and takes it with the action button; his empty
// bazooka is put away for his rifle, and the trigger offers it again 10 seconds
// later.
TEST(BazookaMatch, APlayerInTheTriggerTakesTheBazookaAndItComesBackAfterItIsEmptied) {
  kestrel::test::StartProgramOnDemoDisc();
  const uint32_t bazookaType = ZQ::CRC32::CalcString("PlayerBazooka");
  bool slotsChecked = false, offered = false, inHand = false, switchedBack = false, offeredAgain = false;
  int emptied = -1, back = -1;
  PlayMatch(0, false, 1000, [&](int frame) {
    PlayerMP* player = MatchPlayer(0);
    BazookaTrigger* trigger = LevelBazookaTrigger();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(trigger, nullptr);
    if (frame == 2) {
      EXPECT_EQ(BazookaTrigger::m_playerWeaponCrc, bazookaType);
      EXPECT_TRUE(trigger->IsAvailable());
      EXPECT_EQ(ObjectiveElimination::m_pInstance, nullptr);
      for (int index = 0; index < kPlayers; ++index) {
        const PlayerWeaponObject* bazooka = MatchPlayer(index)->Inventory().GetBazooka();
        ASSERT_NE(bazooka, nullptr);
        EXPECT_EQ(bazooka->GetDefinitionCrc(), bazookaType);
        EXPECT_FALSE(MatchPlayer(index)->HasBazooka());
      }
      slotsChecked = true;
      kestrel::test::PoseAvatar(*player, kTriggerPlace, 0.0f);
    }
    if (frame > 2 && !offered && player->FindCSA(trigger->GetPromptId()) != nullptr) {
      offered = true;
      EXPECT_EQ(trigger->GetNumPlayersInside(), 1);
      // The action button on the chosen prompt.
      player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventPlayerCSA), nullptr);
      EXPECT_FALSE(trigger->IsAvailable());
    }
    if (offered && !inHand && player->HasBazooka()) {
      inHand = true;
      EXPECT_EQ(player->FindCSA(trigger->GetPromptId()), nullptr);
      EXPECT_EQ(player->Inventory().GetBazookaTrigger(), trigger->GetBSObject());
    }
    // Its rocket spent: put away on the next update.
    if (inHand && emptied < 0 &&
        player->GetCurrentPlayerWeapon()->HasStateFlag(PlayerWeaponObject::kReadyFlag)) {
      player->Inventory().GetBazooka()->GetWeapon()->SetAmmo(0, 0);
      emptied = frame;
    }
    if (emptied >= 0 && !switchedBack && !player->HasBazooka()) {
      switchedBack = true;
      back = frame;
      EXPECT_EQ(player->GetCurrentPlayerWeapon(), player->Inventory().GetPrimary());
      EXPECT_TRUE(trigger->GetRespawnTimer().IsArmed());
      EXPECT_FALSE(trigger->IsAvailable());
    }
    if (switchedBack && !offeredAgain && trigger->IsAvailable()) {
      offeredAgain = true;
      // Ten seconds: 600 ticks at two ticks a frame or less.
      EXPECT_GE(frame - back, 290);
      EXPECT_LE(frame - back, 610);
    }
  });
  EXPECT_TRUE(slotsChecked);
  EXPECT_TRUE(offered);
  EXPECT_TRUE(inHand);
  EXPECT_GT(emptied, 0);
  EXPECT_TRUE(switchedBack);
  EXPECT_TRUE(offeredAgain);
}

// Variation 11: the elimination mode. The bazooka lies at player 0's start; he takes
// it, becomes the general with the bazooka in hand (two rockets), and his rocket
// brings player 1 down: a point for his side. With both rockets spent he gives the
// title up and a new bazooka is placed at the spawn point, where he stands: he takes
// it again. The mode ends with the level.
TEST(BazookaMatch, InTheEliminationModeTheGeneralsRocketKillScores) {
  kestrel::test::StartProgramOnDemoDisc();
  bool started = false;
  int general = -1, death = -1, givenUp = -1, again = -1;
  int32_t pointsAtDeath = -1, pointsAtEnd = -1;
  size_t mostLying = 0;
  PlayMatch(11, true, 200, [&](int frame) {
    const ObjectiveElimination* mode = ObjectiveElimination::m_pInstance;
    ASSERT_NE(mode, nullptr);
    PlayerMP* player0 = MatchPlayer(0);
    PlayerMP* player1 = MatchPlayer(1);
    ASSERT_NE(player0, nullptr);
    ASSERT_NE(player1, nullptr);
    const SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
    const bool isGeneral = mode->GetGeneral() == static_cast<IAvatarContext*>(player0);
    mostLying = std::max(mostLying, BazookasLying().size());
    if (frame == 0) {
      EXPECT_EQ(g_GameSettings.GetMPLevelObjectiveType(), CGameSettings::kObjectiveElimination);
      EXPECT_EQ(mode->GetNumSpawnPoints(), 1);
      ASSERT_NE(mode->GetBazookaTrigger(), nullptr);
      EXPECT_FALSE(mode->GetBazookaTrigger()->IsAvailable()) << "the trigger starts hidden in elimination";
      EXPECT_EQ(mode->GetBazookaAmmo(), 2);
      EXPECT_EQ(mode->GetScoreLimit(), 3);
      started = true;
    }
    if (general < 0 && isGeneral) {
      general = frame;
      EXPECT_EQ(player0->GetCurrentMPClass(), PlayerMP::kClassGeneral);
      EXPECT_FLOAT_EQ(player0->GetHealth(), 150.0f);
      EXPECT_TRUE(BazookasLying().empty()) << "the general took it";
    }
    if (death < 0 && player1->IsDying()) {
      death = frame;
      pointsAtDeath = core.mpTeamRoundPoints[player0->GetTeam()];
      EXPECT_TRUE(player0->HasBazooka());
      // The scoring keeps the leading side on the mode.
      EXPECT_EQ(mode->GetLeadingTeam(), player0->GetTeam());
    }
    if (general >= 0 && givenUp < 0 && !isGeneral) {
      givenUp = frame;
      EXPECT_FALSE(player0->HasBazooka());
      EXPECT_EQ(player0->GetCurrentMPClass(), PlayerMP::kClassSoldier);
    }
    if (givenUp >= 0 && again < 0 && isGeneral) again = frame;
    pointsAtEnd = core.mpTeamRoundPoints[player0->GetTeam()];
  });
  EXPECT_TRUE(started);
  ASSERT_GE(general, 0);
  EXPECT_LT(general, 30) << "taken before his first shot";
  ASSERT_GT(death, general);
  EXPECT_EQ(pointsAtDeath, 1);
  EXPECT_EQ(pointsAtEnd, 1) << "only the kill scored";
  ASSERT_GT(givenUp, death);
  ASSERT_GT(again, givenUp);
  EXPECT_LE(again - givenUp, 2);
  EXPECT_EQ(mostLying, 1u);
  EXPECT_EQ(ObjectiveElimination::m_pInstance, nullptr);
  EXPECT_EQ(g_GameSettings.GetMPLevelObjectiveType(), 0);
}

}  // namespace bazooka_match
