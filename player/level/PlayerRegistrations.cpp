#include "player/level/PlayerRegistrations.h"

#include "core/ProgramObject.h"
#include "game/Services.h"
#include "input/ControllerTuning.h"
#include "player/control/CVehicleController.h"
#include "player/airdrop/DropZoneFields.h"
#include "player/Player/Player.h"
#include "player/level/PlayerCheckpoint.h"
#include "player/control/PlayerICSController.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/tuning/PlayerTuning.h"
#include "scene/CScene.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "vehicles/VehicleSteps.h"

namespace PlayerRegistrations {
namespace {

bool s_startedUp = false;
constinit ProgramObject<PropertyCreationCallbackObject> s_tuningProperty;
constinit ProgramObject<PropertyCreationCallbackObject> s_windVolumeProperty;

// A parachute drop's wind volumes stay placed properties without a script object: the
// controlled fall reads them when free fall ends.
void KeepWindVolume(TriggerObject*) {}

// The scene's local player of the index; null for none.
Player* LocalPlayer(int index) {
  for (int slot = 0; slot < CScene::g_scene.GetNumAvatars(); ++slot) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(slot);
    Player* player = avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr;
    if (player != nullptr && player->GetPlayerIndex() == index) return player;
  }
  return nullptr;
}

int32_t RallyState(int index) {
  const Player* player = LocalPlayer(index);
  return player != nullptr ? player->GetRallyModeManager().GetState() : 0;
}

// The first local player's state flags (the checkpoint notice stays away while he
// hangs under a parachute).
bool LocalPlayerStateFlags(uint32_t* flags) {
  const Player* player = LocalPlayer(0);
  if (player == nullptr) return false;
  *flags = player->GetFlags();
  return true;
}

void QueueRallyEvent(int index, int32_t category) {
  if (Player* player = LocalPlayer(index)) player->GetRallyModeManager().AddToRallyQueue(category);
}

// The side and local player index of a multiplayer player's node: only a node that
// is one of the scene's avatars is looked at.
bool MultiplayerNodePlayer(const void* node, int* team, int* index) {
  for (int slot = 0; slot < CScene::g_scene.GetNumAvatars(); ++slot) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(slot);
    if (avatar == nullptr || static_cast<const void*>(avatar) != node) continue;
    const PlayerMP* player = SceneNodeCast<PlayerMP>(avatar);
    if (player == nullptr) return false;
    *team = player->GetTeam();
    *index = player->GetPlayerIndex();
    return true;
  }
  return false;
}

// A medal changed a bonus: the first local player takes the new regeneration.
void ApplyMedalEffects(bool healthRegenDelay, bool sprintRegenRate) {
  Player* player = LocalPlayer(0);
  if (player == nullptr) return;
  if (healthRegenDelay) player->ResetHealthRegenerateDelay();
  if (sprintRegenRate) player->ResetSprintRegenRate();
}

}  // namespace

void StartUp() {
  if (s_startedUp) return;
  s_startedUp = true;
  g_playerTuning = PlayerTuning{};
  g_controllerTuning = ControllerTuning{};
  s_tuningProperty.Construct("PlayerTuning", &BuildTuningVariables);
  s_windVolumeProperty.Construct(AirDrop::DropZoneField::kWindVolumeClass, &KeepWindVolume);
  CinematicTools::PlayerICSController::InitClass();
  CVehicleController::InstallStep();
  kestrel::game::g_services.rallyState = RallyState;
  kestrel::game::g_services.rallyQueue = QueueRallyEvent;
  kestrel::game::g_services.localPlayerStateFlags = LocalPlayerStateFlags;
  kestrel::game::g_services.mpNodePlayer = MultiplayerNodePlayer;
  kestrel::game::g_services.localPlayerMedalEffects = ApplyMedalEffects;
  kestrel::game::g_services.checkpointStorePlayer = PlayerCheckpoint::StorePlayerDetails;
  kestrel::game::g_services.checkpointRestorePlayer = PlayerCheckpoint::RestorePlayerDetails;
}

void Shutdown() {
  if (!s_startedUp) return;
  s_startedUp = false;
  kestrel::game::g_services.rallyState = nullptr;
  kestrel::game::g_services.rallyQueue = nullptr;
  kestrel::game::g_services.localPlayerStateFlags = nullptr;
  kestrel::game::g_services.mpNodePlayer = nullptr;
  kestrel::game::g_services.localPlayerMedalEffects = nullptr;
  kestrel::game::g_services.checkpointStorePlayer = nullptr;
  kestrel::game::g_services.checkpointRestorePlayer = nullptr;
  kestrel::vehicles::g_steps.makeVehicleController = nullptr;
  s_tuningProperty.Destroy();
  s_windVolumeProperty.Destroy();
}

bool HasStartedUp() { return s_startedUp; }

std::vector<kestrel::wpad::RemoteInputMeaning> DrivingInputs() { return CVehicleController::DrivingInputs(); }

}  // namespace PlayerRegistrations
