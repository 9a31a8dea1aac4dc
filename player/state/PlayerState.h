#pragma once
// The player's event state machine: what the player's body may do in which state.
// Every script event the player sends itself (Player::TriggerScriptEvent) and every
// event fired at it reaches the machine; the current sub-state answers first, then
// the root. After creation the root waits with no sub-state until event 1 names the
// player, then goes to IdleState. The sub-states: idle, the weapon switch, the
// demolition charge, death, the four phases of a parachute drop (set-up, the switch
// to the parachute, the controlled fall, the switch back), fitting a weapon upgrade
// and attaching a rifle grenade. The machine orders the work; the player, its held
// weapon model and arms, the parachute planner and the game flow do it. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "game/CState.h"
#include "game/IEvent.h"
#include "game/Timer.h"
#include "player/interfaces/PlayerEvents.h"
#include "scriptobjects/ScriptMessages.h"

class Player;
class PlayerWeaponObject;

class PlayerState;

// The sub-states' base: the movement state lives in the root.
class PlayerStateBase : public ESM::CState {
 public:
  explicit PlayerStateBase(PlayerState& root) : m_root(root) {}
  int GetMoveState() const;
  void SetMoveState(int state);
  PlayerState& Root() const { return m_root; }
  // Null until event 1 has named the player.
  Player* GetPlayer() const;
  // The movement animation step: the movement value becomes the root's movement
  // state, the arms play the spine state of the stance and motion (not on a mounted
  // gun), and the held model hears the value (event 15).
  bool OnMovementChange(IEvent& event);

 private:
  PlayerState& m_root;
};

// The machine answers the player's script events (player/interfaces/PlayerEvents.h) by their ids.
class PlayerState : public ESM::CState, public PlayerEvents {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The script message "Activate" and the group it goes to after a landing.
  static constexpr uint32_t kMessageActivate = ScriptMessage::kActivate;
  static constexpr uint32_t kActivateGroup = 0x825FDFC0;
  // The squads that fly in the aircraft with the player vanish from it as he jumps:
  // the jumpmaster's, his named squad mate's and the two troopers' groups hear it.
  static constexpr uint32_t kMessageSquadVanish = ScriptMessage::kVanish;
  static constexpr uint32_t kAircraftSquadGroups[4] = {NameCrc("GROUP_Jumpmaster"), NameCrc("GROUP_SquadMate"),
                                                       NameCrc("GROUP_TrooperA"), NameCrc("GROUP_TrooperB")};
  static constexpr float kDeathTicks = 300.0f;
  // The audio bus (CRC-32 of "Death") a lone player's death plays under, and its slot.
  static constexpr uint32_t kDeathBus = 0x2686FA2A;
  static constexpr int kDeathBusSlot = 3;

  PlayerState();
  ~PlayerState() override;
  PlayerState(const PlayerState&) = delete;
  PlayerState& operator=(const PlayerState&) = delete;

  uint32_t GetCRC() override;
  void RegisterEventHandlers() override;
  void OnInit() override;
  void OnEnter() override;

  // The player's machine (Player::GetStateMachine); null before it is made.
  static PlayerState* Of(const Player& player);
  Player* GetPlayer() const { return m_player; }
  int GetMoveState() const { return m_moveState; }
  void SetMoveState(int state) { m_moveState = state; }
  // The id of the active sub-state (0 while the root waits).
  uint32_t GetCurrentStateId();
  // The state a weapon switch enters (SwitchWeaponState outside a parachute drop).
  uint32_t GetWeaponSwitchStateId() const { return m_weaponSwitchState; }
  PlayerWeaponObject* GetOutgoingModel() const { return m_outgoing; }
  PlayerWeaponObject* GetIncomingModel() const { return m_incoming; }

  // The ids of the sub-states, by name.
  static uint32_t IdleId();
  static uint32_t SwitchWeaponId();
  static uint32_t DemoChargeId();
  static uint32_t DeadId();
  static uint32_t AirDropSetupId();
  static uint32_t AirDropSwitchToParachuteId();
  static uint32_t AirDropControlledFallId();
  static uint32_t AirDropSwitchFromParachuteId();
  static uint32_t UpgradePlayerWeaponId();
  static uint32_t AttachGrenadeId();

  // A step several states share: handing the hands from one model to another (the
  // new one is told to raise).
  void HandOver(PlayerWeaponObject* from, PlayerWeaponObject* to);

