// The weapon script's actions of reloading, fidgeting, melee, stance and jump
// reactions, and fitting upgrades and rifle grenades.
#include "game/PlayerWeaponIds.h"
#include "input/CInputManager.h"
#include "core/Print.h"
#include "objects/CWeapon.h"
#include "objects/WeaponProperties.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/WeaponScript.h"

using WS = WeaponScript;

namespace {

// The reload sounds of one weapon: each entry is a base effect plus a fresh random
// offset in [0, spread] (spread 0: the base itself).
struct SpeakerStep {
  int32_t base = 0;
  int32_t spread = 0;
};
struct WeaponReloadSounds {
  uint32_t weaponNameId = 0;  // 0: every other weapon
  // Twelve slots, the same as the buffer in QueueReloadSounds, so no row is cut short there; a
  // longer row needs both raised.
  SpeakerStep steps[12];
  // Must equal the number of steps written in the row: unwritten steps default to base 0, spread
  // 0, so too high a count would add effect 0, and too low a count drops the last sounds.
  int count = 0;
};

// A random offset is drawn afresh for each step that has one.
constexpr WeaponReloadSounds kReloadSounds[] = {
    {PlayerWeaponId::kKills2, {{15, 0}}, 1},
    {PlayerWeaponId::kKills20, {{53, 0}, {54, 0}, {55, 0}}, 3},
    {PlayerWeaponId::kUncountedGun, {{38, 0}}, 1},
    {PlayerWeaponId::kKills19, {{0, 2}, {3, 2}, {6, 2}, {9, 2}, {12, 2}}, 5},
    {PlayerWeaponId::kKills5, {{20, 0}, {21, 0}, {22, 0}, {23, 0}}, 4},
    {PlayerWeaponId::kKills15, {{39, 2}, {42, 2}, {45, 0}, {46, 0}, {47, 1}, {49, 0}, {50, 1}, {52, 0}}, 8},
    {PlayerWeaponId::kKills12,
     {{56, 2}, {59, 2}, {62, 0}, {63, 0}, {64, 2}, {67, 2}, {70, 0}, {71, 1}, {73, 0}, {74, 0}},
     10},
    {0, {{25, 2}, {28, 2}, {32, 1}, {35, 1}}, 4},
};

// A linear search that falls back to the last row, so the row with id 0 has to stay at the end of
// the table; a weapon row added after it would become the fallback for unlisted weapons.
const WeaponReloadSounds& ReloadSoundsOf(uint32_t weaponNameId) {
  for (const WeaponReloadSounds& sounds : kReloadSounds) {
    if (sounds.weaponNameId == weaponNameId) return sounds;
  }
  return kReloadSounds[std::size(kReloadSounds) - 1];
}

}  // namespace

// Fills effects in step order and returns how many were written; a capacity below the row's count
// cuts the list short, and zero writes nothing.
int WS::ReloadSpeakerEffects(uint32_t weaponNameId, int32_t* effects, int capacity) {
  const WeaponReloadSounds& sounds = ReloadSoundsOf(weaponNameId);
  int written = 0;
  for (int i = 0; i < sounds.count && written < capacity; ++i) {
    const SpeakerStep& step = sounds.steps[i];
    // The step {47, 1} gives 47 or 48, while {45, 0} gives 45 without drawing from m_random.
    const int32_t offset = step.spread > 0 ? static_cast<int32_t>(m_random.RandomI64(0, step.spread)) : 0;
    effects[written++] = step.base + offset;
  }
  return written;
}

// The sounds are asked of the player's remote speaker; no speaker service plays them,
// so the requests go to the sound message channel, one line each.
void WS::QueueReloadSounds() {
  const Player* player = GetPlayerOwner();
  if (player == nullptr || m_model == nullptr) return;
  int32_t effects[12];
  const int count = ReloadSpeakerEffects(m_model->GetDefinitionCrc(), effects, static_cast<int>(std::size(effects)));
  for (int i = 0; i < count; ++i) {
    PRINT_string(PRINT_CHANNEL_SOUND, "remote speaker %d: effect %d\n", player->GetControllerID(), effects[i]);
  }
}

// ---------------------------------------------------------------- reloading

