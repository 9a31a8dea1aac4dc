// The weapon script's actions of idling, firing, aiming and swapping.
#include "objects/CSAEntry.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/WeaponScript.h"

using WS = WeaponScript;

// ---------------------------------------------------------------- idle

void WS::Action_Setup(IContext&, const IEvent&, const Transition&) {}

// Ready again: the flags say so, the fidget timer runs, the arms follow the movement;
// an empty clip (or a reload left for later) reloads at once while rounds remain and
// the level is not ending.
void WS::Action_IdleEnter(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.SetReadyFlags(true, true);
  self.SetPlayerBytes(true);
  self.StartFidgetTimer();
  self.OnMovementChange();
  if ((self.m_reloadWhenIdle || self.GetClip() <= 0) && self.GetReserve() > 0 && !self.IsLevelEnding()) {
    self.m_reloadWhenIdle = false;
    self.SendToSelf(kEventReload);
  }
  if (Player* player = self.GetPlayerOwner()) player->Disable(Player::kHitReactionFlag);
}

void WS::Action_IdleExit(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.StopFidgetTimer();
  if (self.m_arms != nullptr) self.m_arms->SetPlaybackMultiplier(1.0f);
  self.SetPlayerBytes(false);
}

void WS::Action_OnMovementChange(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.SetReadyFlags(true, true);
  self.SetPlayerBytes(true);
  self.OnMovementChange();
}

// ---------------------------------------------------------------- firing

void WS::Action_StartFire(IContext& context, const IEvent&, const Transition&) { Self(context).StartFiring(false); }

void WS::Action_StartAimFiring(IContext& context, const IEvent&, const Transition&) { Self(context).StartFiring(true); }

// The first shot of a press: fire animation, kick and the owner's notice (the kick
// follows the animation, so a shot the animation fires at once leaves along the view
// before it kicks); an empty clip leaves the firing state at once (aimed: only with
// the reserve empty too).
void WS::StartFiring(bool aimed) {
  if (!aimed) SetPlayerBytes(false);
  if (!CanAutoRefire()) return;
  if (GetClip() > 0) {
    PlayFireAnimation(aimed);
    ApplyCameraKick();
    if (Player* player = GetPlayerOwner()) player->OnWeaponStartFiring();
    return;
  }
  if (!aimed || GetReserve() <= 0) SendToSelf(kEventClipEmpty);
}

void WS::ApplyCameraKick() {
  const CWeapon* weapon = GetWeapon();
  Player* player = GetPlayerOwner();
  if (weapon != nullptr && player != nullptr) {
    player->Aiming().Kick(weapon->GetProperties().cameraKick, weapon->GetProperties().cameraKickRestore);
  }
}

// The weapon's animation (a fitted rifle grenade's, the last round's, or the plain
// one) and the arms' with the fire-done event. Without the arms' animation the shot
// goes at once and the refire interval stands in for the animation's length.
void WS::PlayFireAnimation(bool aimed) {
  m_triggerReleased = false;
  if (aimed && HasWeaponAnim("AimFire")) {
    PlayWeaponAnim("AimFire");
  } else if (m_model != nullptr && m_model->IsGrenadeReady()) {
    PlayWeaponAnim("FireGrenade");
  } else if (GetClip() == 1 && HasWeaponAnim("FireLast")) {
    PlayWeaponAnim("FireLast");
  } else {
    PlayWeaponAnim("Fire");
  }
  const char* arms = aimed ? "AimFire" : "Fire";
  if (HasArmAnim(arms)) {
    m_arms->PlayAnimation(arms, ModelFolder(), kArmsPartition, static_cast<int>(kEventFireDone), 0.0f);
    return;
  }
  const CWeapon* weapon = GetWeapon();
  const float interval = weapon != nullptr ? static_cast<float>(weapon->GetProperties().fireInterval) : 0.0f;
  SendToSelf(kEventShoot);
  m_transitionTimer.Reset(interval > 1.0f ? interval : 1.0f, kEventFireDone, this);
}

// Fire pressed again while firing: a refire once the weapon's refire delay has run out.
void WS::Action_PlayFireAnim(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  const CWeapon* weapon = self.GetWeapon();
  if (!self.CanAutoRefire() || weapon == nullptr || weapon->GetFireTimer() > 0.0f) return;
  self.PlayFireAnimation(false);
  self.ApplyCameraKick();
}

void WS::Action_PlayAimFireAnim(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  const CWeapon* weapon = self.GetWeapon();
  if (!self.CanAutoRefire() || weapon == nullptr || weapon->GetFireTimer() > 0.0f) return;
  self.PlayFireAnimation(true);
  self.ApplyCameraKick();
}

// The fire animation's shot: along the view, while the clip holds rounds.
void WS::Action_Shoot(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (self.GetClip() <= 0 || self.m_model == nullptr) return;
  self.m_model->AimAlongView();
  self.m_model->Shoot(kShootType, kShotCount);
}