  class IdleState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return IdleId(); }
    void RegisterEventHandlers() override;
    // Fire, reload, aim, stop aim, stop fire and melee go to the held model's script;
    // melee also asks for the melee tutorial.
    bool OnWeaponEvent(IEvent& event);
    bool OnMelee(IEvent& event);
    bool OnIgnored(IEvent& event);
  };

  class SwitchWeaponState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return SwitchWeaponId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    void OnExit() override;
    bool OnLowerAnimationEnd(IEvent& event);
    bool OnRaiseAnimationEnd(IEvent& event);

   private:
    static void ApplyPendingScopeChange(Player& player);
  };

  class DemoChargeState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return DemoChargeId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    bool OnLowerAnimationEnd(IEvent& event);
    bool OnLostFocus(IEvent& event);
  };

  class DeadState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return DeadId(); }
    void RegisterEventHandlers() override;
    // Once per death: the player is locked and lies dead; the timer runs 300 ticks.
    // A lone local player hears his death under the "Death" bus.
    void OnEnter() override;
    // The "Death" bus ends. A single player's level ends (back to the checkpoint when
    // there is one) and the machine stays dead; a multiplayer player stands up in
    // IdleState and goes to the spawn manager, or, when the match was to end after
    // this death, the level ends.
    bool OnTimerDone(IEvent& event);
    bool m_entered = false;
    ESM::Timer m_timer;
  };

  class AirDropSetupState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return AirDropSetupId(); }
    void RegisterEventHandlers() override {}
    void OnEnter() override;
  };

  class AirDropSwitchToParachuteState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return AirDropSwitchToParachuteId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    void OnExit() override;
    bool OnLowerAnimationEnd(IEvent& event);
    bool OnRaiseAnimationEnd(IEvent& event);
  };

  class AirDropControlledFallState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return AirDropControlledFallId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    void OnExit() override;
    bool OnDoneLanding(IEvent& event);
    bool OnHavokUpdate(IEvent& event);
    bool OnHitGround(IEvent& event);
    bool OnOpenChute(IEvent& event);
    bool OnFreeFallEnd(IEvent& event);
    bool OnReset(IEvent& event);
    bool OnHandleQueryParachuteInput(IEvent& event);
    bool OnParachuteFilterXaxis(IEvent& event);
    bool OnParachuteFilterYaxis(IEvent& event);
  };

  class AirDropSwitchFromParachuteState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return AirDropSwitchFromParachuteId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    void OnExit() override;
    bool OnLowerAnimationEnd(IEvent& event);
    bool OnRaiseAnimationEnd(IEvent& event);
  };

  class UpgradePlayerWeaponState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return UpgradePlayerWeaponId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    void OnExit() override;
    bool OnDetachWeaponModifier(IEvent& event);
    bool OnDetachWeaponModifierEnd(IEvent& event);
    bool OnAttachWeaponUpgrade(IEvent& event);
    bool OnAttachWeaponUpgradeEnd(IEvent& event);
    const PlayerWeaponUpgrade* m_upgrade = nullptr;
  };

  class AttachGrenadeState : public PlayerStateBase {
   public:
    using PlayerStateBase::PlayerStateBase;
    uint32_t GetCRC() override { return AttachGrenadeId(); }
    void RegisterEventHandlers() override;
    void OnEnter() override;
    bool OnPlayerAttachingGrenade(IEvent& event);
    bool OnGrenadeAttachDone(IEvent& event);
  };

 private:
  friend class PlayerStateBase;
  bool OnInitialize(IEvent& event);
  bool OnDamage(IEvent& event);
  bool OnHeal(IEvent& event);
  bool OnSwitchWeapon(IEvent& event);
  bool OnSwitchWeaponFromCheckpoint(IEvent& event);
  bool OnDemoCharge(IEvent& event);
  bool OnForcedDeath(IEvent& event);
  bool OnPlayerCSA(IEvent& event);
  bool OnMeleeOpcode(IEvent& event);
  bool OnUpgradePlayerWeapon(IEvent& event);
  bool OnAttachGrenade(IEvent& event);
  bool OnParachuteDrop(IEvent& event);
  bool OnParachuteDropFromCheckPoint(IEvent& event);
  bool OnAnimBankLoadDelayTimerDone(IEvent& event);
  bool OnGliderSequenceComplete(IEvent& event);
  bool OnReset(IEvent& event);

 public:
  // The sub-states, reached by their handlers through the root.
  PlayerWeaponObject* m_outgoing = nullptr;
  PlayerWeaponObject* m_incoming = nullptr;
  uint32_t m_weaponSwitchState = 0;
  ESM::Timer m_delayTimer;
  IdleState m_idle;
  SwitchWeaponState m_switchWeapon;
  DemoChargeState m_demoCharge;
  DeadState m_dead;
  AirDropControlledFallState m_airDropControlledFall;
  AirDropSwitchFromParachuteState m_airDropSwitchFromParachute;
  AirDropSwitchToParachuteState m_airDropSwitchToParachute;
  AirDropSetupState m_airDropSetup;
  UpgradePlayerWeaponState m_upgradePlayerWeapon;
  AttachGrenadeState m_attachGrenade;

 private:
  Player* m_player = nullptr;
  int m_moveState = 0;
};