// A reload starts: the player hears it and is marked reloading; a player aiming with
// toggle aiming keeps his aim through it. Without the arms' "Reload" the clip is
// refilled at once, as the animation's add-round event would.
void WS::Action_Reload(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  PlayerWeaponObject* model = self.m_model;
  self.SetReadyFlags(false, true);
  Player* player = self.GetPlayerOwner();
  if (player != nullptr) player->OnWeaponStartReloading();
  self.SetPlayerBytes(false);
  // Left set from an earlier reload, this would make Guard_CheckForRepeatReload end a
  // round-by-round reload at its first animation end.
  self.m_reloadFinishing = false;
  self.PlayWeaponAnim("Reload");
  if (player != nullptr) {
    player->Enable(Player::kReloadingFlag);
    player->TriggerScriptEvent(static_cast<int>(kEventReloadStarted), nullptr);
  }
  // Cleared before the player is looked at, so that Action_FinishedReload never acts on the aim
  // kept in an earlier reload.
  self.m_reloadKeptAim = false;
  if (player != nullptr) {
    if (self.UsesToggleAiming() && player->IsEnabled(IAvatarContext::kAimingFlag)) {
      player->Aiming().Aim(1);
      self.m_reloadKeptAim = true;
    } else {
      player->Aiming().Aim(0);
    }
  }
  // A fire press from an earlier reload must not count here, or the guard would close this one
  // after its first round.
  self.m_reloadInterrupted = false;
  if (model != nullptr) model->StartReloading();
  self.QueueReloadSounds();
  // The direct use of m_arms relies on HasArmAnim answering false when there are no arms.
  if (self.HasArmAnim("Reload")) {
    self.m_arms->PlayAnimation("Reload", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventAnimationDone), 0.0f);
    return;
  }
  // The refill comes before the event, so whoever handles kEventAnimationDone finds the clip
  // already served; it is the same event the arms' animation would have raised, so both paths end
  // alike.
  if (model != nullptr) model->DoneReloading();
  self.SendToSelf(kEventAnimationDone);
}

// Undoes what Action_Reload set on the player. The aim is taken up again only if it was kept at
// the start and toggle aiming is still in use. The reloading flag goes last, so it is still up
// when kEventReloadEnded is triggered, just as it is when kEventReloadStarted is.
void WS::Action_FinishedReload(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  Player* player = self.GetPlayerOwner();
  if (player == nullptr) return;
  if (self.m_reloadKeptAim && self.UsesToggleAiming()) player->Aiming().Aim(1);
  player->OnWeaponStopReloading();
  player->TriggerScriptEvent(static_cast<int>(kEventReloadEnded), nullptr);
  player->Disable(Player::kReloadingFlag);
}

// Only notes the press; Guard_CheckForRepeatReload reads it at the next animation end and closes
// the reload if a round has gone in. With 2 of 5 rounds loaded, the reload then plays "ReloadDone"
// instead of loading the third.
void WS::Action_InterruptReload(IContext& context, const IEvent&, const Transition&) {
  Self(context).m_reloadInterrupted = true;
}

// Action_IdleEnter uses this up, and clears it only when it really sends the reload: with an empty
// reserve or the level ending it stays set for a later idle.
void WS::Action_ReloadOnIdle(IContext& context, const IEvent&, const Transition&) { Self(context).m_reloadWhenIdle = true; }

// ---------------------------------------------------------------- fidget

void WS::Action_FidgetEnter(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (self.HasArmAnim("Fidget")) {
    self.m_arms->PlayAnimation("Fidget", self.ModelFolder(), kArmsPartition, static_cast<int>(kEventFidgetDone), 0.0f);
    // While this is set Guard_CheckNotFidgeting turns fire releases away. It is set only with the
    // arms' animation, whose kEventFidgetDone marks the end.
    self.m_fidgetPlaying = true;
  }
  self.PlayWeaponAnim("Fidget");
}

// Without this reset, releases would go on being ignored after the fidget.
void WS::Action_FidgetExit(IContext& context, const IEvent&, const Transition&) { Self(context).m_fidgetPlaying = false; }

// ---------------------------------------------------------------- melee, turns, reactions

// A weapon without a melee attack ends the strike at once.
void WS::Action_MeleeAttack(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.SetReadyFlags(false, false);
  self.SetPlayerBytes(false);
  const CWeapon* weapon = self.GetWeapon();
  // Written as a negated comparison so that zero, negative and NaN damage all count as having no
  // melee attack.
  if (weapon == nullptr || !(weapon->GetProperties().meleeDamage > 0.0f)) {
    if (self.m_model != nullptr) self.m_model->TriggerScriptEvent(static_cast<int>(kEventMeleeDone), nullptr);
    return;
  }
  self.PlayWeaponAnim("Melee");
  if (const Player* player = self.GetPlayerOwner()) {
    const int port = player->GetControllerID();
    // The range is tested before the cast: a port of -1 would turn into 255 as a uint8_t.
    if (port >= 0 && port < CInputManager::kNumPorts) {
      g_inputMgr.SetFeedback(static_cast<uint8_t>(port), kMeleeRumbleEffect, kMeleeRumbleActuator, kMeleeRumbleStrength,
                             kMeleeRumbleSeconds);
    }
  }
  self.PlayArmAnim("Melee", static_cast<int>(kEventMeleeDone));
}

