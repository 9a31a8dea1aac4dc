// What the controller's aim, zoom, fire and sprint inputs do to the player: raising
// the weapon to the sights or the scope with the field-of-view change, the scope's
// zoom steps, the player's side of a shot, the view's kick and the sprint.
#include <algorithm>

#include "ai/squads/PlayerSquad.h"
#include "core/GameTicks.h"
#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "input/Tutorials.h"
#include "objects/CWeapon.h"
#include "objects/EncounterManager.h"
#include "objects/LODManager.h"
#include "player/PlayerSteps.h"
#include "scene/WeaponClass.h"
#include "player/Player/Player.h"
#include "player/PlayerLevelDataFields.h"
#include "player/PlayerState.h"
#include "player/PlayerTuning.h"
#include "render/CCamera.h"

namespace {

// Aiming's hysteresis on the controller's 0 to 255.
constexpr int kAimRaise = 32;
constexpr int kAimLower = 16;
// Field-of-view changes of aiming, degrees a second: into a scope, and sights.
constexpr float kScopeFovRate = 135.0f;
// The zoom's context sound.
constexpr int kZoomSound = 25;
// The flag word's communication intent (multiplayer): no zooming meanwhile.
constexpr uint32_t kCommunicationIntentFlag = 0x40000000u;
// Sprinting: the speed multiplier's rise and fall a second, and its top.
constexpr float kSprintRamp = 3.0f;
constexpr float kSprintTopSpeed = 2.5f;
constexpr float kFullSprintPoints = 100.0f;


}  // namespace

void Player::SetFOV(float fov) {
  m_fieldOfView = fov;
  if (m_currentModel != nullptr) m_currentModel->SetZoomFOV(fov);
}

// ---------------------------------------------------------------- aiming

void Player::LeaveAiming() {
  if (!IsEnabled(kAimingFlag)) return;
  TransitionFOV(g_playerTuning.defaultFieldOfView, PlayerState::kAimFovRate);
  if (m_currentModel != nullptr) m_currentModel->SetIronSights(false);
  Disable(kAimingFlag);
}

void Player::AimWeapon(int value) {
  PlayerWeaponObject* model = m_currentModel;
  if (IsEnabled(kMountedGunFlag | kParachutingFlag | kSprintingFlag) || model == nullptr ||
      model->GetZoomKind() == 0) {
    return;
  }
  bool snap = model->HasAimOverlay();
  if (!model->HasSniperScope()) {
    snap = model->HasSniperScopeAttached();
    model->SetZoomKind(snap ? PlayerWeaponObject::kScopeZoom : PlayerWeaponObject::kSightsZoom);
  }
  const bool scope = model->GetZoomKind() == PlayerWeaponObject::kScopeZoom;
  CCamera* camera = GetCamera();
  const auto setAimMode = kestrel::player::g_steps.setAimMode;
  const float defaultFov = m_rallyMode.IsActive() ? PlayerLevelDataField::ReadFloat(PlayerLevelDataField::kRallyFieldOfView)
                                                  : g_playerTuning.defaultFieldOfView;
  if (value > kAimRaise) {
    if (!IsEnabled(kAimingFlag) && !IsEnabled(kAirborneFlag) && model->HasStateFlag(PlayerWeaponObject::kIdleFlag)) {
      if (scope) {
        RequestTutorial(Tutorials::TUTORIAL_ZOOM, GetPlayerIndex());
        if (!g_GameSettings.IsMultiplayer()) PlayerSquad::Instance()->SetSquadOrdersEnabled(false);
        if (camera != nullptr && setAimMode != nullptr) setAimMode(*camera, true);
        if (!snap) TransitionFOV(model->GetZoomFOV(), kScopeFovRate);
        if (LODManager* lod = LODManager::GetInstance()) lod->EnterSniperMode(camera);
      } else if (!snap) {
        TransitionFOV(model->GetZoomFOV(), PlayerState::kAimFovRate);
      }
      TriggerScriptEvent(static_cast<int>(PlayerState::kEventAim), nullptr);
      model->SetIronSights(true);
      Enable(kAimingFlag);
      SetAvatarIronSights(true);
    }
    Enable(kLeanModeFlag);
    if (model == m_grenadeModel) {
      TriggerScriptEvent(static_cast<int>(PlayerState::kEventAim), nullptr);
      Disable(kLeanModeFlag);
    }
  } else if (value < kAimLower) {
    if (IsEnabled(kAimingFlag)) {
      if (scope) {
        if (!g_GameSettings.IsMultiplayer()) PlayerSquad::Instance()->SetSquadOrdersEnabled(true);
        if (camera != nullptr && setAimMode != nullptr) setAimMode(*camera, false);
        if (LODManager* lod = LODManager::GetInstance()) lod->ExitSniperMode(camera);
      } else if (!snap) {
        TransitionFOV(defaultFov, PlayerState::kAimFovRate);
      }
      m_restoreFovPending = true;
      TriggerScriptEvent(static_cast<int>(PlayerState::kEventStopAim), nullptr);
      model->SetIronSights(false);
      Disable(kAimingFlag);
      SetAvatarIronSights(false);
    }
    Disable(kLeanModeFlag);
  }
  // A snapping scope switches the field of view at once.
  const bool zoomBit = model->HasStateFlag(PlayerWeaponObject::kZoomFlag);
  if (IsEnabled(kAimingFlag) && snap && zoomBit) {
    SetFOV(model->GetZoomFOV());
  } else if (!IsEnabled(kAimingFlag) && m_restoreFovPending && snap && !zoomBit) {
    SetFOV(defaultFov);
    m_restoreFovPending = false;
  }
}

