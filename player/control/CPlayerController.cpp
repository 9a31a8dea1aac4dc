/*
 * Drives a player from one input port in two passes around the player's own update. PreUpdate
 * yields to an open letterbox first, then settles aim, scope restriction, look and movement before
 * it runs the action steps. That order matters, because the steps test flags and the restriction
 * that were set earlier in the same frame. Event reads pass through Value, which applies the
 * restriction, while gestures are polled separately and act beside the matching buttons.
 * PostUpdate then closes an aim mode whose aiming flag has gone.
 */
#include "player/control/CPlayerController.h"

#include <cmath>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "input/CInputManager.h"
#include "input/ControllerTuning.h"
#include "input/DirectionDetection.h"
#include "input/GestureOptions.h"
#include "input/PortReadings.h"
#include "input/SimulatedInput.h"
#include "input/Tutorials.h"
#include "objects/CWeapon.h"
#include "objects/WeaponProperties.h"
#include "player/Player/CSAList.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"

// SetControllerID is virtual, but a call made in a constructor runs this class's own version, so
// the port has its scheme as soon as the controller exists.
CPlayerController::CPlayerController(int port) : m_controllerId(port) { SetControllerID(port); }

// The id is stored even when it lies outside the ports. No scheme is applied then, and Value
// returns 0 for every event.
void CPlayerController::SetControllerID(int id) {
  m_controllerId = id;
  if (id < 0 || id >= CInputManager::kNumPorts) return;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  // Scheme 0 is what the port gets outside multiplayer when there are no core settings.
  int32_t scheme = 0;
  if (g_GameSettings.IsMultiplayer()) {
    scheme = g_GameSettings.GetMPControllerConfig(id);
  } else if (core != nullptr) {
    scheme = core->profile.controlScheme;
  }
  g_inputMgr.SetGameControllerConfiguration(scheme, static_cast<uint8_t>(id));
}

namespace {

// The mode index of each event the controller reads (0: none), by which a control
// scheme tells what may be pressed while looking through a sniper scope.
uint32_t ModeIndex(uint16_t event) {
  // Events that share an index are allowed or blocked together: stance up and jump (4), melee and
  // its gesture (12), action and the jump-level action (13). Aim, zoom, hold breath, lean, prompt
  // hold and the intent events fall to the default 0, which Value never restricts.
  switch (event) {
    case CPlayerController::kEventSprint: return 20;
    case CPlayerController::kEventSprintSecond: return 21;
    case CPlayerController::kEventStanceUp: return 4;
    case CPlayerController::kEventStanceDown: return 5;
    case CPlayerController::kEventAction: return 13;
    case CPlayerController::kEventSquadShow: return 15;
    case CPlayerController::kEventSquadConfirm: return 16;
    case CPlayerController::kEventFire: return 7;
    case CPlayerController::kEventReload: return 8;
    case CPlayerController::kEventNextWeapon: return 9;
    case CPlayerController::kEventToggleScope: return 10;
    case CPlayerController::kEventMelee: return 12;
    case CPlayerController::kEventCentreView: return 14;
    case CPlayerController::kEventGrenade: return 19;
    case CPlayerController::kEventMedkit: return 17;
    case CPlayerController::kEventRally: return 18;
    case CPlayerController::kEventJump: return 4;
    case CPlayerController::kEventThrowGrenade: return 23;
    case CPlayerController::kEventMeleeGesture: return 12;
    case CPlayerController::kEventJumpLevelAction: return 13;
    default: return 0;
  }
}

}  // namespace

// The last argument asks for the scheme's check only when the scope restriction is on and the
// event has a mode. Through a sniper scope, reload (event 16) is read with mode 8 and 1, while aim
// (event 17) is read with mode 0 and 0, so a player can still leave the scope.
int32_t CPlayerController::Value(uint16_t event) const {
  if (m_controllerId < 0 || m_controllerId >= CInputManager::kNumPorts) return 0;
  const uint32_t mode = ModeIndex(event);
  return g_inputMgr.GetValue(static_cast<uint8_t>(m_controllerId), event, mode,
                             m_scopeRestricted && mode != 0 ? 1 : 0);
}

