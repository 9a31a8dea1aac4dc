// The player's event state machine: the weapon switch, the demolition charge, fitting
// a weapon upgrade and attaching a rifle grenade.
#include "objects/CWeapon.h"
#include "player/Player/CSAList.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "player/state/PlayerState.h"
#include "scriptobjects/BSUtil.h"

// ---------------------------------------------------------------- weapon switch

void PlayerState::SwitchWeaponState::RegisterEventHandlers() {
  using State = PlayerState::SwitchWeaponState;
  // The table is static, so the handler objects are built on the first call and outlive it. The
  // two animation handlers are this state's own; OnMovementChange comes from PlayerStateBase.
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventLowerEnd, &State::OnLowerAnimationEnd},
      {kEventRaiseEnd, &State::OnRaiseAnimationEnd},
      {kEventMovementChange, &PlayerStateBase::OnMovementChange},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

// The switch runs in three steps: this entry, OnLowerAnimationEnd, which changes the model in
// hand, and OnRaiseAnimationEnd, which returns to idle. The switch flag is held from here until
// OnExit.
void PlayerState::SwitchWeaponState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  player->Enable(Player::kWeaponSwitchFlag);
  player->Aiming().Leave();
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) model->TriggerScriptEvent(kEventLowerEnd, nullptr);
}

// Clears the flag that OnEnter set, so the player is marked as switching only while this state is
// active.
void PlayerState::SwitchWeaponState::OnExit() {
  if (Player* player = GetPlayer()) player->Disable(Player::kWeaponSwitchFlag);
}

// A scope toggle waiting for the scoped rifle to be put away fits or takes off its
// scope as the toggle asked.
void PlayerState::SwitchWeaponState::ApplyPendingScopeChange(Player& player) {
  const PlayerView& view = player.View();
  const PlayerWeaponObject* model = player.GetCurrentPlayerWeapon();
  // All three must hold: a toggle is pending, a model is in hand, and that model is the scoped
  // rifle. A switch between other guns therefore leaves the modifiers alone.
  if (!view.IsScopeTogglePending() || model == nullptr || model->GetDefinitionCrc() != PlayerWeaponObject::kScopedRifle) {
    return;
  }
  WeaponModifier* scope = CWeapon::FindModifier(PlayerView::kScopeModifier);
  CWeapon* weapon = model->GetWeapon();
  if (scope == nullptr || weapon == nullptr) return;
  // The HasModifier checks make this repeatable: a scope already fitted is not added twice, and a
  // missing one is not removed. At most one of the two lines acts, since they need opposite values
  // of IsScopeEnabled.
  if (view.IsScopeEnabled() && !weapon->HasModifier(*scope)) weapon->AddModifier(*scope);
  if (!view.IsScopeEnabled() && weapon->HasModifier(*scope)) weapon->RemoveModifier(*scope);
}

// Put away: a pending scope change is made, the outgoing gun is remembered as the
// secondary when none is (never the parachute or the grenade), then the incoming model
// is taken in hand.
bool PlayerState::SwitchWeaponState::OnLowerAnimationEnd(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  // This comes before HandOver because it works on the model in hand, which must still be the gun
  // being put away.
  ApplyPendingScopeChange(*player);
  PlayerWeaponObject* outgoing = Root().m_outgoing;
  PlayerWeaponObject* incoming = Root().m_incoming;
  // A null model counts as special too, so the test below refuses an empty hand on either side of
  // the switch.
  auto special = [player](const PlayerWeaponObject* model) {
    return model == nullptr || model->GetDefinitionCrc() == PlayerWeaponObject::kParachuteDefinition ||
           model == player->GetGrenadePlayerWeapon();
  };
  // With no secondary, going from a rifle to a pistol records the rifle. Going from the rifle to
  // the grenade records nothing, because the incoming model is special, and a gun that is both
  // outgoing and incoming is not recorded either.
  if (player->Inventory().GetSecondary() == nullptr && outgoing != incoming && !special(outgoing) && !special(incoming)) {
    player->Inventory().SetSecondary(outgoing);
  }
  Root().HandOver(outgoing, incoming);
  return true;
}

