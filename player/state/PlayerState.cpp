/*
 * Turns the events sent to a player into state changes and calls on the player, the arms and the
 * weapon in hand. The root state handles switching, healing, death, upgrades and drops, while the
 * idle state passes weapon events on to the held model's script and the dead state runs the time
 * between death and return. kEventInitialize supplies the player, and handlers that need one do
 * nothing until then. Data for a child state, such as the outgoing and incoming weapons, is stored
 * before the transition so that it is in place on entry.
 */
#include "player/state/PlayerState.h"

#include "audio/AudioBus.h"
#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/GameplayStatManager.h"
#include "game/Services.h"
#include "input/Tutorials.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "scene/DamageEvent.h"
#include "scene/HealthEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"

namespace {

uint32_t CachedCrc(uint32_t& cache, const char* name) {
  // Zero stands for "not computed yet". A name whose CRC happened to be 0 would still give the
  // right answer, merely hashed again on each call.
  if (cache == 0) cache = ZQ::CRC32::CalcString(name);
  return cache;
}

}  // namespace

// The object a script event names: a player's own event's or a script object's
// event's data; null for any other event.
void* PlayerEventObject(const IEvent& event) {
  // The data comes back untyped, and each handler casts it to what its event carries: a weapon, an
  // upgrade, a player or, in OnMovementChange, a plain number. Sender and handler have to agree on
  // this, as nothing here checks it.
  if (const auto* playerEvent = dynamic_cast<const PlayerScriptEvent*>(&event)) return playerEvent->GetObject();
  if (const BSScriptEvent* scriptEvent = event.AsBSScriptEvent()) return scriptEvent->GetPayload();
  return nullptr;
}

// Each expansion has its own static, so a name is hashed on first use. The string has to hash to
// the value the state's GetCRC returns, because OnInitialize compares IdleId() with
// GetCurrentStateId().
#define PLAYER_STATE_ID(Function, Name) \
  uint32_t PlayerState::Function() {    \
    static uint32_t crc = 0;            \
    return CachedCrc(crc, Name);        \
  }
PLAYER_STATE_ID(IdleId, "IdleState")
PLAYER_STATE_ID(SwitchWeaponId, "SwitchWeaponState")
PLAYER_STATE_ID(DemoChargeId, "DemoChargeState")
PLAYER_STATE_ID(DeadId, "DeadState")
PLAYER_STATE_ID(AirDropSetupId, "AirDropSetupState")
PLAYER_STATE_ID(AirDropSwitchToParachuteId, "AirDropSwitchToParachuteState")
PLAYER_STATE_ID(AirDropControlledFallId, "AirDropControlledFallState")
PLAYER_STATE_ID(AirDropSwitchFromParachuteId, "AirDropSwitchFromParachuteState")
PLAYER_STATE_ID(UpgradePlayerWeaponId, "UpgradePlayerWeaponState")
PLAYER_STATE_ID(AttachGrenadeId, "AttachGrenadeState")
#undef PLAYER_STATE_ID

// ---------------------------------------------------------------- base

int PlayerStateBase::GetMoveState() const { return m_root.GetMoveState(); }
void PlayerStateBase::SetMoveState(int state) { m_root.SetMoveState(state); }
Player* PlayerStateBase::GetPlayer() const { return m_root.GetPlayer(); }

namespace {

// The spine state of a stance and motion: moving (strafing or walking) or still.
const char* SpineState(const Player& player, bool moving) {
  // Strafing matters only while moving: a crouched player gets Spine_Crouch_Strafe when strafing,
  // but Spine_Idle_Crouched when still, whatever the flag says. Crouched is tested before prone
  // and wins if both are set.
  const bool strafing = player.IsEnabled(Player::kStrafingFlag);
  if (player.IsEnabled(Player::kCrouchedFlag)) {
    return !moving ? "Spine_Idle_Crouched" : strafing ? "Spine_Crouch_Strafe" : "Spine_Walk_Crouch";
  }
  if (player.IsEnabled(Player::kProneFlag)) {
    return !moving ? "Spine_Idle_Prone" : strafing ? "Spine_Prone_Strafe" : "Spine_Walk_Prone";
  }
  return !moving ? "Spine_Idle_Standing" : strafing ? "Spine_Strafe" : "Spine_IdleWalkRunBlend";
}

constexpr int kSpinePartition = 2;
constexpr float kSpineBlend = 0.15f;

}  // namespace

