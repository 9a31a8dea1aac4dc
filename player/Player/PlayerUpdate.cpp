// The player's per-frame update: BeginUpdate before the world's physics step and
// PostUpdate after it, in the order the steps are numbered below. Steps whose owners
// the player does not have (a held weapon model, the HUD, rally mode) have nothing to
// do.
#include "ai/squads/PlayerSquad.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "objects/EncounterManager.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "player/Player/PlayerParts.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "world/PlayerCharacterProxy.h"

namespace {

constexpr float kInactionReport = 30.0f;  // seconds
constexpr int kEventMovement = 15;
constexpr int kEventNotShot = 74;
constexpr int kEventEveryFrame = 75;

bool InShellLevel() {
  const auto& services = kestrel::game::g_services;
  return services.levelIsShell != nullptr && services.levelIsShell();
}

bool MatchEnded() {
  const auto& services = kestrel::game::g_services;
  return services.mpMatchEnded != nullptr && services.mpMatchEnded();
}

}  // namespace

void Player::SendMovementEvent(int state) {
  TriggerScriptEvent(kEventMovement, reinterpret_cast<void*>(static_cast<intptr_t>(state)));
}

void Player::BeginUpdate(float frames) {
  // 1. The node's own update; nothing else in the shell level.
  SceneNode::BeginUpdate(frames);
  if (InShellLevel()) return;
  const float s = frames / kTicksPerSecond;
  StartPendingParachuteDrop();
  // 2. Frame start: vertical motion carries on unless movement changes it.
  m_movement.BeginFrame(s);
  // 3. (The camera's HUD becomes the active one.)
  // 4. Timed invincibility runs out.
  m_health.StepInvincibility(frames);
  // 5. This frame's zoom step and shot flags; the frame time.
  m_aiming.BeginFrame();
  Disable(kFiredThisFrameFlag);
  m_frameTime = frames;
  // 6. The targets under the cross-hair and the sticky aim.
  m_aiming.UpdateStickyAim(frames);
  // 7. The controllers, unless dying.
  if (!m_dying) RunControllers(frames);
  // 8. Sprint ends when the stick no longer pushes forward.
  if (IsEnabled(kSprintingFlag) && m_movement.GetInput()[0] <= 0.0f) m_movement.StopSprinting();
  // 9.-11. Turning and movement.
  TurnAndMove();
  // 12. A static-view frame is remembered for the post-update.
  m_staticViewLastFrame = m_staticView;
  m_staticView = false;
  // 13. The shot events.
  if (!IsEnabled(kShotThisFrameFlag)) TriggerScriptEvent(kEventNotShot, this);
  TriggerScriptEvent(kEventEveryFrame, this);
  Disable(kShotThisFrameFlag);
  // 14. The stance change runs out.
  StepStanceChange(s);
  // 15. The physics proxy.
  if (!m_animationDriven) HavokUpdate(frames);
  // 16. The hearing volume follows.
  m_hearingVolume.BeginUpdate(frames);
  // 17. The HUD timer.
  m_hudTimer -= s;
  if (m_hudTimer < 0.0f) m_hudTimer = 0.0f;
  // 18.-19. The parts that run on after the physics step.
  UpdateFollowers(frames);
}

// A start that begins with a parachute drop begins it now, with the player made and
// the parachute in his kit.
void Player::StartPendingParachuteDrop() {
  if (!m_parachuteDropPending) return;
  m_parachuteDropPending = false;
  if (m_inventory.GetByCRC(PlayerWeaponObject::kParachuteDefinition) == nullptr) {
    m_inventory.SetParachuteWeapon(PlayerWeaponObject::kParachuteDefinition);
  }
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventParachuteDrop), this);
}

// A static camera takes the controllers' input away (a multiplayer match still running
// keeps the communication-intent menu); otherwise they run.
void Player::RunControllers(float frames) {
  if (!m_staticCameraInUse) {
    PreUpdateControllers(frames);
    return;
  }
  SetMovementInput(0.0f, 0.0f, 0.0f);
  SetLookInput(0.0f, 0.0f);
  Disable(kLookInputFlag);
  if (g_GameSettings.IsMultiplayer() && !MatchEnded()) UpdateCommIntent();
  m_staticView = true;
}

// Turning, clamped while sprinting, then the movement; parachute steering replaces
// both once the canopy is open.
void Player::TurnAndMove() {
  const float* input = m_movement.GetInput();
  if (!IsEnabled(kParachutingFlag)) {
    float turn = m_lookInput[1];
    if (IsEnabled(kSprintingFlag) && turn != 0.0f) {
      turn = MathFunClamp(turn, -g_playerTuning.sprintTurnLimit, g_playerTuning.sprintTurnLimit);
    }
    ObjectTurn(m_lookInput[0], turn);
    m_previousLookPair[0] = m_lookInput[0];
    m_previousLookPair[1] = m_lookInput[1];
    if (!m_animationDriven) ObjectMove(input[0], input[1], input[2]);
  } else if (m_parachute.open) {
    ProcessParachuteControls(input[0], input[1], m_lookInput[1], m_lookInput[0]);
  }
}

// When the stance change runs out, the movement event with walking (1), running (2),
// strafing (1) or still (0).
void Player::StepStanceChange(float seconds) {
  if (m_stanceChangeTimer <= 0.0f) return;
  m_stanceChangeTimer -= seconds;
  if (m_stanceChangeTimer > 0.0f) return;
  m_stanceChangeTimer = 0.0f;
  const int state = IsEnabled(kWalkingFlag) ? 1 : IsEnabled(kRunningFlag) ? 2 : IsEnabled(kStrafingFlag) ? 1 : 0;
  SendMovementEvent(state);
}

