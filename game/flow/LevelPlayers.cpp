#include "game/flow/LevelPlayers.h"

#include "core/CVector3.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "input/Calibration.h"
#include "player/CPlayerController.h"
#include "player/Player.h"
#include "render/CCamera.h"
#include "render/CScene.h"
#include "script/BSUtil.h"
#include "script/MPUtilities.h"
#include "world/CWorldObject.h"

namespace {

constexpr uint32_t kMultiplayerPlayersReadyGroup = 0x43E125FF;
constexpr int kCompartmentsAroundPlayer = 7;
constexpr int kCompartmentsAroundCheckpoint = 6;

void CreateMultiplayerAvatars() {
  for (int index = 0; index < g_GameSettings.GetLocalPlayerCount(); ++index) {
    PlayerMP* player = new PlayerMP;
    if (player == nullptr) continue;
    player->SetPlayerIndex(index);
    MPUtilities::InitializeAvatar(player, index);
    CScene::g_scene.AddAvatar(player);
  }
  BSSendMessageToGroup(kMultiplayerPlayersReadyGroup, 0, nullptr, nullptr, nullptr, nullptr);
}

void CreateSinglePlayerAvatar() {
  PlayerSP* player = new PlayerSP;
  CCamera* camera = new CCamera;
  CPlayerController* controller = new CPlayerController(0);
  if (player == nullptr || camera == nullptr || controller == nullptr) {
    delete player;
    delete camera;
    delete controller;
    return;
  }
  player->SetPlayerIndex(0);
  player->Init_Create(0);
  player->SetController(controller);
  // The single player's view: full screen, a 35 degree horizontal half angle.
  camera->Initialize(0);
  camera->SetNearPlane(0.4f);
  camera->SetFarPlane(200.0f);
  camera->CalculateAndSetPerspective(0.6108652f);
  CScene::g_scene.AddAvatar(player);
  CScene::g_scene.AddCamera(camera);
}

// The compartments a stored checkpoint recorded: the first, the two the player
// stood in, then those around the stored position.
void AcquireCheckpointCompartments(CWorldObject& world, const SCheckpointPlayerDetails& player) {
  world.AcquireCompartmentAsync(0);
  for (uint32_t compartment : player.compartments) world.AcquireCompartmentAsync(compartment);
  world.AcquireCompartmentsAsync(kCompartmentsAroundCheckpoint, player.position);
}

}  // namespace

void CreateLevelPlayers() {
  if (g_GameSettings.IsMultiplayer()) {
    CreateMultiplayerAvatars();
  } else {
    CreateSinglePlayerAvatar();
  }
  resetSimulatedInput();
}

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
    if (auto* player = dynamic_cast<Player*>(CScene::g_scene.GetAvatar(index))) player->Init_GameStart();
  }
}