bool PlayerStateBase::OnMovementChange(IEvent& event) {
  void* data = PlayerEventObject(event);
  // The number travels in the pointer itself and must not be dereferenced. Zero means standing
  // still, and any other value selects a moving spine animation.
  const int value = static_cast<int>(reinterpret_cast<intptr_t>(data));
  SetMoveState(value);
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  PlayerArms* arms = player->GetArms();
  // On a mounted gun the spine is left as it is, but the move state above and the weapon's event
  // below are still updated.
  if (arms != nullptr && !player->IsEnabled(IAvatarContext::kMountedGunFlag)) {
    arms->PlaySpineAnimation(SpineState(*player, value != 0), kSpinePartition, -1, kSpineBlend);
  }
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(PlayerEvents::kEventMovementChange, data);
  }
  return true;
}

// ---------------------------------------------------------------- root

PlayerState* PlayerState::Of(const Player& player) { return static_cast<PlayerState*>(player.GetStateMachine()); }

PlayerState::PlayerState()
    : m_idle(*this),
      m_switchWeapon(*this),
      m_demoCharge(*this),
      m_dead(*this),
      m_airDropControlledFall(*this),
      m_airDropSwitchFromParachute(*this),
      m_airDropSwitchToParachute(*this),
      m_airDropSetup(*this),
      m_upgradePlayerWeapon(*this),
      m_attachGrenade(*this) {}

// The destructor body runs before the members are destroyed, so m_dead still exists while its
// timer, which targets it, is cancelled.
PlayerState::~PlayerState() {
  m_dead.m_timer.Cancel();
  m_delayTimer.Cancel();
}

uint32_t PlayerState::GetCRC() {
  static uint32_t crc = 0;
  return CachedCrc(crc, "PlayerState");
}

void PlayerState::RegisterEventHandlers() {
  using Root = PlayerState;
  // The table is built once and shared by all instances. Its kEventTimerDone row is separate from
  // the dead state's handler for the same id, which ends the death delay.
  static ESM::EventHandlerTemplate<Root> handlers[] = {
      {kEventInitialize, &Root::OnInitialize},
      {DamageEvent::kUID, &Root::OnDamage},
      {AI::Life::HealEvent::kUID, &Root::OnHeal},
      {kEventSwitchWeapon, &Root::OnSwitchWeapon},
      {kEventDemoCharge, &Root::OnDemoCharge},
      {kEventForcedDeath, &Root::OnForcedDeath},
      {kEventPlayerCSA, &Root::OnPlayerCSA},
      {kEventMeleeOpcode, &Root::OnMeleeOpcode},
      {kEventUpgradeWeapon, &Root::OnUpgradePlayerWeapon},
      {kEventAttachGrenade, &Root::OnAttachGrenade},
      {kEventParachuteDrop, &Root::OnParachuteDrop},
      {kEventParachuteDropFromCheckpoint, &Root::OnParachuteDropFromCheckPoint},
      {kEventTimerDone, &Root::OnAnimBankLoadDelayTimerDone},
      {kEventGliderSequenceComplete, &Root::OnGliderSequenceComplete},
      {kEventReset, &Root::OnReset},
      {kEventSwitchWeaponFromCheckpoint, &Root::OnSwitchWeaponFromCheckpoint},
  };
  for (ESM::EventHandlerTemplate<Root>& handler : handlers) RegisterEventHandler(handler);
}