// The view's HUD runs on; the targeting view tells the enemies close by; the rig
// controller follows the player; rally mode and shell shock run on; the sprint points
// drain or refill; the squad he leads.
void Player::UpdateFollowers(float frames) {
  CCamera* camera = GetCamera();
  const auto updateHud = kestrel::player::g_steps.updateHud;
  if (camera != nullptr && updateHud != nullptr) updateHud(*camera, frames);
  m_targeting.Update(frames);
  m_rigController.Update(*this);
  m_rallyMode.Update(frames);
  m_shellShock.Update(frames);
  m_movement.UpdateSprintPoints();
  if (PlayerSquad::Instance()->GetNumSoldiersInSquad() > 0) {
    PlayerSquad::Instance()->Update(frames / kTicksPerSecond, *this);
  }
}

void Player::PostUpdate(float frames) {
  // 1. The node's own post-update; nothing else in the shell level.
  SceneNode::PostUpdate(frames);
  if (InShellLevel()) return;
  const float s = frames / kTicksPerSecond;
  // 2. While an in-context scene plays it moves the player; the view follows.
  if (IsPICSPlaying()) {
    PICSPostUpdate(frames);
    m_view.Update(frames);
    m_view.UpdateFOV(frames);
    m_view.HandleFreeFlyCamera();
    return;
  }
  // 3. Ground support.
  m_movement.UpdateGroundSupportFlags();
  // 4. The view, turned first by a cinematic look-at.
  if (m_view.GetMode() == kViewLookAt) {
    kestrel::player::g_parts.stepLookAt(frames);
  }
  m_view.Update(frames);
  // 5. The look-at time; a node looked at is followed.
  if (m_lookAtTimeLeft > 0.0f) m_lookAtTimeLeft -= frames;
  if (const SceneNode* node = m_lookAtNode.Get()) m_lookAtPoint = node->GetPosition();
  // The prompt in focus: the list's pick for the eye and the view direction.
  FocusPrompt();
  // 6. Weapons and health; the field of view, drifting and footsteps.
  UpdateWeapons();
  m_health.Update(frames);
  m_aiming.UpdateSpread(frames);
  m_view.UpdateFOV(frames);
  UpdateDrifting(frames);
  UpdateFootstepSounds(frames);
  // 7.-10. The movement state and its event.
  StepMovementState();
  // 8. Airborne time.
  if (IsEnabled(kAirborneFlag)) m_movement.StepAirborneTime(frames);
  const bool lookInputEnded = (m_previousFlags & kLookInputFlag) != 0 && !IsEnabled(kLookInputFlag);
  if ((m_movementState != m_previousMovementState || lookInputEnded) && !(m_stanceChangeTimer > 0.0f)) {
    SendMovementEvent(m_movementState);
  }
  if (m_movementState == 0) {
    m_idleTime += s;
    m_movingTime = 0.0f;
  } else {
    m_movingTime += s;
    m_idleTime = 0.0f;
  }
  m_previousMovementState = m_movementState;
  // 11. Inaction.
  StepInaction(s);
  // 12. The free-fly camera; the flag word is remembered; the hearing volume's
  // post-update.
  m_view.HandleFreeFlyCamera();
  m_previousFlags = m_flags;
  m_hearingVolume.PostUpdate(frames);
  // 13. The controllers' post-update, unless dying or the view was a static camera's.
  if (!m_dying && !m_staticViewLastFrame) PostUpdateControllers();
  m_staticViewLastFrame = false;
  // 14. The animation blends; no grenade cooks under a cinematic's letterbox.
  UpdateGetMovementSpeedBlend(frames);
  UpdatePlaybackMultipliers();
  CheckForCookingGrenade();
}

// While aiming only a grenade's kick prompt (type 10) may take the focus.
void Player::FocusPrompt() {
  constexpr int32_t kKickGrenadePrompt = 10;
  CSAEntry* winner = m_prompts.FindHighestPriorityEntry(m_view.GetMatrix().GetPos(), m_view.GetMatrix().GetFront());
  if (winner != nullptr && IsEnabled(kAimingFlag) && winner->type != kKickGrenadePrompt) winner = nullptr;
  const int32_t id = winner != nullptr ? winner->id : 0;
  if (id != m_focusedPromptId && m_focusedPromptId != 0) {
    if (const CSAEntry* lost = m_prompts.FindEntry(m_focusedPromptId)) lost->NotifyOfLostFocus();
  }
  m_focusedPrompt = winner;
  m_focusedPromptId = id;
}

// 1 walking, else 2 running, else 0; 5 while strafing shows in the strafe blend.
void Player::StepMovementState() {
  m_movementState = IsEnabled(kWalkingFlag) ? 1 : IsEnabled(kRunningFlag) ? 2 : 0;
  if (GetStrafeBlend() != 0.5f) m_movementState = 5;
}

void Player::StepInaction(float seconds) {
  m_idle = IsEnabled(kIdleFlag);
  if (m_idle && !IsEnabled(kFiredThisFrameFlag | kParachutingFlag | kLockedFlag)) {
    m_inactionTime += seconds;
    if (m_inactionTime > kInactionReport) {
      m_inactionTime = 0.0f;
      AI::EncounterManager::RegisterPlayerInaction();
    }
  } else {
    m_inactionTime = 0.0f;
  }
}