void WS::Action_Turn(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  const Player* player = self.GetPlayerOwner();
  if (self.m_arms == nullptr || player == nullptr) return;
  // Crouching is tested before prone, and standing is what remains.
  const char* turn = player->IsCrouching() ? "Spine_Turn_Crouch" : player->IsProne() ? "Spine_Turn_Prone" : "Spine_Turn";
  // The turn plays on the spine's own partition and asks for no done event, so it does not take
  // the place of an animation on kArmsPartition.
  self.m_arms->PlaySpineAnimation(turn, kSpinePartition, kNoDoneEvent, kArmsBlend);
}

void WS::Action_DoLowerStance(IContext& context, const IEvent&, const Transition&) {
  Self(context).PlayArmAnim("Stance_Lower", static_cast<int>(kEventAnimationDone));
}

void WS::Action_DoRaiseStance(IContext& context, const IEvent&, const Transition&) {
  Self(context).PlayArmAnim("Stance_Raise", static_cast<int>(kEventAnimationDone));
}

void WS::Action_DoJumpReactionStart(IContext& context, const IEvent&, const Transition&) {
  Self(context).PlayArmAnim("Jump_Reaction_Start", static_cast<int>(kEventAnimationDone));
}

// Guard_CheckForJumpReactionStart looks only for "Jump_Reaction_Start", so it says nothing about
// whether the arms have this animation.
void WS::Action_DoJumpReaction(IContext& context, const IEvent&, const Transition&) {
  Self(context).PlayArmAnim("Jump_Reaction", static_cast<int>(kEventAnimationDone));
}

void WS::Action_DoHitReaction(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.PlayArmAnim("Hit_Reaction", static_cast<int>(kEventAnimationDone));
  // Stays up after the animation itself, until Action_IdleEnter takes it down.
  if (Player* player = self.GetPlayerOwner()) player->Enable(Player::kHitReactionFlag);
}

// ---------------------------------------------------------------- upgrades

void WS::Action_DetachWeaponModifier(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  self.PlayWeaponAnim("DetachWeaponModifier");
  self.PlayArmAnim("DetachWeaponModifier", static_cast<int>(kEventDetachDone));
}

namespace {

// The first fitted modifier that carries an upgrade part shows that part.
void ShowFirstUpgradePart(CWeapon& weapon) {
  // Null modifiers and those with an upgrade value of 0 are passed over, and the search stops at
  // the first hit: with values 0, 7 and 9 only part 7 is shown.
  for (int i = 0; i < weapon.GetNumModifiers(); ++i) {
    WeaponModifier* modifier = weapon.GetModifier(i);
    if (modifier == nullptr || modifier->m_upgradeValue == 0) continue;
    modifier->AddPartToShowList(modifier->m_upgradeValue);
    // Leaving the hide list goes together with joining the show list, so the part is not named in
    // both.
    modifier->RemovePartFromHideList(modifier->m_upgradeValue);
    return;
  }
}

}  // namespace

void WS::Action_AttachWeaponUpgrade(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  // The part is shown before the animations start, so it can be seen while it is being fitted.
  if (CWeapon* weapon = self.GetWeapon()) ShowFirstUpgradePart(*weapon);
  if (self.m_model != nullptr) {
    // The upgrade counts as attached from the start of the animation, not from kEventAttachDone;
    // an upgrade that FindModifier does not find is skipped.
    if (WeaponModifier* upgrade = CWeapon::FindModifier(self.m_model->GetUpgradeBeingAttached())) upgrade->m_attached = true;
  }
  self.PlayWeaponAnim("AttachWeaponUpgrade");
  self.PlayArmAnim("AttachWeaponUpgrade", static_cast<int>(kEventAttachDone));
}

void WS::Action_SendDetachFinishedEvent(IContext& context, const IEvent&, const Transition&) {
  Self(context).SendUpgradeAnimFinishedEvent(kEventDetachDone);
}

void WS::Action_SendAttachFinishedEvent(IContext& context, const IEvent&, const Transition&) {
  Self(context).SendUpgradeAnimFinishedEvent(kEventAttachDone);
}

// The rifle grenade comes from the player's grenades.
void WS::Action_AttachGrenade(IContext& context, const IEvent&, const Transition&) {
  WeaponScript& self = Self(context);
  if (CWeapon* weapon = self.GetWeapon()) ShowFirstUpgradePart(*weapon);
  if (Player* player = self.GetPlayerOwner()) {
    if (CWeapon* grenades = player->GetGrenadeWeapon()) {
      // The grenade is taken first and the reload completed after, so that the refill can make up
      // for the one just used.
      grenades->DecreaseAmmoCount();
      grenades->DoneReloading();
    }
  }
  self.PlayWeaponAnim("AttachGrenade");
  self.PlayArmAnim("AttachGrenade", static_cast<int>(kEventGrenadeAttachDone));
}

// Unlike the detach and attach actions above, this reports a different event from the
// kEventGrenadeAttachDone its animation ends with.
void WS::Action_SendGrenadeAttachFinishedEvent(IContext& context, const IEvent&, const Transition&) {
  Self(context).SendUpgradeAnimFinishedEvent(kEventRifleGrenadeAttached);
}
