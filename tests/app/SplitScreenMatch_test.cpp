// The demo level as a two-player split-screen match (`kestrel --players 2`): each
// player on his own remote, played by his own input file (match_player0_input.txt,
// match_player1_input.txt), in his own half of the screen. Player 0 shoots player 1
// (each view tells the kill), whose view leaves him for the death camera round his
// fallen body while player 0's view shows that body and the rifle he dropped; when
// his death is over the level's spawn manager (lives on, unlimited, waves a second
// apart) holds him until the next wave, and he comes back at his start. The run is
// played twice and gives the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "objects/CAvatarBody.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/FrameEnds.h"
#include "tests/support/RgbPng.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/TextMessageHandler.h"

namespace split_screen_match {

namespace wpad = kestrel::wpad;

constexpr int kPlayers = 2;
constexpr int kFrames = 270;
// The frames whose pictures the software GPU draws (the first of each pair lays down
// the GPU state the frames before left undrawn): before the shots, while player 1's
// death camera runs, after his respawn.
constexpr int kPictureFrames[] = {20, 130, 262};
constexpr int kDeathCameraPicture = 1;

// A port's remote played from its own input file, frame by frame.
using PortRemote = kestrel::test::FramedInputFile;

struct PlayerFrame {
  CVector3 position;
  float health = 0.0f;
  bool dying = false;
  bool deathCamera = false;
  uint8_t cameraOwner = 0;
  bool cameraOnPlayer = false;
  CVector3 cameraPosition;
  CVector3 cameraFront;
  CVector3 pivot;
  float deathCameraDistance = 0.0f;
  float deathCameraHeading = 0.0f;
  // Whether the player's standing (active) body is drawn in each view.
  bool bodyInView[kPlayers] = {};
  // Dead and waiting for the spawn manager's next wave.
  bool waitingForWave = false;
  // The lines of his view's messages so far, and the last.
  int messages = 0;
  std::string lastMessage;
};

struct MatchFrame {
  PlayerFrame players[kPlayers];
  bool livesOn = false;
  // Dropped weapons (pickups of kind 4) lying in the level, and the position of the
  // newest.
  int droppedWeapons = 0;
  CVector3 droppedWeapon;
};

struct MatchRun {
  std::vector<MatchFrame> frames;
  std::vector<std::vector<uint8_t>> pictures;
  int kills = 0;
  int deaths = 0;
  bool teamGame = false;
  std::string names[kPlayers];
};

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

PlayerFrame Observe(PlayerMP& player) {
  PlayerFrame seen;
  seen.position = player.GetPosition();
  seen.health = player.GetHealth();
  seen.dying = player.IsDying();
  seen.deathCamera = player.IsDeathCameraRunning();
  seen.pivot = player.GetDeathCameraPivot();
  seen.deathCameraDistance = player.GetDeathCameraDistance();
  seen.deathCameraHeading = player.GetDeathCameraHeading();
  if (CCamera* camera = player.GetCamera()) {
    seen.cameraOwner = camera->GetPlayerIndex();
    seen.cameraOnPlayer = camera->GetParent() == &player;
    seen.cameraPosition = camera->GetPosition();
    camera->GetForward(seen.cameraFront);
    const TextMessageHandler& messages = HudOf(camera)->GetTextMessageHandler();
    seen.messages = messages.GetNumAdded();
    seen.lastMessage = messages.GetLastText();
  }
  const CAvatarBody* body = player.GetAvatarBodies().GetActiveBody();
  const IRenderNode* node = body != nullptr ? body->GetDrawNode() : nullptr;
  for (int view = 0; view < kPlayers; ++view) {
    const CCamera* camera = CScene::g_scene.GetCamera(view);
    seen.bodyInView[view] = node != nullptr && camera != nullptr && node->m_drawEnabled != 0 &&
                            node->IsVisibleByPlayer(camera->GetPlayerIndex());
  }
  const MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  seen.waitingForWave = spawns != nullptr && spawns->WillRespawn(&player);
  return seen;
}

void ObserveLevel(MatchFrame& seen) {
  const MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  seen.livesOn = spawns != nullptr && spawns->IsLivesSystemOn();
  for (const DumpObject* dump = CDumpObjectContainer::GetSingleton().GetFirstDumpObject(); dump != nullptr;
       dump = dump->next) {
    if (dump->pickupInfo.kind != StaticObjectFactory::kPickupWeapon || dump->staticObject == nullptr) continue;
    ++seen.droppedWeapons;
    seen.droppedWeapon = dump->staticObject->GetPosition();
  }
}

// The match played from the level's start for `frames` frames, the way the program
// plays `kestrel --players 2 --input match_player0_input.txt --input
// match_player1_input.txt`.
MatchRun PlayMatch(int frames) {
  MatchRun run;
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const uint8_t flags = core.mpGameFlags, count = core.mpPlayerCount;
  SMPPlayerSlot slots[SCoreGameSettings::kLocalPlayers];
  std::memcpy(static_cast<void*>(slots), core.mpPlayers, sizeof slots);
  SMPPlayerStats round[SCoreGameSettings::kLocalPlayers], match[SCoreGameSettings::kLocalPlayers];
  std::memcpy(static_cast<void*>(round), core.mpRoundStats, sizeof round);
  std::memcpy(static_cast<void*>(match), core.mpMatchStats, sizeof match);

  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  PortRemote remotes[kPlayers] = {PortRemote(KESTREL_SOURCE_DIR "/tests/app/match_player0_input.txt"),
                                  PortRemote(KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  // The kill texts a string archive gives (the demo disc's have none); the level's end
  // empties the table again.
  using System::StringTable;
  StringTable::AddCopy(MPUtilities::kTextTeamKillLine, "%1 %2 %3", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextKilledEnemyVerb, "shot", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextFreeForAllKillLine, "%1 shot %2", StringTable::kGameLevelTable);
  StringTable::AddCopy(MPUtilities::kTextKilledBy, "Killed by %1", StringTable::kGameLevelTable);
  Gameloop_BeginLevel();
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < frames; ++frame) {
    bool drawn = false;
    for (int picture : kPictureFrames) drawn = drawn || frame == picture - 1 || frame == picture;
    if (drawn) {
      kestrel::gx::CommandProcessorWaitIdle();
      kestrel::gx::SetCommandSink(&pipeline);
    }
    Gameloop_Update(&g_StaticScreen);
    for (PortRemote& remote : remotes) ++remote.frame;
    if (drawn) {
      std::vector<uint8_t> picture = kestrel::test::PresentedPicture();
      kestrel::gx::SetCommandSink(nullptr);
      for (int wanted : kPictureFrames) {
        if (frame == wanted) run.pictures.push_back(std::move(picture));
      }
    }
    MatchFrame seen;
    for (int index = 0; index < kPlayers; ++index) {
      if (PlayerMP* player = MatchPlayer(index)) seen.players[index] = Observe(*player);
    }
    ObserveLevel(seen);
    run.frames.push_back(seen);
  }
  run.kills = core.mpRoundStats[0].kills;
  run.deaths = core.mpRoundStats[1].deaths;
  run.teamGame = g_GameSettings.IsMultiplayerTeamGame();
  for (int index = 0; index < kPlayers; ++index) run.names[index] = g_GameSettings.GetMPPlayerName(index);

  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);
  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  kestrel::test::EndLevelByChangeRequest();
  core.mpGameFlags = flags;
  core.mpPlayerCount = count;
  std::memcpy(static_cast<void*>(core.mpPlayers), slots, sizeof slots);
  std::memcpy(static_cast<void*>(core.mpRoundStats), round, sizeof round);
  std::memcpy(static_cast<void*>(core.mpMatchStats), match, sizeof match);
  kestrel::host::SetHostOptions(before);
  return run;
}

uint64_t Hash(const MatchRun& run) {
  uint64_t hash = 1469598103934665603ull;
  const auto add = [&hash](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (const MatchFrame& frame : run.frames) {
    for (const PlayerFrame& player : frame.players) {
      const float values[9] = {player.position.x,       player.position.y,       player.position.z,
                               player.health,           player.cameraPosition.x, player.cameraPosition.y,
                               player.cameraPosition.z, player.deathCameraDistance, player.deathCameraHeading};
      add(values, sizeof values);
    }
  }
  for (const std::vector<uint8_t>& picture : run.pictures) add(picture.data(), picture.size());
  return hash;
}

// The share of a half of the picture (top: rows 0 to 223) that is not black.
double LitShare(const std::vector<uint8_t>& rgb, bool top) {
  constexpr size_t kWidth = 640, kHalf = 224;
  size_t lit = 0;
  for (size_t row = top ? 0 : kHalf; row < (top ? kHalf : 2 * kHalf); ++row) {
    for (size_t column = 0; column < kWidth; ++column) {
      const uint8_t* pixel = &rgb[(row * kWidth + column) * 3];
      lit += pixel[0] + pixel[1] + pixel[2] > 30 ? 1 : 0;
    }
  }
  return static_cast<double>(lit) / static_cast<double>(kWidth * kHalf);
}

TEST(SplitScreenMatch, PlayerOneIsShotWatchesHisBodyFromTheDeathCameraAndComesBackTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const MatchRun run = PlayMatch(kFrames);
  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));

