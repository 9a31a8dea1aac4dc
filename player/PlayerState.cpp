/*
 * Moves the player between idle and dead in answer to script events. The initialize event stores
 * the player and enters IdleState; a forced death enters DeadState, which locks him and starts a
 * timer, and the timer's event leads back to idle in multiplayer. Both sub-states reach the player
 * and the movement state through the root, which owns them.
 */
#include "player/PlayerState.h"

#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "player/Player.h"

namespace {

// A cache of 0 means not yet computed, so each cache must serve a single name.
uint32_t CachedCrc(uint32_t& cache, const char* name) {
  if (cache == 0) cache = ZQ::CRC32::CalcString(name);
  return cache;
}

using Root = PlayerState;

// The object a player's script event names; null for any other event.
void* ObjectOf(const IEvent& event) {
  const auto* playerEvent = dynamic_cast<const PlayerScriptEvent*>(&event);
  return playerEvent != nullptr ? playerEvent->GetObject() : nullptr;
}

}  // namespace

int PlayerStateBase::GetMoveState() const { return m_root.GetMoveState(); }
void PlayerStateBase::SetMoveState(int state) { m_root.SetMoveState(state); }

bool PlayerStateBase::OnMovementChange(IEvent& event) {
  // The object pointer carries a plain number here, not an address, and must not be dereferenced.
  // A null object, or an event of another class, gives movement state 0.
  SetMoveState(static_cast<int>(reinterpret_cast<intptr_t>(ObjectOf(event))));
  return true;
}

// The sub-states receive the root while it is still being built; their constructor only stores the
// reference.
PlayerState::PlayerState() : m_idle(*this), m_dead(*this) {}
// The timer was given a pointer to m_dead, so it must be cancelled before that state goes.
PlayerState::~PlayerState() { m_dead.m_timer.Cancel(); }

uint32_t PlayerState::GetCRC() {
  static uint32_t crc = 0;
  return CachedCrc(crc, "PlayerState");
}

void PlayerState::RegisterEventHandlers() {
  // The handlers are static, built on the first call and shared by all instances; they name a
  // member function, not an object.
  static ESM::EventHandlerTemplate<Root> initialize(kEventInitialize, &Root::OnInitialize);
  static ESM::EventHandlerTemplate<Root> forcedDeath(kEventForcedDeath, &Root::OnForcedDeath);
  static ESM::EventHandlerTemplate<Root> playerCsa(kEventPlayerCSA, &Root::OnPlayerCSA);
  static ESM::EventHandlerTemplate<Root> reset(kEventReset, &Root::OnReset);
  RegisterEventHandler(initialize);
  RegisterEventHandler(forcedDeath);
  RegisterEventHandler(playerCsa);
  RegisterEventHandler(reset);
}

void PlayerState::OnInit() {
  m_idle.Init(this);
  m_dead.Init(this);
  m_moveState = 0x20000;
  m_dead.m_entered = false;
}

void PlayerState::OnEnter() {
  // Without a player the root stays the current state, and OnInitialize makes this transition
  // later.
  if (m_player != nullptr) StateTransition(m_idle.GetCRC());
}

uint32_t PlayerState::GetCurrentStateId() {
  CState* current = GetCurrent();
  // The root being its own current state means that no sub-state is active, which is reported as
  // 0.
  return current != nullptr && current != this ? current->GetCRC() : 0;
}

bool PlayerState::OnInitialize(IEvent& event) {
  auto* player = static_cast<Player*>(ObjectOf(event));
  if (player == nullptr) return true;
  // A restart names the player again: an idle machine stays as it is.
  if (player == m_player && GetCurrentStateId() == m_idle.GetCRC()) return true;
  // Reached for a new player, or for the same player when the machine is not idle.
  m_player = player;
  StateTransition(m_idle.GetCRC());
  return true;
}

bool PlayerState::OnForcedDeath(IEvent&) {
  // Before the initialize event there is nobody to lock or lay down, so the death is ignored.
  if (m_player == nullptr) return true;
  StateTransition(m_dead.GetCRC());
  return true;
}

// The action button: a prompt acts only with a held weapon model ready, which the
// player does not have; without one, a mounted gun would be left.
bool PlayerState::OnPlayerCSA(IEvent&) { return true; }

bool PlayerState::OnReset(IEvent&) { return true; }

uint32_t PlayerState::IdleState::GetCRC() {
  static uint32_t crc = 0;
  return CachedCrc(crc, "IdleState");
}

void PlayerState::IdleState::RegisterEventHandlers() {
  using Idle = PlayerState::IdleState;
  static ESM::EventHandlerTemplate<Idle> fire(kEventFire, &Idle::OnWeaponEvent);
  static ESM::EventHandlerTemplate<Idle> reload(kEventReload, &Idle::OnWeaponEvent);
  // The movement handler comes from the shared base; a pointer to a base member function converts
  // to one of the derived state.
  static ESM::EventHandlerTemplate<Idle> movement(kEventMovementChange, &PlayerStateBase::OnMovementChange);
  static ESM::EventHandlerTemplate<Idle> stopFire(kEventStopFire, &Idle::OnWeaponEvent);
  static ESM::EventHandlerTemplate<Idle> aim(kEventAim, &Idle::OnWeaponEvent);
  static ESM::EventHandlerTemplate<Idle> stopAim(kEventStopAim, &Idle::OnWeaponEvent);
  static ESM::EventHandlerTemplate<Idle> melee(kEventMelee, &Idle::OnWeaponEvent);
  for (ESM::IEventHandler* handler : {static_cast<ESM::IEventHandler*>(&fire), static_cast<ESM::IEventHandler*>(&reload),
                                      static_cast<ESM::IEventHandler*>(&movement), static_cast<ESM::IEventHandler*>(&stopFire),
                                      static_cast<ESM::IEventHandler*>(&aim), static_cast<ESM::IEventHandler*>(&stopAim),
                                      static_cast<ESM::IEventHandler*>(&melee)}) {
    RegisterEventHandler(*handler);
  }
}

bool PlayerState::IdleState::OnWeaponEvent(IEvent&) { return true; }

uint32_t PlayerState::DeadState::GetCRC() {
  static uint32_t crc = 0;
  return CachedCrc(crc, "DeadState");
}

void PlayerState::DeadState::RegisterEventHandlers() {
  using Dead = PlayerState::DeadState;
  static ESM::EventHandlerTemplate<Dead> timerDone(kEventTimerDone, &Dead::OnTimerDone);
  RegisterEventHandler(timerDone);
}

void PlayerState::DeadState::OnEnter() {
  // Entering again before the timer has run out must not start the 300 ticks afresh.
  if (m_entered) return;
  m_entered = true;
  Player* player = Root().GetPlayer();
  if (player == nullptr) return;
  player->Enable(IAvatarContext::kLockedFlag);
  // The timer's event is addressed to this state and arrives in OnTimerDone.
  m_timer.Reset(kDeathTicks, kEventTimerDone, this);
  player->ChangeStance(Player::kStanceDead, Player::kStanceTest);
}

bool PlayerState::DeadState::OnTimerDone(IEvent&) {
  // Cleared in both game modes, before any transition, so that the next entry counts as a new
  // death.
  m_entered = false;
  if (g_GameSettings.IsMultiplayer()) Root().StateTransition(Root().m_idle.GetCRC());
  return true;
}