// Raised: an aiming player sights the new gun (its zoom) unless it has no sights.
bool PlayerState::SwitchWeaponState::OnRaiseAnimationEnd(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  // The toggle stays pending through the lowering, where ApplyPendingScopeChange needs it, and is
  // dropped here so that the next switch does not apply it again.
  player->View().ClearScopeTogglePending();
  PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
  if (player->IsEnabled(IAvatarContext::kAimingFlag) && model != nullptr) {
    // The medkit is the model without sights: the aiming flag is taken off the player instead of
    // sights being raised.
    if (model->GetDefinitionCrc() == PlayerWeaponObject::kMedkitDefinition) {
      player->Disable(IAvatarContext::kAimingFlag);
    } else {
      model->SetIronSights(true);
      player->View().TransitionFOV(model->GetZoomFOV(), Player::kAimFovRate);
    }
  }
  // Idle is requested last, after the sights and the field of view have been set for the new
  // model.
  Root().StateTransition(IdleId());
  return true;
}

// ---------------------------------------------------------------- demolition charge

void PlayerState::DemoChargeState::RegisterEventHandlers() {
  using State = PlayerState::DemoChargeState;
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventLowerEnd, &State::OnLowerAnimationEnd},
      {kEventDemoLostFocus, &State::OnLostFocus},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

// Aiming is left before the gun is told of the charge. The state then waits for kEventLowerEnd
// before the prompt is used.
void PlayerState::DemoChargeState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  player->Aiming().Leave();
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(static_cast<int>(kEventDemoCharge), nullptr);
  }
}

// The weapon is down: the charge's prompt is used.
bool PlayerState::DemoChargeState::OnLowerAnimationEnd(IEvent&) {
  Player* player = GetPlayer();
  const CSAEntry* prompt = player != nullptr ? player->GetCSA() : nullptr;
  // The prompt may be gone by the time the weapon is down, in which case nothing is triggered. The
  // state does not go idle here; OnLostFocus does that.
  if (prompt != nullptr) {
    // The event goes to the prompt's script object, with the player's script object passed along
    // as the last argument.
    BSObjectTriggerEvent(prompt->scriptObject, static_cast<int>(kEventPromptUsed), nullptr, player->GetScriptObject());
  }
  return true;
}

bool PlayerState::DemoChargeState::OnLostFocus(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  // The gun hears of the lost focus before the change to idle; with no model in hand the state
  // still goes idle.
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(static_cast<int>(kEventDemoLostFocus), nullptr);
  }
  Root().StateTransition(IdleId());
  return true;
}

// ---------------------------------------------------------------- weapon upgrade

void PlayerState::UpgradePlayerWeaponState::RegisterEventHandlers() {
  using State = PlayerState::UpgradePlayerWeaponState;
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventDetachModifier, &State::OnDetachWeaponModifier},
      {kEventAttachUpgrade, &State::OnAttachWeaponUpgrade},
      {kEventDetachModifierDone, &State::OnDetachWeaponModifierEnd},
      {kEventAttachUpgradeDone, &State::OnAttachWeaponUpgradeEnd},
      {kEventMovementChange, &PlayerStateBase::OnMovementChange},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

// m_upgrade has to be set before entry. With detachFirst the events run detach, detach done,
// attach, attach done; without it, or with no upgrade, they start at attach. They are triggered on
// the player, and the handlers below pass them on to the gun.
void PlayerState::UpgradePlayerWeaponState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  player->Enable(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag);
  const bool detachFirst = m_upgrade != nullptr && m_upgrade->detachFirst;
  player->TriggerScriptEvent(static_cast<int>(detachFirst ? kEventDetachModifier : kEventAttachUpgrade), nullptr);
}