  // Each player in his own view, his body shown in the other's only, at his start.
  const MatchFrame& start = run.frames[5];
  for (int index = 0; index < kPlayers; ++index) {
    SCOPED_TRACE(index);
    const PlayerFrame& player = start.players[index];
    EXPECT_EQ(player.cameraOwner, index);
    EXPECT_TRUE(player.cameraOnPlayer);
    EXPECT_FALSE(player.bodyInView[index]);
    EXPECT_TRUE(player.bodyInView[1 - index]);
    EXPECT_FLOAT_EQ(player.health, 100.0f);  // a Soldier's health
  }
  EXPECT_NEAR(start.players[0].position.y, 0.0f, 0.01f);
  EXPECT_NEAR(start.players[1].position.y, 10.0f, 0.01f);
  EXPECT_TRUE(start.livesOn) << "the level's lives object";

  // Player 0's shots bring player 1 down; player 0 is not hurt.
  int death = -1;
  for (int frame = 0; frame < kFrames && death < 0; ++frame) {
    if (run.frames[frame].players[1].dying) death = frame;
  }
  ASSERT_GT(death, 30);
  for (const MatchFrame& frame : run.frames) EXPECT_FALSE(frame.players[0].dying);
  EXPECT_EQ(run.kills, 1);
  EXPECT_EQ(run.deaths, 1);
  // The kill is told in the frame of the fatal shot (the death sequence starts in the
  // next): player 0 reads whom he shot, player 1 who shot him, one line each.
  int told = -1;
  for (int frame = 1; frame <= death && told < 0; ++frame) {
    if (run.frames[frame].players[1].messages > run.frames[frame - 1].players[1].messages) told = frame;
  }
  ASSERT_GE(told, death - 1);
  EXPECT_FALSE(run.names[0].empty());
  for (int index = 0; index < kPlayers; ++index) {
    EXPECT_EQ(run.frames[told].players[index].messages, run.frames[told - 1].players[index].messages + 1) << index;
  }
  EXPECT_EQ(run.frames[told].players[0].lastMessage, run.names[0] + " shot " + run.names[1])
      << (run.teamGame ? "team game" : "free-for-all");
  EXPECT_EQ(run.frames[told].players[1].lastMessage, "Killed by " + run.names[0]);