// ---------------------------------------------------------------- zoom

namespace {

// The zoom step's field of view, or a negative value at the limit.
float ZoomStepTarget(const PlayerWeaponObject& model, float fov, bool in) {
  if (in) return fov > model.GetMinimumZoomFOV() ? fov - model.GetZoomStep() : -1.0f;
  return fov < model.GetMaximumZoomFOV() ? fov + model.GetZoomStep() : -1.0f;
}

}  // namespace

const void* Player::GetScopeTexture() const {
  const PlayerWeaponObject* model = m_currentModel;
  if (!IsEnabled(kAimingFlag) || model == nullptr || model->GetZoomKind() != PlayerWeaponObject::kScopeZoom) {
    return nullptr;
  }
  const CSprite* mask = model->GetAimMask();
  return mask != nullptr ? mask->GetTextureObject() : nullptr;
}

void Player::ZoomWeapon() { StepZoom(true); }
void Player::UnZoomWeapon() { StepZoom(false); }

void Player::StepZoom(bool in) {
  const PlayerWeaponObject* model = m_currentModel;
  if (!IsEnabled(kAimingFlag) || model == nullptr || model->GetZoomKind() != PlayerWeaponObject::kScopeZoom ||
      IsEnabled(kCommunicationIntentFlag) || !model->HasStateFlag(PlayerWeaponObject::kZoomFlag)) {
    return;
  }
  const float target = ZoomStepTarget(*model, m_fieldOfView, in);
  if (target < 0.0f) {
    m_zoomSoundPlaying = false;
    return;
  }
  SetFOV(target);
  m_zoomActive = true;
  if (!m_zoomSoundPlaying) {
    PlaySound(kZoomSound);
    m_zoomSoundPlaying = true;
  }
}

void Player::UpdateWeapons() {
  if (!m_zoomActive) m_zoomSoundPlaying = false;
}

// ---------------------------------------------------------------- firing

void Player::ShootWeapon() {
  PlayerWeaponObject* model = m_currentModel;
  if (model == nullptr || IsEnabled(kShootingBlockedFlag | PlayerState::kWeaponSwitchFlag)) return;
  if (IsEnabled(kSprintingFlag) && model != m_grenadeModel) return;
  const CWeapon* weapon = model->GetWeapon();
  if (weapon != nullptr && weapon->IsFireDisabled()) return;
  // The arms play the shot at their normal speed.
  m_handsMultiplier = 1.0f;
  TriggerScriptEvent(static_cast<int>(PlayerState::kEventFire), nullptr);
  Enable(kShotThisFrameFlag | kFiredThisFrameFlag);
  const uint32_t weaponClass = weapon != nullptr ? weapon->GetProperties().weaponClass : model->GetWeaponTypeCrc();
  if (weaponClass != WeaponClass::kThrown) {
    CVector3 position = GetEyePosition();
    if (weapon != nullptr) weapon->GetPosition(position);
    AI::EncounterManager::AISoundEventNotify(this, position, g_playerTuning.shotLoudness, true);
  }
}

void Player::KickWeapon(float kick, float restore) {
  float scale = 1.0f;
  if (IsCrouching()) {
    scale = 0.5f;
  } else if (IsProne()) {
    scale = 0.25f;
  }
  if (IsEnabled(kAimingFlag)) scale *= 0.75f;
  m_weaponKickPending = scale * kick;
  m_weaponKickRestoreRate = scale < 1.0f ? restore * 1.25f : restore;
}

// ---------------------------------------------------------------- sprint

void Player::PlayerHoldingSprint() {
  // A simulated run always runs forward.
  if (m_simulatedRun.active) m_movementInput[0] = 1.0f;
  if (IsEnabled(kLockedFlag)) return;
  const bool fullPointsMissing = g_playerTuning.sprintNeedsFullPoints && m_sprintPoints < kFullSprintPoints;
  if (!IsEnabled(kSprintingFlag) && !IsEnabled(kAimingFlag) && m_sprintAllowed && m_movementInput[0] > 0.0f &&
      !IsEnabled(kShotThisFrameFlag) && !m_sprintStarted && !fullPointsMissing) {
    m_sprintStarted = true;
    if (m_stance == kStanceCrouching || m_stance == kStanceProne) {
      const int remembered = m_stance;
      m_impl.SetStanceToReturnTo(remembered);
      if (!ChangeStance(kStanceStanding, kStanceTest)) {
        ChangeStance(remembered, kStanceNoTest);
        return;
      }
    } else {
      m_impl.SetStanceToReturnTo(kStanceStanding);
    }
    Enable(kSprintingFlag);
    return;
  }
  if (!IsEnabled(kSprintingFlag)) return;
  m_sprintSpeedMultiplier = std::min(m_sprintSpeedMultiplier + kSprintRamp * m_frameTime * kSecondsPerTick,
                                     kSprintTopSpeed);
  if (m_sprintPoints <= 0.0f) {
    PlayerStopSprinting();
    m_sprintSpeedMultiplier = 1.0f;
  }
}

void Player::PlayerStopSprinting() {
  if (IsEnabled(kSprintingFlag)) {
    ChangeStance(m_impl.GetStanceToReturnTo(), kStanceNoTest);
    Disable(kSprintingFlag);
    m_sprintSpeedMultiplier = 1.0f;
  }
  if (m_sprintSpeedMultiplier > 1.0f) {
    m_sprintSpeedMultiplier = std::max(m_sprintSpeedMultiplier - kSprintRamp * m_frameTime * kSecondsPerTick, 1.0f);
  }
}
