#pragma once
// The script events the player's parts send one another: the player sends itself its
// input's actions (fire, reload, switch, aim, melee) and what its body went through;
// its weapon models and arms tell the lowering and raising of a model; the parachute
// drop's planner tells the physics step and the landing; the level's rigs and scripts
// send the rest. Every one reaches the player's event state machine
// (state/PlayerState.h), whose handlers say what each does. Main thread.

#include <cstdint>

#include "game/IEvent.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/interfaces/IUpgradingPlayer.h"
#include "scriptobjects/ScriptMessages.h"

// A script event of the player: its id and the object it names (never stored).
class PlayerScriptEvent : public SimpleEvent {
 public:
  PlayerScriptEvent(uint32_t id, void* data) : SimpleEvent(id), m_object(data) {}
  void* GetObject() const { return m_object; }

 private:
  void* m_object;
};

// The ids of the player's script events.
struct PlayerEvents {
  static constexpr uint32_t kEventInitialize = 1;
  static constexpr uint32_t kEventWeaponInit = 2;
  static constexpr uint32_t kEventFire = 4;
  static constexpr uint32_t kEventReload = 5;
  static constexpr uint32_t kEventSwitchWeapon = 6;
  static constexpr uint32_t kEventMelee = 7;
  static constexpr uint32_t kEventAim = 8;
  static constexpr uint32_t kEventStopAim = 9;
  static constexpr uint32_t kEventPlayerCSA = 11;
  // The melee animation's hit moment, sent by the weapon's script.
  static constexpr uint32_t kEventMeleeOpcode = 66;
  static constexpr uint32_t kEventLowerEnd = 13;
  static constexpr uint32_t kEventRaiseEnd = 14;
  static constexpr uint32_t kEventMovementChange = 15;
  static constexpr uint32_t kEventUpgradeWeapon = IUpgradingPlayer::kUpgradeWeaponEvent;
  static constexpr uint32_t kEventDetachModifier = 18;
  static constexpr uint32_t kEventAttachUpgrade = 19;
  static constexpr uint32_t kEventAttachGrenade = 22;
  static constexpr uint32_t kEventAttachingGrenade = 23;
  static constexpr uint32_t kEventGrenadeAttachDone = 24;
  static constexpr uint32_t kEventArmsDeathDone = 31;
  static constexpr uint32_t kEventForcedDeath = 41;
  static constexpr uint32_t kEventTimerDone = 48;
  static constexpr uint32_t kEventStopFire = 74;
  static constexpr uint32_t kEventPromptUsed = 84;
  static constexpr uint32_t kEventSwitchWeaponFromCheckpoint = 103;
  static constexpr uint32_t kEventDemoCharge = 0x0B961928;
  static constexpr uint32_t kEventDemoLostFocus = ScriptEvent::kDemoChargeStopped;
  static constexpr uint32_t kEventParachuteDrop = ScriptEvent::kParachuteDrop;
  static constexpr uint32_t kEventParachuteDropFromCheckpoint = 0xE6FF131E;
  static constexpr uint32_t kEventGliderSequenceComplete = ScriptMessage::kGliderSequenceComplete;
  static constexpr uint32_t kEventReset = ScriptMessage::kReset;
  static constexpr uint32_t kEventPlayReloadAnimation = 0xC93C5585;
  static constexpr uint32_t kEventEndOfReload = 0x0E342374;
  static constexpr uint32_t kEventHavokUpdate = AirDrop::HavokUpdateEvent::kUID;
  static constexpr uint32_t kEventQueryParachuteInput = AirDrop::QueryParachuteInputEvent::kUID;
  static constexpr uint32_t kEventFilterXAxis = AirDrop::ParachuteFilterXaxisEvent::kUID;
  static constexpr uint32_t kEventFilterYAxis = AirDrop::ParachuteFilterYaxisEvent::kUID;
  static constexpr uint32_t kEventHitGround = AirDrop::kHitGroundEvent;
  static constexpr uint32_t kEventOpenChute = 0x0DCA850C;
  static constexpr uint32_t kEventFreeFallEnd = AirDrop::kFreeFallEndEvent;
  static constexpr uint32_t kEventDoneLanding = 0x5FA1494E;
  static constexpr uint32_t kEventAttachUpgradeDone = 0xCCA67C60;
  static constexpr uint32_t kEventDetachModifierDone = 0x028CCA3A;
  // The simple event a damage event's receiver to notify is sent.
  static constexpr uint32_t kEventDamageNotice = 0x4B238884;
  // The mounted-gun point's mount and dismount events.
  static constexpr uint32_t kEventMountGun = ScriptMessage::kMount;
  static constexpr uint32_t kEventDismountGun = ScriptMessage::kDismount;
};