  // The death camera: off the player, owned by no view, at least 0.1 from the body's
  // chest and looking at it, turning slowly round it; the body shows in his own view
  // too.
  int respawn = -1;
  for (int frame = death; frame < kFrames && respawn < 0; ++frame) {
    if (!run.frames[frame].players[1].dying) respawn = frame;
  }
  ASSERT_GT(respawn, death + 100);  // the dead state's 300 ticks
  // He dropped his rifle where he fell.
  const MatchFrame& fallen = run.frames[death + 2];
  EXPECT_EQ(fallen.droppedWeapons, start.droppedWeapons + 1);
  const CVector3 fell = fallen.players[1].position;
  EXPECT_LT(std::fabs(fallen.droppedWeapon.x - fell.x) + std::fabs(fallen.droppedWeapon.y - fell.y), 0.01f);
  // The end of his death hands him to the spawn manager, which brings him back with
  // the next wave: within a second (30 frames of two ticks).
  int waiting = -1;
  for (int frame = death; frame < respawn && waiting < 0; ++frame) {
    if (run.frames[frame].players[1].waitingForWave) waiting = frame;
  }
  ASSERT_GT(waiting, death + 100);
  EXPECT_LE(respawn - waiting, 31);
  for (int frame = waiting; frame < respawn; ++frame) EXPECT_TRUE(run.frames[frame].players[1].waitingForWave);
  EXPECT_FALSE(run.frames[respawn].players[1].waitingForWave);
  for (int frame = death + 2; frame < respawn; ++frame) {
    SCOPED_TRACE(frame);
    const PlayerFrame& dead = run.frames[frame].players[1];
    ASSERT_TRUE(dead.deathCamera);
    EXPECT_EQ(dead.cameraOwner, PlayerMP::kDeathCameraOwner);
    EXPECT_FALSE(dead.cameraOnPlayer);
    const CVector3 toPivot = dead.pivot - dead.cameraPosition;
    EXPECT_GE(std::sqrt(toPivot.LengthSquared()), PlayerMP::kDeathCameraNearest - 1e-3f);
    EXPECT_GT(toPivot.Dot(dead.cameraFront), 0.0f);
    EXPECT_GT(dead.deathCameraHeading, run.frames[frame - 1].players[1].deathCameraHeading);
    EXPECT_TRUE(dead.bodyInView[0]);
    EXPECT_TRUE(dead.bodyInView[1]);
  }

