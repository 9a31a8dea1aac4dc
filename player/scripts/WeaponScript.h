#pragma once
// The script of an ordinary first-person weapon (script class "WeaponScript"): a state
// table that turns the player's requests reaching the weapon model (fire, aim, reload,
// melee, swap, stance changes, hits, jumps, upgrades) into animations on the model and
// the first-person arms, calls on the in-world weapon and notices to the player. It
// decides when a shot is fired, when the weapon reloads by itself, how a round-by-round
// reload loops, when the idle fidget plays and which flags tell the rest of the player
// code that the weapon is ready. Main thread only.
//
// The tables are in WeaponScriptTable.cpp, the guards in WeaponScriptGuards.cpp, the
// actions in WeaponScriptActions.cpp (firing, aiming, swapping) and
// WeaponScriptReload.cpp (reloading, fidgets, stances and upgrades).
//
// An animation that the arms' hands state file lacks is played as if it ended at once:
// its done event is raised straight away, after the opcodes it would have raised (a
// fire animation's shot, a reload's refill), so a weapon drawn without hand
// animations still lowers, raises, fires and reloads. Such a fire animation lasts the
// weapon's refire interval (the transition timer stands in for its end), so the
// weapon keeps its rate of fire.

#include <cstdint>

#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/Timer.h"
#include "player/state/PlayerState.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/ScriptMessages.h"

class CWeapon;
class Player;
class PlayerArms;
class PlayerWeaponObject;

class WeaponScript : public LSMContextBase<LeanStateMachine> {
 public:
  // The script class "WeaponScript" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("WeaponScript");
  static constexpr const char* kClassName = "WeaponScript";
  // The weapon classes of ordinary guns, which run this script.
  static constexpr uint32_t kWeaponClasses[] = {WeaponClass::kBurstGun, WeaponClass::kSecondBurstGun,
                                                WeaponClass::kIronSightsGun, WeaponClass::kSingleShotGun,
                                                WeaponClass::kRifle};
  static bool RunsWeaponClass(uint32_t weaponClass);

  // Events the script answers. The player's requests:
  static constexpr uint32_t kEventSetUp = PlayerEvents::kEventWeaponInit;  // leave Inactive
  static constexpr uint32_t kEventSetUpUnsent = 0x705598E1;               // the same; nothing sends it
  static constexpr uint32_t kEventFire = PlayerEvents::kEventFire;
  static constexpr uint32_t kEventFireReleased = PlayerEvents::kEventStopFire;
  static constexpr uint32_t kEventReload = PlayerEvents::kEventReload;
  static constexpr uint32_t kEventMelee = PlayerEvents::kEventMelee;
  static constexpr uint32_t kEventAim = PlayerEvents::kEventAim;
  static constexpr uint32_t kEventStopAim = PlayerEvents::kEventStopAim;
  static constexpr uint32_t kEventSwapOut = PlayerEvents::kEventLowerEnd;
  static constexpr uint32_t kEventSwapIn = PlayerEvents::kEventRaiseEnd;
  static constexpr uint32_t kEventMovementChange = PlayerEvents::kEventMovementChange;
  static constexpr uint32_t kEventDetachModifier = PlayerEvents::kEventDetachModifier;
  static constexpr uint32_t kEventAttachUpgrade = PlayerEvents::kEventAttachUpgrade;
  static constexpr uint32_t kEventAttachGrenade = PlayerEvents::kEventAttachingGrenade;
  static constexpr uint32_t kEventRaiseAgain = PlayerEvents::kEventDemoLostFocus;
  static constexpr uint32_t kEventHideForAction = PlayerEvents::kEventDemoCharge;
  static constexpr uint32_t kEventHide = ScriptMessage::kHideWeapon;
  static constexpr uint32_t kEventShow = ScriptMessage::kShowWeapon;
  static constexpr uint32_t kEventTurn = 0xFF05E170;
  static constexpr uint32_t kEventLowerStance = NameCrc("LowerStance");
  static constexpr uint32_t kEventRaiseStance = NameCrc("RaiseStance");
  static constexpr uint32_t kEventHitReaction = NameCrc("HitReaction");
  static constexpr uint32_t kEventJumpReactionStart = NameCrc("JumpReactionStart");
  static constexpr uint32_t kEventJumpReaction = NameCrc("JumpReaction");
  // Animation ends, opcodes and the script's own events:
  static constexpr uint32_t kEventAnimationDone = 32;
  static constexpr uint32_t kEventTransitionDone = PlayerEvents::kEventTimerDone;
  static constexpr uint32_t kEventShoot = 57;
  static constexpr uint32_t kEventFidgetCheck = 0x34B56AB9;
  static constexpr uint32_t kEventFidgetDone = 0xD0BAA075;
  static constexpr uint32_t kEventFireDone = 0x82BFD741;
  static constexpr uint32_t kEventClipEmpty = 0xA90556C8;
  static constexpr uint32_t kEventAimInDone = 0x80811888;
  static constexpr uint32_t kEventAimOutDone = 0xDC217386;
  static constexpr uint32_t kEventMeleeDone = 0x37DF4A8D;
  static constexpr uint32_t kEventDetachDone = PlayerEvents::kEventDetachModifierDone;
  static constexpr uint32_t kEventAttachDone = PlayerEvents::kEventAttachUpgradeDone;
  static constexpr uint32_t kEventGrenadeAttachDone = 0xEDF931C6;
  // What the script tells the player beyond the swap events.
  static constexpr uint32_t kEventReloadStarted = PlayerEvents::kEventPlayReloadAnimation;
  static constexpr uint32_t kEventReloadEnded = PlayerEvents::kEventEndOfReload;
  static constexpr uint32_t kEventRifleGrenadeAttached = PlayerEvents::kEventGrenadeAttachDone;