// Releases the same two locks that OnEnter took and forgets the upgrade, so a later entry cannot
// reuse an old one.
void PlayerState::UpgradePlayerWeaponState::OnExit() {
  if (Player* player = GetPlayer()) player->Disable(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag);
  m_upgrade = nullptr;
}

bool PlayerState::UpgradePlayerWeaponState::OnDetachWeaponModifier(IEvent&) {
  Player* player = GetPlayer();
  if (PlayerWeaponObject* model = player != nullptr ? player->GetCurrentPlayerWeapon() : nullptr) {
    model->TriggerScriptEvent(static_cast<int>(kEventDetachModifier), nullptr);
  }
  return true;
}

// Joins the two halves: the end of the detaching triggers the same attach event that OnEnter sends
// when nothing has to come off first.
bool PlayerState::UpgradePlayerWeaponState::OnDetachWeaponModifierEnd(IEvent&) {
  if (Player* player = GetPlayer()) player->TriggerScriptEvent(static_cast<int>(kEventAttachUpgrade), nullptr);
  return true;
}

bool PlayerState::UpgradePlayerWeaponState::OnAttachWeaponUpgrade(IEvent&) {
  Player* player = GetPlayer();
  if (PlayerWeaponObject* model = player != nullptr ? player->GetCurrentPlayerWeapon() : nullptr) {
    model->TriggerScriptEvent(static_cast<int>(kEventAttachUpgrade), nullptr);
  }
  return true;
}

// Fitted: the modifier is recorded (not when all eight slots are taken) and the gun
// marked when the upgrade asks for it.
bool PlayerState::UpgradePlayerWeaponState::OnAttachWeaponUpgradeEnd(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  // Cleared before m_upgrade is tested, so the player does not stay marked as upgrading when there
  // is no upgrade to record.
  player->SetUpgradeInProgress(false);
  if (m_upgrade != nullptr) {
    player->AddAcquiredModifierCRC(m_upgrade->modifierCrc);
    PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    if (m_upgrade->markWeapon && model != nullptr) model->SetGrenadeReady(true);
  }
  // The transition comes after the last use of m_upgrade, since OnExit sets it to null.
  Root().StateTransition(IdleId());
  return true;
}

// ---------------------------------------------------------------- rifle grenade

void PlayerState::AttachGrenadeState::RegisterEventHandlers() {
  using State = PlayerState::AttachGrenadeState;
  static ESM::EventHandlerTemplate<State> handlers[] = {
      {kEventAttachingGrenade, &State::OnPlayerAttachingGrenade},
      {kEventGrenadeAttachDone, &State::OnGrenadeAttachDone},
  };
  for (ESM::EventHandlerTemplate<State>& handler : handlers) RegisterEventHandler(handler);
}

// The model is marked as attaching before the event is triggered on the player;
// OnPlayerAttachingGrenade then relays that event to the model.
void PlayerState::AttachGrenadeState::OnEnter() {
  Player* player = GetPlayer();
  if (player == nullptr) return;
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) model->SetAttachingGrenade(true);
  player->TriggerScriptEvent(static_cast<int>(kEventAttachingGrenade), nullptr);
}

bool PlayerState::AttachGrenadeState::OnPlayerAttachingGrenade(IEvent&) {
  Player* player = GetPlayer();
  if (PlayerWeaponObject* model = player != nullptr ? player->GetCurrentPlayerWeapon() : nullptr) {
    model->TriggerScriptEvent(static_cast<int>(kEventAttachingGrenade), nullptr);
  }
  return true;
}

bool PlayerState::AttachGrenadeState::OnGrenadeAttachDone(IEvent&) {
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    // The two marks change together: the model stops attaching and becomes ready, then the player
    // goes idle.
    model->SetAttachingGrenade(false);
    model->SetGrenadeReady(true);
  }
  Root().StateTransition(IdleId());
  return true;
}