void PlayerState::OnInit() {
  for (ESM::CState* state : {static_cast<ESM::CState*>(&m_idle), static_cast<ESM::CState*>(&m_switchWeapon),
                             static_cast<ESM::CState*>(&m_demoCharge), static_cast<ESM::CState*>(&m_dead),
                             static_cast<ESM::CState*>(&m_upgradePlayerWeapon),
                             static_cast<ESM::CState*>(&m_attachGrenade),
                             static_cast<ESM::CState*>(&m_airDropControlledFall),
                             static_cast<ESM::CState*>(&m_airDropSetup),
                             static_cast<ESM::CState*>(&m_airDropSwitchFromParachute),
                             static_cast<ESM::CState*>(&m_airDropSwitchToParachute)}) {
    state->Init(this);
  }
  // Both switch handlers go through this member instead of calling SwitchWeaponId(), so a
  // different value here would redirect ordinary and checkpoint switches alike.
  m_weaponSwitchState = SwitchWeaponId();
  m_moveState = 0x20000;
  m_dead.m_entered = false;
}

void PlayerState::OnEnter() {
  // Without a player the machine waits with no child state; OnInitialize makes the move to idle
  // once it has one.
  if (m_player != nullptr) StateTransition(IdleId());
}

uint32_t PlayerState::GetCurrentStateId() {
  CState* current = GetCurrent();
  // Zero means that no child state is current, which includes the root itself being the current
  // one.
  return current != nullptr && current != this ? current->GetCRC() : 0;
}

// The order matters: the old weapon is released, the inventory and the arms are pointed at the new
// one, and only then is the raise event sent, so a script that reacts to it finds them in place. A
// null "to" leaves the player with no current weapon; a null "from" is simply skipped.
void PlayerState::HandOver(PlayerWeaponObject* from, PlayerWeaponObject* to) {
  Player* player = m_player;
  if (player == nullptr) return;
  if (from != nullptr) from->SetEquipped(false);
  player->Inventory().SetCurrent(to);
  if (to == nullptr) return;
  to->SetEquipped(true);
  if (PlayerArms* arms = player->GetArms()) arms->SetScript(to->GetScriptObject());
  to->TriggerScriptEvent(kEventRaiseEnd, nullptr);
}

bool PlayerState::OnInitialize(IEvent& event) {
  auto* player = static_cast<Player*>(PlayerEventObject(event));
  if (player == nullptr) return true;
  // A restart names the player again: an idle machine stays as it is.
  const bool restart = player == m_player && GetCurrentStateId() == IdleId();
  // Assigned only after restart has been worked out; any earlier, the comparison with the old
  // player would always match and a new player could be taken for a restart.
  m_player = player;
  // The weapon in hand is set up (a weapon a respawn gave starts inactive; one already
  // up ignores it).
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(g_GameSettings.IsMultiplayer() ? kEventRaiseEnd : kEventWeaponInit, nullptr);
  }
  if (restart) return true;
  StateTransition(IdleId());
  return true;
}

bool PlayerState::OnHeal(IEvent& event) {
  const auto* heal = dynamic_cast<const AI::Life::HealEvent*>(&event);
  if (m_player != nullptr && heal != nullptr) m_player->ModifyHealth(heal->GetAmount());
  return true;
}

// The switch goes ahead only from a ready model and with another weapon to go to; a
// switch asked for from a ready model to the grenade asks for the grenade tutorial.
bool PlayerState::OnSwitchWeapon(IEvent& event) {
  Player* player = m_player;
  if (player == nullptr) return true;
  PlayerWeaponObject* current = player->GetCurrentPlayerWeapon();
  auto* target = static_cast<PlayerWeaponObject*>(PlayerEventObject(event));
  if (current == nullptr) return true;
  // This is the flag WeaponScript::SetReadyFlags writes for swapAllowed, so a script that clears
  // it holds off switches here.
  if (!current->HasStateFlag(PlayerWeaponObject::kReadyFlag)) {
    // A bazooka a trigger handed out that cannot be taken now goes back to the trigger.
    if (target != nullptr && target == player->Inventory().GetBazooka()) player->Inventory().PutBack(target);
    return true;
  }
  // With a single weapon there is no state change, yet the tutorial check below still runs. The
  // target is stored even when null, so the switch state has to cope with having no named weapon.
  if (player->Inventory().GetCount() > 1) {
    m_outgoing = current;
    m_incoming = target;
    StateTransition(m_weaponSwitchState);
  }
  if (target != nullptr && target == player->GetGrenadePlayerWeapon()) {
    RequestTutorial(Tutorials::TUTORIAL_GRENADE, player->GetPlayerIndex());
  }
  return true;
}

