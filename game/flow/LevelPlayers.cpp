#include "game/flow/LevelPlayers.h"

#include <algorithm>

#include "core/CVector3.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/SplitScreenLayouts.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "player/control/CPlayerController.h"
#include "player/level/PlayerFactory.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/SpawnPoints.h"
#include "scriptobjects/BSUtil.h"
#include "ui/hud/HeadsUpDisplays.h"
#include "world/CWorldObject.h"

namespace {

constexpr uint32_t kMultiplayerPlayersReadyGroup = 0x43E125FF;
constexpr int kCompartmentsAroundPlayer = 7;
constexpr int kCompartmentsAroundCheckpoint = 6;
constexpr int kRestartMode = 1;
constexpr int kFullScreenLayout = 0;

// The local players the level load made. The scene forgets them at a restart (it
// empties its avatar and camera lists); the restart adds them again, and the level's
// shutdown frees them.
struct LocalPlayers {
  ILocalPlayer* avatars[CScene::kMaxLocalPlayers] = {};
  CCamera* cameras[CScene::kMaxLocalPlayers] = {};
  int count = 0;
};

LocalPlayers s_players;

// One player a local player of the match, each with the controller of his own port
// and a view of his share of the screen, starting at the level's start meant for
// him.
void CreateMultiplayerAvatars() {
  const int count = std::min(g_GameSettings.GetLocalPlayerCount(), static_cast<int>(CScene::kMaxLocalPlayers));
  // The shared screen's own display, before the players' views, whose displays are
  // then the ones initialised last.
  if (count > 1) HeadsUpDisplays::InitMPGlobalHUD();
  for (int index = 0; index < count; ++index) {
    ILocalPlayer* player = PlayerFactory::CreateMultiplayerPlayer();
    if (player == nullptr) continue;
    CCamera* camera = MPUtilities::InitializeAvatar(player, index);
    CScene::g_scene.AddAvatar(player->GetAvatarNode());
    s_players.avatars[s_players.count] = player;
    s_players.cameras[s_players.count++] = camera;
  }
  BSSendMessageToGroup(kMultiplayerPlayersReadyGroup, 0, nullptr, nullptr, nullptr, nullptr);
}

void CreateSinglePlayerAvatar() {
  ILocalPlayer* player = PlayerFactory::CreateSinglePlayer();
  CCamera* camera = HeadsUpDisplays::NewHudCamera();
  CPlayerController* controller = new CPlayerController(0);
  if (player == nullptr || camera == nullptr || controller == nullptr) {
    delete player;
    delete camera;
    delete controller;
    return;
  }
  player->SetPlayerIndex(0);
  player->AddController(controller);
  player->Init_Create(0, kestrel::host::GetHostOptions().start);
  camera->SetUpPlayerView(kFullScreenLayout);
  CScene::g_scene.AddAvatar(player->GetAvatarNode());
  CScene::g_scene.AddCamera(camera);
  s_players.avatars[0] = player;
  s_players.cameras[0] = camera;
  s_players.count = 1;
}

// The compartments a stored checkpoint recorded: those around the stored position,
// then the first compartment and the two the player stood in.
void AcquireCheckpointCompartments(CWorldObject& world, const SCheckpointPlayerDetails& player) {
  world.AcquireCompartmentsAsync(kCompartmentsAroundCheckpoint, player.position);
  world.AcquireCompartmentAsync(0);
  for (uint32_t compartment : player.compartments) world.AcquireCompartmentAsync(compartment);
}

void RestartMultiplayerPlayers() {
  for (int index = 0; index < s_players.count; ++index) {
    ILocalPlayer* player = s_players.avatars[index];
    IAvatarContext& avatar = player->GetAvatarContext();
    const uint32_t spawnPoint = GetPlayerSpawnPointId(&avatar);
    player->Reset(kRestartMode, spawnPoint);
    player->SetPlayerIndex(index);
    if (CCamera* camera = s_players.cameras[index]) {
      camera->Initialize(SplitScreenLayoutOfPlayer(index, s_players.count));
      CScene::g_scene.AddCamera(camera);
    }
    CScene::g_scene.AddAvatar(player->GetAvatarNode());
    g_inputMgr.SetBlockVibrations(false, index);
    // Every player for himself (no team) takes one of the match's own starts; a level
    // with none for him leaves him at the start his reset placed him at.
    AssignPlayerToSpawnPoint(avatar, static_cast<uint8_t>(spawnPoint), false);
    RestartPlayer(avatar);
  }
}

void RestartSinglePlayer() {
  ILocalPlayer* player = s_players.avatars[0];
  if (player == nullptr) return;
  player->Reset(kRestartMode, static_cast<uint32_t>(g_GameSettings.GetCurrentSavePointID()));
  player->SetPlayerIndex(0);
  if (CCamera* camera = s_players.cameras[0]) {
    camera->SetUpPlayerView(kFullScreenLayout);
    CScene::g_scene.AddAvatar(player->GetAvatarNode());
    CScene::g_scene.AddCamera(camera);
  } else {
    CScene::g_scene.AddAvatar(player->GetAvatarNode());
  }
}

}  // namespace

ILocalPlayer* LevelPlayerOfIndex(int index) {
  return index >= 0 && index < s_players.count ? s_players.avatars[index] : nullptr;
}

void CreateLevelPlayers() {
  if (g_GameSettings.IsMultiplayer()) {
    CreateMultiplayerAvatars();
  } else {
    CreateSinglePlayerAvatar();
  }
  resetSimulatedInput();
}

void RestartLevelPlayers() {
  if (g_GameSettings.IsMultiplayer()) {
    RestartMultiplayerPlayers();
  } else {
    RestartSinglePlayer();
  }
}

// The avatars and cameras sit in the scene's slots, and the scene's shutdown destroys
// them (an avatar destroys its controllers).
void DeleteLevelPlayers() { s_players = LocalPlayers(); }

void AcquireLevelCompartments() {
  if (g_pWorld == nullptr) return;
  if (g_GameSettings.IsMultiplayer()) {
    g_pWorld->AcquireCompartmentsAsync(1, CVector3(0.0f, 0.0f, 0.0f));
    return;
  }
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  const SCheckpointPlayerDetails* stored =
      checkpoints != nullptr && checkpoints->RestoringCheckpoint() ? checkpoints->GetStoredPlayer() : nullptr;
  if (stored != nullptr) {
    AcquireCheckpointCompartments(*g_pWorld, *stored);
    return;
  }
  const SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  const CVector3 position = avatar != nullptr ? avatar->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
  g_pWorld->AcquireCompartmentsAsync(kCompartmentsAroundPlayer, position);
}

void StartEveryAvatar() {
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    if (auto* player = SceneNodeCast<ILocalPlayer>(CScene::g_scene.GetAvatar(index))) player->Init_GameStart();
  }
}