bool CPlayerController::HandleJumpLevelAction(Player& player) {
  if (player.IsDropSequenceDone() || !Player::IsJumpLevel()) return false;
  if (Value(kEventJumpLevelAction) != 0 &&
      (player.GetCSA() != nullptr ||
       player.IsEnabled(IAvatarContext::kMountedGunFlag | IAvatarContext::kParachutingFlag))) {
    player.TriggerScriptEvent(11, nullptr);
  }
  // True whether or not the button was pressed. PreUpdate has already written look and movement by
  // now, but stance, attacks, items and sprint are skipped until the drop sequence is done.
  return true;
}

void CPlayerController::UpdateMelee(Player& player) {
  // Button and gesture are joined in one test, so a frame that reports both still makes one
  // attack. The gesture counts only while the port has it switched on.
  if (Value(kEventMelee) != 0 ||
      (Value(kEventMeleeGesture) != 0 && usingMeleeGesture(m_controllerId, g_GameSettings.CurrentLevelIsMultiplayer()))) {
    player.MeleeAttack();
  }
}

void CPlayerController::UpdateAttacks(Player& player) {
  // These four are independent of each other: a single frame may fire, strike, zoom and throw.
  if (Value(kEventFire) != 0) player.ShootWeapon();
  UpdateMelee(player);
  UpdateZoom(player);
  if (Value(kEventThrowGrenade) != 0) player.GetExtension().ThrowGrenade();
}

void CPlayerController::UpdateZoom(Player& player) {
  if (Value(kEventZoomIn) != 0) player.Aiming().ZoomIn();
  if (Value(kEventZoomOut) != 0) player.Aiming().ZoomOut();
  const bool multiplayer = g_GameSettings.CurrentLevelIsMultiplayer();
  // The buttons above work in every setup. The tilt below needs the zoom gesture switched on and
  // no gun peripheral in use on this port.
  if (!usingZoomGesture(m_controllerId, multiplayer) || usingGunPeripheral(m_controllerId, multiplayer)) return;
  const float sideways = NunchukSideways(player.GetPlayerIndex());
  // With the threshold at 0.45, a reading of -0.6 zooms in, 0.6 zooms out, and exactly 0.45 does
  // nothing.
  if (std::fabs(sideways) <= kNunchukZoomThreshold) return;
  if (sideways < 0.0f) {
    player.Aiming().ZoomIn();
  } else {
    player.Aiming().ZoomOut();
  }
}

// A launcher modifier names the grenade it fires. With one fitted, a ready weapon takes
// a rifle grenade (state machine event 22) when none is on it and the player carries
// a grenade of that type; without one, a ready weapon gives way to the next grenade.
void CPlayerController::UpdateGrenadeButton(Player& player) {
  if (Value(kEventGrenade) == 0) return;
  const PlayerWeaponObject* model = player.GetCurrentPlayerWeapon();
  // A weapon that is not ready ignores the press altogether, for the launcher and for the grenade
  // switch alike.
  if (model == nullptr || !model->HasStateFlag(PlayerWeaponObject::kReadyFlag)) return;
  const CWeapon* weapon = model->GetWeapon();
  const WeaponModifier* launcher = nullptr;
  // The search stops at the first modifier that names a grenade. The null test sits in the loop
  // condition, so a model without a weapon finds no launcher and goes on to the grenade switch.
  for (int i = 0; weapon != nullptr && i < weapon->GetNumModifiers() && launcher == nullptr; ++i) {
    const WeaponModifier* modifier = weapon->GetModifier(i);
    if (modifier != nullptr && modifier->m_launcher != 0) launcher = modifier;
  }
  if (launcher == nullptr) {
    player.Inventory().SwitchGrenade();
    return;
  }
  const PlayerWeaponObject* grenade = player.GetGrenadePlayerWeapon();
  // A launcher was found, so weapon cannot be null here. An armed launcher, a grenade of another
  // type or an empty clip makes the press do nothing; it does not fall back to switching grenades.
  if (!weapon->IsLauncherArmed() && grenade != nullptr && grenade->GetDefinitionCrc() == launcher->m_launcher &&
      grenade->GetClip() >= 1) {
    player.TriggerScriptEvent(PlayerEvents::kEventAttachGrenade, nullptr);
  }
}