bool PlayerState::OnSwitchWeaponFromCheckpoint(IEvent& event) {
  if (m_player == nullptr) return true;
  // A checkpoint switch skips the ready-flag and weapon-count tests of OnSwitchWeapon, and the
  // outgoing weapon may be null.
  m_outgoing = m_player->GetCurrentPlayerWeapon();
  m_incoming = static_cast<PlayerWeaponObject*>(PlayerEventObject(event));
  StateTransition(m_weaponSwitchState);
  return true;
}

bool PlayerState::OnDemoCharge(IEvent&) {
  if (m_player != nullptr) StateTransition(DemoChargeId());
  return true;
}

bool PlayerState::OnForcedDeath(IEvent&) {
  if (m_player != nullptr) StateTransition(DeadId());
  return true;
}

bool PlayerState::OnUpgradePlayerWeapon(IEvent& event) {
  if (m_player == nullptr) return true;
  m_upgradePlayerWeapon.m_upgrade = static_cast<const PlayerWeaponUpgrade*>(PlayerEventObject(event));
  StateTransition(UpgradePlayerWeaponId());
  return true;
}

bool PlayerState::OnMeleeOpcode(IEvent&) {
  if (m_player != nullptr) m_player->DoMeleeImpact();
  return true;
}

bool PlayerState::OnAttachGrenade(IEvent&) {
  if (m_player != nullptr) StateTransition(AttachGrenadeId());
  return true;
}

bool PlayerState::OnAnimBankLoadDelayTimerDone(IEvent&) {
  BSSendMessageToGroup(kActivateGroup, kMessageActivate, nullptr, nullptr, nullptr, nullptr);
  return true;
}

bool PlayerState::OnGliderSequenceComplete(IEvent&) {
  // Once the drop sequence is done a repeated event has no effect, nor has one outside a jump
  // level.
  if (m_player == nullptr || m_player->IsDropSequenceDone() || !Player::IsJumpLevel()) return true;
  m_player->SetDropSequenceFlags(true, true);
  return true;
}

bool PlayerState::OnReset(IEvent&) {
  if (m_player != nullptr) m_player->SetDropSequenceFlags(false, false);
  return true;
}

// ---------------------------------------------------------------- idle

void PlayerState::IdleState::RegisterEventHandlers() {
  using Idle = PlayerState::IdleState;
  // The two reload notices are registered to a handler that does nothing but return true. Movement
  // uses the handler inherited from PlayerStateBase.
  static ESM::EventHandlerTemplate<Idle> handlers[] = {
      {kEventFire, &Idle::OnWeaponEvent},
      {kEventReload, &Idle::OnWeaponEvent},
      {kEventMovementChange, &PlayerStateBase::OnMovementChange},
      {kEventStopFire, &Idle::OnWeaponEvent},
      {kEventAim, &Idle::OnWeaponEvent},
      {kEventStopAim, &Idle::OnWeaponEvent},
      {kEventMelee, &Idle::OnMelee},
      {kEventPlayReloadAnimation, &Idle::OnIgnored},
      {kEventEndOfReload, &Idle::OnIgnored},
  };
  for (ESM::EventHandlerTemplate<Idle>& handler : handlers) RegisterEventHandler(handler);
}

// Without a held model there is no weapon script to tell.
bool PlayerState::IdleState::OnWeaponEvent(IEvent& event) {
  Player* player = GetPlayer();
  PlayerWeaponObject* model = player != nullptr ? player->GetCurrentPlayerWeapon() : nullptr;
  // The event's own id is passed on unchanged, so one handler serves fire, reload, aim and their
  // stop events. The payload is dropped, unlike in OnMovementChange, which forwards its data.
  if (model != nullptr) model->TriggerScriptEvent(static_cast<int>(event.GetUID()), nullptr);
  return true;
}

// A strike from idle asks for the melee tutorial.
bool PlayerState::IdleState::OnMelee(IEvent& event) {
  OnWeaponEvent(event);
  if (Player* player = GetPlayer()) RequestTutorial(Tutorials::TUTORIAL_MELEE, player->GetPlayerIndex());
  return true;
}