void WS::Action_OnStopFire(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (CWeapon* weapon = self.GetWeapon()) weapon->EndFiringLoop();
  if (Player* player = self.GetPlayerOwner()) player->OnWeaponStopFiring();
  self.m_triggerReleased = true;
  self.m_dryFireArmed = true;
}

void WS::Action_OnSwappingOutWhileFiring(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (CWeapon* weapon = self.GetWeapon()) weapon->EndFiringLoop();
  if (Player* player = self.GetPlayerOwner()) player->OnWeaponStopFiring();
}

// ---------------------------------------------------------------- aiming

// Sighting in: without the arms' "SightIn" the transition timer ends it (after the
// arms' "AimIdle" when they have one), so a weapon without sighting animations still
// reaches AimIdle.
void WS::Action_StartAiming(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.SetReadyFlags(false, false);
  if (CWeapon* weapon = self.GetWeapon()) weapon->EndFiringLoop();
  self.SetPlayerBytes(false);
  self.PlayWeaponAnim("Idle");
  if (self.HasArmAnim("SightIn")) {
    self.m_arms->PlayAnimation("SightIn", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAimInDone), 0.0f);
  } else {
    if (self.HasArmAnim("AimIdle")) {
      self.m_arms->PlayAnimation("AimIdle", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAimInDone), 0.0f);
    }
    self.StartTransitionTimer();
  }
  self.PlayWeaponAnim("SightIn");
}

// Sighted: a player who is no longer aiming leaves at once; an empty clip with rounds
// in reserve reloads; a magnifying scope hides the arms and shows its view.
void WS::Action_OnAimIdle(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  Player* player = self.GetPlayerOwner();
  if (player == nullptr || !player->IsEnabled(IAvatarContext::kAimingFlag)) {
    self.SendToSelf(kEventStopAim);
    return;
  }
  self.PlayArmAnim("AimIdle", kNoDoneEvent);
  self.PlayWeaponAnim(self.HasWeaponAnim("AimIdle") ? "AimIdle" : "Idle");
  if (self.GetClip() <= 0 && self.GetReserve() > 0) {
    self.SendToSelf(kEventReload);
    return;
  }
  PlayerWeaponObject* model = self.m_model;
  if (model != nullptr && model->HasAimOverlay() && (model->HasSniperScope() || model->HasSniperScopeAttached())) {
    if (self.m_arms != nullptr) self.m_arms->SetHidden(true);
    model->SetStateFlags(PlayerWeaponObject::kZoomFlag);
  }
}

// Sighting out: the scope's view goes and the arms show again.
void WS::Action_StopAiming(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.SetReadyFlags(false, false);
  if (CWeapon* weapon = self.GetWeapon()) weapon->EndFiringLoop();
  if (self.m_model != nullptr) self.m_model->ClearStateFlags(PlayerWeaponObject::kZoomFlag);
  if (self.m_arms != nullptr) self.m_arms->SetHidden(false);
  self.PlayWeaponAnim("Idle");
  if (self.HasArmAnim("SightOut")) {
    self.m_arms->PlayAnimation("SightOut", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAimOutDone), 0.0f);
  } else {
    if (self.HasArmAnim("Idle")) {
      self.m_arms->PlayAnimation("Idle", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAimOutDone), 0.0f);
    }
    self.StartTransitionTimer();
  }
  self.PlayWeaponAnim("SightOut");
}

// ---------------------------------------------------------------- swapping

// Lowering (swap-out and hide): the firing stops; a parachuting player or a checkpoint
// being restored completes it at once.
void WS::Action_LowerWeapon(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (CWeapon* weapon = self.GetWeapon(); weapon != nullptr && weapon->IsFiring()) weapon->StopFiring();
  if (self.RestoringCheckpoint()) {
    self.PlayWeaponAnim("Idle");
    self.SendToSelf(kEventAnimationDone);
    return;
  }
  self.SetReadyFlags(false, false);
  self.SetPlayerBytes(false);
  const Player* player = self.GetPlayerOwner();
  if (player != nullptr && player->IsEnabled(IAvatarContext::kParachutingFlag)) {
    self.SendToSelf(kEventAnimationDone);
    return;
  }
  self.PlayWeaponAnim("Idle");
  self.PlayArmAnim("Lower", static_cast<int>(kEventAnimationDone));
}

void WS::Action_RaiseWeapon(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.m_triggerReleased = true;
  self.PlayWeaponAnim("Idle");
  if (self.RestoringCheckpoint()) {
    self.SendToSelf(kEventAnimationDone);
    return;
  }
  self.PlayArmAnim("Raise", static_cast<int>(kEventAnimationDone));
}

void WS::Action_SendOutEvent(IContext& context, const IEvent&, const Transition&) { Self(context).SendSwapEvent(kEventSwapOut); }

// Raised: the player's context-action prompt hears of the swap first.
void WS::Action_SendInEvent(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (Player* player = self.GetPlayerOwner()) {
    if (const CSAEntry* prompt = player->GetCSA()) prompt->NotifyOfPlayerWeaponSwap(false);
  }
  self.SendSwapEvent(kEventSwapIn);
}