// Medkit, rally mode, reload, centre view, the next weapon and the scope.
void CPlayerController::UpdateItemsAndWeapons(Player& player) {
  if (Value(kEventMedkit) != 0) player.ActivateMedkit();
  if (Value(kEventRally) != 0) player.GetRallyModeManager().SetState(RallyModeManager::kActive);
  // While aiming, the press is left for the last step of PreUpdate, where a prompt or a mounted
  // gun comes first and a sprint blocks it.
  if (Value(kEventReload) != 0 && !player.IsEnabled(IAvatarContext::kAimingFlag)) player.ReloadWeapon();
  if (Value(kEventCentreView) != 0 && !player.IsEnabled(IAvatarContext::kMountedGunFlag)) player.SetPitch(0.0f);
  if (Value(kEventNextWeapon) != 0) player.Inventory().Switch();
  if (Value(kEventToggleScope) != 0 && player.View().CanToggleScope()) {
    player.View().ToggleScope();
    player.TriggerScriptEvent(6, player.GetCurrentPlayerWeapon());
  }
}

void CPlayerController::CheckForFullDeflection(float yaw, float frames) {
  // The magnitude is tested, so a swing from 1 to -1 between two frames keeps the count running.
  // One frame at or below 0.95 drops the whole time to 0. The count is in seconds, hence the
  // conversion from ticks, and edgeDistance is compared with it as a time.
  if (std::fabs(yaw) > 0.95f) {
    m_fullDeflectionTime += frames * kSecondsPerTick;
    if (m_fullDeflectionTime > g_controllerTuning.edgeDistance) m_fullDeflection = true;
  } else {
    m_fullDeflectionTime = 0.0f;
    m_fullDeflection = false;
  }
}

// Stance up from crouched stands, from prone crouches (a refusal re-takes the current
// stance's capsule); stance down asks for the crouch tutorial, then crouches from
// standing, and goes prone from crouched unless the player carries a bazooka a
// trigger handed him.
void CPlayerController::UpdateStance(Player& player, bool stanceUpRequest) {
  const int stance = player.GetStance();
  if (stanceUpRequest) {
    const int target = stance == Player::kStanceCrouching ? Player::kStanceStanding
                       : stance == Player::kStanceProne   ? Player::kStanceCrouching
                                                          : stance;
    // The stance is tested before it is taken, as there may be no room to rise. From standing the
    // target equals the stance, and nothing happens.
    if (target != stance && !player.ChangeStance(target, Player::kStanceTest)) {
      player.ChangeStance(stance, Player::kStanceNoTest);
    }
    // Stance up wins over stance down when both arrive in one frame.
    return;
  }
  if (Value(kEventStanceDown) == 0 && !processStanceDown(m_controllerId)) return;
  // Asked for before the sprint test, so a sprinting player still triggers the request although
  // his stance stays as it is.
  RequestTutorial(Tutorials::TUTORIAL_CROUCH, player.GetPlayerIndex());
  if (player.IsEnabled(Player::kSprintingFlag)) return;
  // Both branches use the stance read at the top, so one press moves a single step: standing goes
  // to crouched and not on to prone.
  if (stance == Player::kStanceStanding) {
    player.ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest);
  } else if (stance == Player::kStanceCrouching && player.Inventory().GetBazooka() == nullptr) {
    player.ChangeStance(Player::kStanceProne, Player::kStanceNoTest);
  }
}

