#pragma once
// The player's event state machine: what the player's body may do in which state.
// Every script event the player sends itself (Player::TriggerScriptEvent) reaches it;
// the root and the active sub-state answer (the sub-state first). After creation the
// root waits with no sub-state until event 1 names the player, then goes to IdleState.
// The states here are those whose work the player can do: idle (movement changes,
// and the weapon events a held weapon model would take) and dead. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "game/CState.h"
#include "game/IEvent.h"
#include "game/Timer.h"

class Player;

// A script event of the player: its id and the object it names (never stored).
class PlayerScriptEvent : public SimpleEvent {
 public:
  PlayerScriptEvent(uint32_t id, void* data) : SimpleEvent(id), m_object(data) {}
  void* GetObject() const { return m_object; }

 private:
  void* m_object;
};

class PlayerState;

// The sub-states' base: the movement state lives in the root.
class PlayerStateBase : public ESM::CState {
 public:
  explicit PlayerStateBase(PlayerState& root) : m_root(root) {}
  int GetMoveState() const;
  void SetMoveState(int state);
  PlayerState& Root() const { return m_root; }
  // The movement animation step: the movement value becomes the root's movement
  // state; the arms' spine would play the matching walk or idle state.
  bool OnMovementChange(IEvent& event);

 private:
  PlayerState& m_root;
};

class PlayerState : public ESM::CState {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Event ids.
  static constexpr uint32_t kEventInitialize = 1;
  static constexpr uint32_t kEventFire = 4;
  static constexpr uint32_t kEventReload = 5;
  static constexpr uint32_t kEventMelee = 7;
  static constexpr uint32_t kEventAim = 8;
  static constexpr uint32_t kEventStopAim = 9;
  static constexpr uint32_t kEventPlayerCSA = 11;
  static constexpr uint32_t kEventMovementChange = 15;
  static constexpr uint32_t kEventForcedDeath = 41;
  static constexpr uint32_t kEventTimerDone = 48;
  static constexpr uint32_t kEventStopFire = 74;
  static constexpr uint32_t kEventReset = 0x915C9049;
  static constexpr float kDeathTicks = 300.0f;

  PlayerState();
  ~PlayerState() override;
  PlayerState(const PlayerState&) = delete;
  PlayerState& operator=(const PlayerState&) = delete;

  uint32_t GetCRC() override;
  void RegisterEventHandlers() override;
  void OnInit() override;
  void OnEnter() override;

  Player* GetPlayer() const { return m_player; }
  int GetMoveState() const { return m_moveState; }
  void SetMoveState(int state) { m_moveState = state; }
  // The id of the active sub-state (0 while the root waits).
  uint32_t GetCurrentStateId();

  class IdleState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override;
    void RegisterEventHandlers() override;
    // Fire, reload, aim, stop aim, stop fire and melee go to the held weapon model's
    // script; the player holds none, so they end here.
    bool OnWeaponEvent(IEvent& event);
  };

  class DeadState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override;
    void RegisterEventHandlers() override;
    // Once per death: the player is locked and lies dead; the timer runs 300 ticks.
    void OnEnter() override;
    // A single player stays dead; a multiplayer player stands up in IdleState.
    bool OnTimerDone(IEvent& event);
    bool m_entered = false;
    ESM::Timer m_timer;
  };

 private:
  bool OnInitialize(IEvent& event);
  bool OnForcedDeath(IEvent& event);
  bool OnPlayerCSA(IEvent& event);
  bool OnReset(IEvent& event);

  Player* m_player = nullptr;
  int m_moveState = 0;
  IdleState m_idle;
  DeadState m_dead;
};
