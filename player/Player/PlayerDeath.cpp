// The player's death and return: the death sequence when health reaches 0, the
// respawn at the assigned spawn point, the timed look-at and the static camera.
#include "core/MathFun.h"
#include "effects/CFader.h"
#include "game/CGameSettings.h"
#include "objects/CAvatarBody.h"
#include "objects/CWeapon.h"
#include "objects/CameraAttachNode.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "world/PlayerCharacterProxy.h"

namespace {

// The dark red a single player's screen fades from at death, and the fade's length:
// six seconds.
constexpr CColor COLOR_DEAD_RED{64, 0, 0, 32};
constexpr float kDeathFadeTicks = 359.64f;
constexpr int kDeathFadeMode = 1;
constexpr int kHoldStillFrames = 4;
using kestrel::core::kDegreesToRadians;

// The player's spawn point id; 0: none.
uint32_t SpawnPointId(Player& player) {
  const auto spawnPointId = kestrel::player::g_steps.spawnPointId;
  return spawnPointId != nullptr ? spawnPointId(&player) : 0;
}

}  // namespace

void Player::StartDeathSequence() {
  SetLookInput(0.0f, 0.0f);
  m_lookDelta = 0.0f;
  Disable(kLookInputFlag);
  SetMovementInput(0.0f, 0.0f, 0.0f);
  if (CWeapon* weapon = GetCurrentWeapon()) weapon->StopFiring();
  m_view.ResetFOV(false);
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventForcedDeath), nullptr);
  if (m_focusedPromptId != 0) {
    if (const CSAEntry* focused = m_prompts.FindEntry(m_focusedPromptId)) focused->NotifyOfPlayerDeath();
  }
  m_prompts.ClearAll();
  m_focusedPromptId = 0;
  m_focusedPrompt = nullptr;
  const bool singlePlayer = !g_GameSettings.IsMultiplayer();
  if (singlePlayer) {
    CFader::CrossFade(COLOR_DEAD_RED, CFader::BLACK, kDeathFadeTicks, true, 0, kDeathFadeMode);
    m_hudTimer = 0.0f;
  }
  m_deathPosition = GetPosition();
  SendAvatarEvent(CAvatarBody::EVENT_DEATH);
  if (m_view.GetMode() != kViewDeath) SetViewMode(kViewDeath, true);
  if (singlePlayer) g_GameSettings.CountPlayerDeath();
}

void Player::Respawn() {
  if (!ShouldDoRespawn()) return;
  m_dying = false;
  SetStaticCameraInUse(false, -1);
  if (m_view.GetMode() != kViewFirstPerson) SetViewMode(kViewFirstPerson, true);
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  if (steps.placeAtSpawnPoint != nullptr) steps.placeAtSpawnPoint(*this, static_cast<uint8_t>(SpawnPointId(*this)), false);
  PreRespawn();
  m_flags = 0;
  m_frameTime = 0.0f;
  m_pitch = 0.0f;
  m_hudTimer = 0.0f;
  m_view.SetLeanValues(0.0f, 0.0f);
  const CVector3 position = GetPosition();
  SceneNode::SetTMLocalToWorld(CMatrix(true));
  if (CCamera* camera = GetCamera(); camera != nullptr && camera->GetParent() == this) {
    camera->SetTMLocalToParent(CMatrix(true));
  }
  if (m_inventory.GetCurrent() != nullptr) m_inventory.GetCurrent()->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
  if (PlayerArms* arms = GetArms()) arms->SetWeaponsLowered(false);
  // The parachute went with the weapons: its landing, which takes the legs, never comes.
  DestroyPlayerLegs();
  m_flags |= kInitialFlags;
  ChangeStance(kStanceStanding, kStanceNoTest);
  SetMovementInput(0.0f, 0.0f, 0.0f);
  m_movement.ClearStrafeInput();
  m_movement.ForgetAirborneHeight();
  m_movement.HoldStill(kHoldStillFrames);
  if (kestrel::player::g_steps.restartAtSpawnPoint != nullptr) kestrel::player::g_steps.restartAtSpawnPoint(*this);
  // A match's restart puts the player at the start chosen for it above. Outside a match
  // (where that choice is only the level's first start), or when the match's level has
  // no start to choose, the player goes back to the start the level placed it at;
  // without that either, it stays where it was, facing +y.
  if (!g_GameSettings.IsMultiplayer() || GetSpawnPointIndex() < 0) {
    if (m_spawnTrigger != nullptr) {
      SetSpawnTMLocalToWorld(*m_spawnTrigger);
    } else {
      m_yaw = 0.0f;
      PlaceNode(position);
      PlayerTeleported();
    }
  }
  const CVector3 front = GetTMLocalToWorld().GetFront();
  m_yaw = MathFunAtan2F(front.x, front.y);
  if (CCamera* camera = GetCamera()) camera->StartCameraShake(CCameraShaker::CameraShakeInitalizer{}, nullptr);
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventInitialize), this);
  PostRespawn();
  m_view.ResetFOV(false);
}

void Player::PreRespawn() {
  m_health.Set(m_health.GetMaximum());
  ResetHealthRegenerateDelay();
  m_health.RemoveLowHealthEffects();
  ResetSprintRegenRate();
  m_inventory.Reset();
}

void Player::PostRespawn() {
  m_movement.DeInitCollision();
  m_movement.InitCollision(g_GameSettings.IsMultiplayer() ? 31u : static_cast<uint32_t>(CLSN_ID_PLAYER));
  PlayerTeleported();
  if (IsEnabled(kMountedGunFlag)) DetachFromMMG(false);
}

void Player::StartLookAtTarget(SceneNode* node, float frames) {
  m_lookAtNode = node;
  m_lookAtTimeLeft = frames;
}

void Player::StartLookAtTarget(const CVector3& point, float frames) {
  m_lookAtPoint = point;
  m_lookAtTimeLeft = frames;
}