  // Back at his start, first person, with full health and his own view again.
  const PlayerFrame& back = run.frames[respawn + 2].players[1];
  EXPECT_FALSE(back.deathCamera);
  EXPECT_EQ(back.cameraOwner, 1);
  EXPECT_TRUE(back.cameraOnPlayer);
  EXPECT_FLOAT_EQ(back.health, 100.0f);
  EXPECT_NEAR(back.position.x, 0.0f, 0.01f);
  EXPECT_NEAR(back.position.y, 10.0f, 0.01f);
  EXPECT_FALSE(back.bodyInView[1]);
  EXPECT_TRUE(back.bodyInView[0]);

  // Both views drawn in every picture; the death camera's frame as someone looked
  // at it: player 0's rifle and player 1's body lying ahead above, player 1's body
  // seen from above below.
  ASSERT_EQ(run.pictures.size(), std::size(kPictureFrames));
  for (const std::vector<uint8_t>& picture : run.pictures) {
    ASSERT_FALSE(picture.empty());
    EXPECT_GT(LitShare(picture, true), 0.9);
    EXPECT_GT(LitShare(picture, false), 0.9);
  }
  testsupport::ExpectPicture(run.pictures[kDeathCameraPicture],
                             KESTREL_SOURCE_DIR "/tests/app/images/split_screen_death_camera.png");

  // The same input, the same frames.
  EXPECT_EQ(Hash(PlayMatch(kFrames)), Hash(run));
}

}  // namespace split_screen_match
