#pragma once
// The script of a tank main gun's first-person model (script class
// "TankMainGunScript", weapon class 0xCBC2A7B8). No reload, aim, melee or fidget: a fire
// press fires the gun with the view's kick, fire held refires once the refire delay has
// run out, and letting the trigger go does not end the shot: the fire animation's end
// or the transition timer returns the gun to Idle. Raising and lowering end on the
// 1-tick transition timer; raised, the arms are hidden and the owner aims through the
// gun; lowered, the arms show again and the owner stops aiming. Main thread only.
//
// Unlike the other weapon scripts the machine is a member rather than a base: the
// script is the script object's event receiver and the machine's context, and hands
// every event on to the machine.
//
// Arms without the "Fire" animation fire the round at once (the shot event is raised
// straight away) and the transition timer stands in for the animation's end after the
// gun's refire interval, so the gun keeps its rate of fire.
//
// States: Inactive (initial), Idle, Firing, SwappingIn, SwappingOut.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/EventReceivers.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "player/scripts/HeavyGunOwners.h"
#include "player/state/PlayerState.h"
#include "player/scripts/WeaponScript.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/ScriptMessages.h"

class BSObject;
class CWeapon;
class Player;
class PlayerArms;
class PlayerWeaponObject;

class TankMainGunScript : public IEventReceiver, public LeanStateMachine::IContext, public HeavyGunOwners {
 public:
  using IContext = LeanStateMachine::IContext;
  using Transition = LeanStateMachine::Transition;
  using State = LeanStateMachine::State;

  // The script class "TankMainGunScript" (its CRC-32) and the weapon class whose models
  // run it.
  static constexpr uint32_t kClassId = NameCrc("TankMainGunScript");
  static constexpr const char* kClassName = "TankMainGunScript";
  static constexpr uint32_t kWeaponClass = WeaponClass::kTankMainGunModel;

  // The swap's transition timer (ticks).
  static constexpr float kTransitionTicks = 1.0f;

  // Registers the class (once; start-up).
  static void InitClass();
  // The script of a script object of this class; null for another.
  static TankMainGunScript* Of(BSObject* object);

  explicit TankMainGunScript(BSObject* object);
  ~TankMainGunScript() override;

  bool HandleEventOrMessage(IEvent& event) override { return m_machine.HandleEventOrMessage(event); }
  const char* GetStateName() const override { return m_machine.GetStateName(); }
  BSObject* GetBSObject() const override { return m_object; }

  static const State s_state_Inactive;
  static const State s_state_Idle;
  static const State s_state_Firing;
  static const State s_state_SwappingIn;
  static const State s_state_SwappingOut;

 private:
  using Callback = void(IContext&, const IEvent&, const Transition&);
  using Guard = bool(IContext&, const IEvent&, const Transition&);

  static void Manager(BSObject* object, bool create);
  static const Transition s_inactiveTransitions[];
  static const Transition s_idleTransitions[];
  static const Transition s_firingTransitions[];
  static const Transition s_swappingInTransitions[];
  static const Transition s_swappingOutTransitions[];

  static Guard Guard_IsOkToFire;
  static Callback Action_Setup;
  static Callback Action_IdleEnter;
  static Callback Action_StartFire;
  static Callback Action_EndFire;
  static Callback Action_PlayFireAnim;
  static Callback Action_Shoot;
  static Callback Action_RaiseWeapon;
  static Callback Action_LowerWeapon;
  static Callback Action_SendInEvent;
  static Callback Action_SendOutEvent;

  static TankMainGunScript& Self(IContext& context) { return static_cast<TankMainGunScript&>(context); }

  void PlayFireAnimation();
  void KickWeapon();
  void SendToSelf(uint32_t event);

  BSObject* m_object = nullptr;
  LeanStateMachine m_machine;
  ESM::Timer m_transitionTimer;
};
