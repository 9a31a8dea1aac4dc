#pragma once
// The script of a mounted machine gun's first-person model (script class "MMGScript",
// weapon class 0x8EE65D66). No reload, aim, melee or fidget: the gun is always looked
// through (raised, it sets the owner's aiming flag, its iron sights and the zoom's field
// of view), fire held down refires whenever the gun may fire again, and raising and
// lowering end on the 5-tick transition timer rather than on an animation. The gun
// plays its own animations on the model's two partitions: raised, "Idle" on the gun
// and on its belt; each round "Fire" on the gun and "BeltMovement" on the belt; the
// arms sight ("Aim") and fire ("FireBlend"), the spine leans onto the gun
// ("Spine_MMG"). Each round shakes the owner's camera and kicks his view. Main thread
// only.
//
// Arms without "FireBlend" carry no shot of their own: the round then leaves at once
// (the shot event is raised straight away) and Firing lasts until the trigger is let go,
// refiring on every fire event the gun may fire again.
//
// States: Inactive (initial), Idle, Firing, SwappingIn, SwappingOut. The tables are in
// MMGScript.cpp, the actions in MMGScriptActions.cpp.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/Timer.h"
#include "player/scripts/HeavyGunOwners.h"
#include "player/state/PlayerState.h"
#include "player/scripts/WeaponScript.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/ScriptMessages.h"

class CWeapon;
class Player;
class PlayerArms;
class PlayerWeaponObject;

class MMGScript : public LSMContextBase<LeanStateMachine>, public HeavyGunOwners {
 public:
  // The script class "MMGScript" (its CRC-32) and the weapon class whose models run it.
  static constexpr uint32_t kClassId = NameCrc("MMGScript");
  static constexpr const char* kClassName = "MMGScript";
  static constexpr uint32_t kWeaponClass = WeaponClass::kMountedMachineGun;

  // Events the script answers besides the shared ones.
  static constexpr uint32_t kEventFireReleased = PlayerEvents::kEventStopFire;
  static constexpr uint32_t kEventBeltDone = 33;
  // What the script tells the player besides the swap events.
  static constexpr uint32_t kEventMovementChange = PlayerEvents::kEventMovementChange;

  // The swap's transition timer (ticks).
  static constexpr float kTransitionTicks = 5.0f;
  // Each round's camera shake: magnitude, cycles, duration (ticks).
  static constexpr float kShakeMagnitude = 0.1f;
  static constexpr float kShakeCycles = 32.0f;
  static constexpr float kShakeTicks = 30.0f;
  // The raise sound's alias.
  static constexpr uint32_t kRaiseSoundAlias = 0x2678B091;

  // Registers the class (once; start-up).
  static void InitClass();
  // The script of a script object of this class; null for another.
  static MMGScript* Of(BSObject* object);

  explicit MMGScript(BSObject* object);
  ~MMGScript() override;

  const ESM::Timer& GetTransitionTimer() const { return m_transitionTimer; }

  static const State s_state_Inactive;
  static const State s_state_Idle;
  static const State s_state_Firing;
  static const State s_state_SwappingIn;
  static const State s_state_SwappingOut;

 private:
  using Callback = void(IContext&, const IEvent&, const Transition&);

  static void Creator(BSObject* object, bool create);
  static const Transition s_inactiveTransitions[];
  static const Transition s_idleTransitions[];
  static const Transition s_firingTransitions[];
  static const Transition s_swappingInTransitions[];
  static const Transition s_swappingOutTransitions[];

  static Callback Action_Setup;
  static Callback Action_IdleEnter;
  static Callback Action_StartFire;
  static Callback Action_IsOkToFire;
  static Callback Action_Shoot;
  static Callback Action_EndFire;
  static Callback Action_RaiseWeapon;
  static Callback Action_LowerWeapon;
  static Callback Action_SendInEvent;
  static Callback Action_SendOutEvent;

  static MMGScript& Self(IContext& context) { return static_cast<MMGScript&>(context); }

  void PlayFireAnimation();
  void StartTransitionTimer();

  ESM::Timer m_transitionTimer;
};