void CPlayerController::UpdateSprint(Player& player, float frames) {
  // Called before the buttons are looked at, so the running motion is processed each frame, even
  // while a sprint button is held.
  const bool running = processRunning(&player);
  if (Value(kEventSprint) != 0 || Value(kEventSprintSecond) != 0 || running) {
    // With a button held, isRunning true and no motion from processRunning this frame, neither the
    // hold nor the release is called, and the sprint is left as it stands.
    if (!isRunning(m_controllerId) || running) player.Movement().HoldingSprint();
    return;
  }
  ReleaseSprint(player, frames);
}

void CPlayerController::ReleaseSprint(Player& player, float frames) {
  player.Movement().SetSprintStarted(false);
  if (player.IsEnabled(Player::kSprintingFlag)) player.Movement().StopSprinting();
  float multiplier = player.Movement().GetSprintSpeedMultiplier();
  if (multiplier > 1.0f) {
    // The multiplier falls by 3 per second and stops at 1. At 1.5, a frame of 1/60 second takes
    // off 0.05, so normal speed is back after about 10 frames.
    multiplier -= 3.0f * (frames * kSecondsPerTick);
    player.Movement().SetSprintSpeedMultiplier(multiplier < 1.0f ? 1.0f : multiplier);
  }
}

bool CPlayerController::HoldForLetterBox(Player& player, float frames) {
  CCamera* camera = player.GetCamera();
  const auto letterBoxOpen = kestrel::player::g_steps.letterBoxOpen;
  // Without a camera or an installed letterbox query the frame goes on as normal.
  if (camera == nullptr || letterBoxOpen == nullptr || !letterBoxOpen(*camera)) return false;
  // PreUpdate returns right after this and writes no input of its own, so the stored look and
  // movement are zeroed here. Otherwise the controller would keep reporting the last turn during
  // the cinematic.
  player.SetMovementInput(0.0f, 0.0f, 0.0f);
  player.SetLookInput(0.0f, 0.0f);
  player.Disable(Player::kLookInputFlag);
  ReleaseSprint(player, frames);
  m_pitchInput = 0.0f;
  m_yawInput = 0.0f;
  return true;
}

void CPlayerController::UpdateSquadOrIntent(Player& player) {
  if (g_GameSettings.IsMultiplayer()) {
    if (auto* multiplayer = SceneNodeCast<IMultiplayerPlayer>(&player)) PreUpdateCommIntent(*multiplayer);
    return;
  }
  // Both values are passed on every frame, zeros included, so the squad command also sees its
  // buttons released.
  if (PlayerSP* single = SceneNodeCast<PlayerSP>(&player)) single->SetSquadCommand(Value(kEventSquadShow), Value(kEventSquadConfirm));
}

// The intent menu's switch first; a switch that changed it ends the frame's intent.
void CPlayerController::PreUpdateCommIntent(IMultiplayerPlayer& player) {
  bool changed = false;
  if (Value(kEventIntentOpen) != 0) {
    changed = player.SetCommunicateIntentEnableFlag(true);
  } else if (Value(kEventIntentClose) != 0) {
    changed = player.SetCommunicateIntentEnableFlag(false);
  }
  // When one key gives both event 43 and event 45, the press that opens the menu must not also
  // choose direction 0. The next press changes nothing in the switch and reaches the loop.
  if (changed) return;
  // Events 45 to 48 stand for directions 0 to 3. The lowest one pressed wins, and at most one
  // intent is sent in a frame.
  for (int direction = 0; direction < kIntentDirections; ++direction) {
    if (Value(static_cast<uint16_t>(kEventIntentFirst + direction)) == 0) continue;
    player.CommunicateIntent(direction);
    return;
  }
}