  // Timings: the transition timer (ticks), the fidget delay's range (seconds).
  static constexpr float kTransitionTicks = 20.0f;
  static constexpr float kFidgetDelayMinimum = 30.0f;
  static constexpr float kFidgetDelayMaximum = 60.0f;
  // A shot: the weapon's shoot type and shot count.
  static constexpr int kShootType = 2;
  static constexpr int kShotCount = 127;
  // The melee rumble: effect, actuator, strength and seconds.
  static constexpr uint8_t kMeleeRumbleEffect = 6;
  static constexpr uint8_t kMeleeRumbleActuator = 1;
  static constexpr float kMeleeRumbleStrength = 5.0f;
  static constexpr float kMeleeRumbleSeconds = 0.2f;
  // The spine's partition and the arms' blend for movement and turns.
  static constexpr int kArmsPartition = 1;
  static constexpr int kSpinePartition = 2;
  static constexpr float kArmsBlend = 0.15f;
  // A done event of none.
  static constexpr int kNoDoneEvent = -1;

  // Registers the class (once; start-up).
  static void InitClass();
  // The script of a script object of this class; null for another.
  static WeaponScript* Of(BSObject* object);

  explicit WeaponScript(BSObject* object);
  ~WeaponScript() override;

  // The model whose weapon the script works and the arms that hold it (may be null).
  // The model is made ready and free; the script's private random sequence (fidget
  // delays, reload sounds) is seeded from the model's definition, so it never moves
  // the game's shared sequence.
  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }
  PlayerArms* GetArms() const { return m_arms; }
  // The model's animation folder, whose hands animations the arms play; null without
  // a model.
  const char* ModelFolder() const;

  float GetFidgetDelay() const { return m_fidgetDelay; }
  const ESM::Timer& GetFidgetTimer() const { return m_fidgetTimer; }
  const ESM::Timer& GetTransitionTimer() const { return m_transitionTimer; }
  bool IsTriggerReleased() const { return m_triggerReleased; }
  bool IsDryFireArmed() const { return m_dryFireArmed; }
  bool IsReloadWhenIdle() const { return m_reloadWhenIdle; }

  // The remote-speaker effects a reload asks for with the weapon name id, in order, with
  // the script's random draws; returns how many were written (at most `capacity`).
  int ReloadSpeakerEffects(uint32_t weaponNameId, int32_t* effects, int capacity);

  static const State s_state_Inactive;
  static const State s_state_Idle;
  static const State s_state_Fidget;
  static const State s_state_LowerStance;
  static const State s_state_RaiseStance;
  static const State s_state_JumpReactionStart;
  static const State s_state_JumpReaction;
  static const State s_state_Reloading;
  static const State s_state_Firing;
  static const State s_state_SwappingIn;
  static const State s_state_SwappingOut;
  static const State s_state_Hidden;
  static const State s_state_AimIn;
  static const State s_state_AimIdle;
  static const State s_state_AimFiring;
  static const State s_state_AimOut;
  static const State s_state_MeleeAttacking;
  static const State s_state_DetachingWeaponModifier;
  static const State s_state_AttachingWeaponUpgrade;
  static const State s_state_AttachingGrenade;

 protected:
  static void Creator(BSObject* object, bool create);

 private:
  using Callback = void(IContext&, const IEvent&, const Transition&);
  using Guard = bool(IContext&, const IEvent&, const Transition&);

  static const Transition s_inactiveTransitions[];
  static const Transition s_idleTransitions[];
  static const Transition s_fidgetTransitions[];
  static const Transition s_stanceTransitions[];
  static const Transition s_jumpReactionStartTransitions[];
  static const Transition s_jumpReactionTransitions[];
  static const Transition s_reloadingTransitions[];
  static const Transition s_firingTransitions[];
  static const Transition s_swappingInTransitions[];
  static const Transition s_swappingOutTransitions[];
  static const Transition s_hiddenTransitions[];
  static const Transition s_aimInTransitions[];
  static const Transition s_aimIdleTransitions[];
  static const Transition s_aimFiringTransitions[];
  static const Transition s_aimOutTransitions[];
  static const Transition s_meleeTransitions[];
  static const Transition s_detachTransitions[];
  static const Transition s_attachUpgradeTransitions[];
  static const Transition s_attachGrenadeTransitions[];

  // Guards (WeaponScriptGuards.cpp).
  static Guard Guard_CheckForAutofire;
  static Guard Guard_CheckNotFidgeting;
  static Guard Guard_CheckForIdle;
  static Guard Guard_HasAmmoInClip;
  static Guard Guard_CheckForRepeatReload;
  static Guard Guard_CheckForLowerStance;
  static Guard Guard_CheckForRaiseStance;
  static Guard Guard_CheckForHitReaction;
  static Guard Guard_CheckForJumpReactionStart;

  // Actions (WeaponScriptActions.cpp, WeaponScriptReload.cpp).
  static Callback Action_Setup;
  static Callback Action_IdleEnter;
  static Callback Action_IdleExit;
  static Callback Action_OnMovementChange;
  static Callback Action_FidgetEnter;
  static Callback Action_FidgetExit;
  static Callback Action_StartFire;
  static Callback Action_StartAimFiring;
  static Callback Action_PlayFireAnim;
  static Callback Action_PlayAimFireAnim;
  static Callback Action_Shoot;
  static Callback Action_OnStopFire;
  static Callback Action_OnSwappingOutWhileFiring;
  static Callback Action_Reload;
  static Callback Action_FinishedReload;
  static Callback Action_InterruptReload;
  static Callback Action_ReloadOnIdle;
  static Callback Action_StartAiming;
  static Callback Action_OnAimIdle;
  static Callback Action_StopAiming;
  static Callback Action_MeleeAttack;
  static Callback Action_Turn;
  static Callback Action_DoLowerStance;
  static Callback Action_DoRaiseStance;
  static Callback Action_DoJumpReactionStart;
  static Callback Action_DoJumpReaction;
  static Callback Action_DoHitReaction;
  static Callback Action_LowerWeapon;
  static Callback Action_RaiseWeapon;
  static Callback Action_SendOutEvent;
  static Callback Action_SendInEvent;
  static Callback Action_DetachWeaponModifier;
  static Callback Action_AttachWeaponUpgrade;
  static Callback Action_SendDetachFinishedEvent;
  static Callback Action_SendAttachFinishedEvent;
  static Callback Action_AttachGrenade;
  static Callback Action_SendGrenadeAttachFinishedEvent;

  static WeaponScript& Self(IContext& context) { return static_cast<WeaponScript&>(context); }

  // Helpers (WeaponScriptTable.cpp).
  Player* GetPlayerOwner() const;
  CWeapon* GetWeapon() const;
  int GetClip() const;
  int GetReserve() const;
  bool HasWeaponAnim(const char* name) const;
  bool HasArmAnim(const char* name) const;
  // Plays the model's state when it has it (a missing one is skipped quietly).
  void PlayWeaponAnim(const char* name);
  // Plays the arms' state with its done event; a missing one raises the done event at
  // once (kNoDoneEvent: nothing). False when the state was missing.
  bool PlayArmAnim(const char* name, int doneEvent, float blend = 0.0f);
  void SendToSelf(uint32_t event);
  void StartFidgetTimer();
  void StopFidgetTimer();
  void StartTransitionTimer();
  void SendSwapEvent(uint32_t event);
  void SendUpgradeAnimFinishedEvent(uint32_t event);
  void SetReadyFlags(bool weaponReady, bool swapAllowed);
  void SetPlayerBytes(bool ready);
  void OnMovementChange();
  bool CanAutoRefire() const;
  bool IsLevelEnding() const;
  bool RestoringCheckpoint() const;
  bool UsesToggleAiming() const;
  // Firing (WeaponScriptActions.cpp).
  void StartFiring(bool aimed);
  void PlayFireAnimation(bool aimed);
  void ApplyCameraKick();
  void QueueReloadSounds();

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
  ESM::Timer m_transitionTimer;
  ESM::Timer m_fidgetTimer;
  float m_fidgetDelay = 0.0f;  // seconds
  bool m_reloadFinishing = false;
  bool m_triggerReleased = true;
  bool m_reloadInterrupted = false;
  bool m_fidgetPlaying = false;
  bool m_dryFireArmed = true;
  bool m_reloadKeptAim = false;
  bool m_reloadWhenIdle = false;
  MathRandomStream m_random;
};
