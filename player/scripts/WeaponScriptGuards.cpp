// The weapon script's guards: whether a transition may be taken.
#include "core/GameTicks.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/WeaponScript.h"

using WS = WeaponScript;

// A fire press on an empty clip clicks once per release; with the reserve empty too it
// goes no further. Otherwise the weapon fires when it may refire.
bool WS::Guard_CheckForAutofire(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (self.GetClip() <= 0) {
    if (self.m_dryFireArmed) {
      if (CWeapon* weapon = self.GetWeapon()) weapon->PlayPCDryFireSound();
      self.m_dryFireArmed = false;
    }
    if (self.GetReserve() <= 0) return false;
  }
  return self.CanAutoRefire();
}

// A fire release during a fidget is ignored.
bool WS::Guard_CheckNotFidgeting(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).m_fidgetPlaying;
}

// The fidget plays once the player has stood still for the drawn delay; until then
// the check comes again a second later.
bool WS::Guard_CheckForIdle(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  const Player* player = self.GetPlayerOwner();
  if (player != nullptr && player->GetIdleTime() >= self.m_fidgetDelay) {
    self.m_fidgetDelay = 0.0f;
    return true;
  }
  self.m_fidgetTimer.Reset(kTicksPerSecond, kEventFidgetCheck, &self);
  return false;
}

bool WS::Guard_HasAmmoInClip(IContext& context, const IEvent&, const Transition&) { return Self(context).GetClip() > 0; }

// The end of a reload animation: a whole-clip reload (no "ReloadAddBullet") or the
// closing animation ends the reload. A round-by-round reload closes once the clip is
// full, the reserve is empty, or the player fired after a round went in; otherwise it
// loads the next round. The weapon model adds the round when that animation raises its
// add-round event.
bool WS::Guard_CheckForRepeatReload(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (!self.HasArmAnim("ReloadAddBullet") || self.m_reloadFinishing) return true;
  const CWeapon* weapon = self.GetWeapon();
  const int clip = self.GetClip();
  const bool full = weapon != nullptr && clip >= weapon->GetClipSize();
  const bool interruptedAfterARound = self.m_reloadInterrupted &&
                                      (self.m_model->GetReloadFlags() & PlayerWeaponObject::kReloadDoneFlag) != 0 &&
                                      clip > 0;
  if (full || self.GetReserve() <= 0 || interruptedAfterARound) {
    self.m_reloadFinishing = true;
    if (CWeapon* reloading = self.GetWeapon()) reloading->CancelReloading();
    self.PlayWeaponAnim("ReloadDone");
    self.PlayArmAnim("ReloadDone", static_cast<int>(kEventAnimationDone));
    return false;
  }
  self.PlayWeaponAnim("ReloadAddBullet");
  self.PlayArmAnim("ReloadAddBullet", static_cast<int>(kEventAnimationDone));
  return false;
}

bool WS::Guard_CheckForLowerStance(IContext& context, const IEvent&, const Transition&) {
  return Self(context).HasArmAnim("Stance_Lower");
}

bool WS::Guard_CheckForRaiseStance(IContext& context, const IEvent&, const Transition&) {
  return Self(context).HasArmAnim("Stance_Raise");
}

bool WS::Guard_CheckForHitReaction(IContext& context, const IEvent&, const Transition&) {
  return Self(context).HasArmAnim("Hit_Reaction");
}

bool WS::Guard_CheckForJumpReactionStart(IContext& context, const IEvent&, const Transition&) {
  return Self(context).HasArmAnim("Jump_Reaction_Start");
}