void CPlayerController::PreUpdate(IControlled* controlled, float frames) {
  Player* player = controlled != nullptr ? controlled->AsPlayer() : nullptr;
  if (player == nullptr) return;
  if (HoldForLetterBox(*player, frames)) return;
  PlayerExtension& extension = player->GetExtension();
  m_scopeRestricted = false;
  // A press that reads 1 becomes 255 and a released button 0.
  player->Aiming().Aim(255 * Value(kEventAim));
  const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
  // Worked out once Aim has had this frame's input and before the remaining events are read, so
  // one answer holds for the rest of the frame.
  m_scopeRestricted = player->IsEnabled(IAvatarContext::kAimingFlag) && model != nullptr && model->HasSniperScope();
  extension.AdjustHoldingBreath(Value(kEventHoldBreath) != 0);

  float pitch = 0.0f;
  float yaw = 0.0f;
  extension.DetermineRevolutionPitchAndYaw(m_controllerId, pitch, yaw);
  const SControllerOptions* options = g_GameSettings.PeekControllerOptions(m_controllerId);
  // Inverted before the pitch is handed over or stored, so the player and GetPitchInput see the
  // same sign.
  if (options != nullptr && options->invertLook != 0) pitch = -pitch;
  CheckForFullDeflection(yaw, frames);
  player->SetLookInput(pitch, yaw);
  if (pitch != 0.0f || yaw != 0.0f) {
    player->Enable(Player::kLookInputFlag);
  } else {
    player->Disable(Player::kLookInputFlag);
  }
  m_pitchInput = pitch;
  m_yawInput = yaw;

  float forward = 0.0f;
  float strafe = 0.0f;
  extension.DetermineRevolutionForwardAndStrafe(m_controllerId, forward, strafe);
  float jump = 0.0f;
  bool stanceUpRequest = false;
  // Standing, stance up jumps (and asks for the crouch tutorial); lower, it stands up.
  if (Value(kEventStanceUp) != 0 || Value(kEventJump) != 0 || processStanceUp(m_controllerId)) {
    if (player->GetStance() == Player::kStanceStanding) {
      jump = 1.0f;
      RequestTutorial(Tutorials::TUTORIAL_CROUCH, player->GetPlayerIndex());
    } else {
      stanceUpRequest = true;
    }
  }
  float lean = 0.0f;
  float peek = 0.0f;
  extension.DetermineRevolutionLeanAndPeek(m_controllerId, lean, peek);
  // Lean and peek are worked out every frame but reach the player only while the enabling event is
  // on.
  if (Value(kEventLeanEnable) != 0) extension.SetPlayerLeanInput(lean, peek);
  // Written ahead of the jump-level test, which may end the frame, so that movement input still
  // reaches the player there.
  player->SetMovementInput(forward, strafe, jump);
  if (HandleJumpLevelAction(*player)) return;

  UpdateStance(*player, stanceUpRequest);
  UpdateAttacks(*player);
  UpdateSquadOrIntent(*player);
  UpdateItemsAndWeapons(*player);
  UpdateGrenadeButton(*player);
  UpdateSprint(*player, frames);

  // The three cases exclude each other, in this order: a prompt, a mounted gun, an aimed reload. A
  // reload pressed while aiming is therefore not taken while a prompt is up.
  if (CSAEntry* prompt = player->GetCSA()) {
    if (Value(kEventAction) != 0) player->TriggerScriptEvent(11, nullptr);
    const bool held = Value(kEventPromptHold) != 0;
    prompt->UpdatePlayerCSAInput(held);
    m_promptInputHeld = held;
  } else if (player->IsEnabled(IAvatarContext::kMountedGunFlag)) {
    if (Value(kEventAction) != 0) player->TriggerScriptEvent(11, nullptr);
  } else if (Value(kEventReload) != 0 && !player->IsEnabled(Player::kSprintingFlag) &&
             player->IsEnabled(IAvatarContext::kAimingFlag)) {
    // The reload button while aiming with no prompt; not aiming, the items step has
    // already asked for the reload this frame, and one request is enough.
    player->ReloadWeapon();
  }
}

void CPlayerController::PostUpdate(IControlled* controlled) {
  Player* player = controlled != nullptr ? controlled->AsPlayer() : nullptr;
  if (player == nullptr) return;
  // The second test keeps ExitAimMode from being called again in each later frame once the aim
  // mode has ended.
  if (!player->IsEnabled(IAvatarContext::kAimingFlag) && !player->GetExtension().IsAimModeEnded()) {
    player->GetExtension().ExitAimMode();
  }
}