bool PlayerState::IdleState::OnIgnored(IEvent&) { return true; }

// ---------------------------------------------------------------- dead

void PlayerState::DeadState::RegisterEventHandlers() {
  using Dead = PlayerState::DeadState;
  static ESM::EventHandlerTemplate<Dead> timerDone(kEventTimerDone, &Dead::OnTimerDone);
  RegisterEventHandler(timerDone);
}

void PlayerState::DeadState::OnEnter() {
  // A second forced death during the delay must not count another death or restart the timer.
  // OnTimerDone clears the mark, so the next death runs in full.
  if (m_entered) return;
  m_entered = true;
  Player* player = GetPlayer();
  if (player == nullptr) return;
  constexpr int kSoundDeath = 7;
  constexpr int kDeathStatistic = 12;
  if (GameplayStatManager* stats = g_GameSettings.GetLevelStats(player->GetPlayerIndex())) {
    stats->Notify(kDeathStatistic, 0, 1);
  }
  player->PlaySound(kSoundDeath);
  player->Enable(IAvatarContext::kLockedFlag);
  if (player->IsEnabled(IAvatarContext::kMountedGunFlag)) player->DetachFromMMG(true);
  // This timer, not the end of the death animation, decides when OnTimerDone runs; the spine
  // animation reports its end with a different event, kEventArmsDeathDone.
  m_timer.Reset(kDeathTicks, kEventTimerDone, this);
  // Read before ChangeStance below sets the dead stance. Taken afterwards, it would match neither
  // prone nor crouching, and a prone player would play Spine_Death_Standing.
  const int stance = player->GetStance();
  if (PlayerArms* arms = player->GetArms()) {
    arms->PlaySpineAnimation(stance == Player::kStanceProne       ? "Spine_Death_Prone"
                             : stance == Player::kStanceCrouching ? "Spine_Death_Crouched"
                                                                  : "Spine_Death_Standing",
                             kSpinePartition, kEventArmsDeathDone, kSpineBlend);
    const char* folder = PlayerWeaponObject::AnimFolderOf(player->GetCurrentPlayerWeapon());
    arms->PlayAnimation("Death", folder, 1, -1, 0.0f);
  }
  player->ChangeStance(Player::kStanceDead, Player::kStanceTest);
  if (g_GameSettings.GetLocalPlayerCount() <= 1) ActivateBus(kDeathBus, kDeathBusSlot);
}

bool PlayerState::DeadState::OnTimerDone(IEvent&) {
  // Cleared before the player is checked, so the mark is reset even when there is no player.
  m_entered = false;
  DeactivateBus(kDeathBus, kDeathBusSlot);
  Player* player = GetPlayer();
  if (player == nullptr) return true;
  const kestrel::game::Services& services = kestrel::game::g_services;
  // In a match the spawn manager decides when the player comes back, unless the
  // match was to end after this death: then the level ends.
  if (g_GameSettings.IsMultiplayer()) {
    // The machine is back in idle before the level is finished or the player respawned, so neither
    // happens from within the dead state.
    Root().StateTransition(IdleId());
    if (services.mpLevelEnding != nullptr && services.mpLevelEnding()) {
      if (services.finishLevel != nullptr) services.finishLevel(true, false);
      // Cleared after the level is told to finish, so that a later death does not find the request
      // still standing.
      if (services.clearMPLevelEnding != nullptr) services.clearMPLevelEnding();
    } else if (const auto spawnAfterDeath = kestrel::player::g_steps.spawnAfterDeath;
               spawnAfterDeath == nullptr || !spawnAfterDeath(player)) {
      // Reached when no spawn hook is installed or when the hook returns false; if it returns
      // true, the return is left to the hook.
      player->Respawn();
    }
    return true;
  }
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  // Outside a match the level is finished rather than the player respawned, and the second
  // argument says whether a checkpoint exists to go back to. Without a checkpoint manager it is
  // false.
  const bool toCheckpoint = checkpoints != nullptr && checkpoints->HasCheckpoint();
  if (services.finishLevel != nullptr) services.finishLevel(true, toCheckpoint);
  return true;
}
