#pragma once
// The script of the player's hand grenades (script class "GrenadeScript", the thrown
// weapon classes): a fire press readies a throw and starts the throw window; the fire
// button's release throws the grenade along the view, with a strength of the time the
// button was held over the window (at most 1) and the fuse of the grenade's thrown
// record; half a second later the next grenade comes into the hand from the reserve,
// and once the last is gone the player is asked to switch weapons. Like the weapon
// script it plays no animations: lowering and raising end at once. Main thread only.
//
// States: "Idle" (a grenade in the hand, or none left), "Primed" (fire held),
// "GetGrenade" (thrown; waiting half a second to draw the next).

#include <cstdint>

#include "core/GameTicks.h"
#include "core/NameCrc.h"
#include "game/Timer.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerArms;
class PlayerWeaponObject;

class GrenadeScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("GrenadeScript");
  static constexpr const char* kClassName = "GrenadeScript";
  // The weapon classes whose models run this script.
  static constexpr uint32_t kWeaponClasses[] = {WeaponClass::kSecondThrown, WeaponClass::kThrown};
  // The script's own timer events: the throw window is over, the next grenade is drawn.
  static constexpr uint32_t kEventThrowWindowOver = 48;
  static constexpr uint32_t kEventDrawNext = 49;
  // Ticks from a throw to the next grenade in the hand (half a second).
  static constexpr float kDrawTicks = 0.5f * kTicksPerSecond;

  static void InitClass();
  static GrenadeScript* Of(BSObject* object);
  static bool RunsWeaponClass(uint32_t weaponClass);

  explicit GrenadeScript(BSObject* object);
  ~GrenadeScript() override;

  // The model whose grenades the script throws; the model is made ready and free, and
  // the fuse is read from the thrown record its weapon fires (0 when there is none).
  // The arms that hold the model are not kept: the script plays no animations.
  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }
  // The fuse a throw gives the grenade, ticks.
  float GetFuseTime() const { return m_fuseTime; }
  // The strength of the last throw, 0 to 1.
  float GetThrowStrength() const { return m_throwStrength; }

  static const State s_state_Idle;
  static const State s_state_Primed;
  static const State s_state_GetGrenade;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_idleTransitions[];
  static const Transition s_primedTransitions[];
  static const Transition s_getGrenadeTransitions[];
  static bool Guard_HasAmmo(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ReadyThrow(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Throw(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DrawNext(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_AnswerOwner(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PutAway(IContext& context, const IEvent& event, const Transition& transition);
  // The share of the throw window the fire button was held, once; 0 after that.
  float TakeThrowStrength();

  PlayerWeaponObject* m_model = nullptr;
  float m_fuseTime = 0.0f;
  float m_throwStrength = 0.0f;
  bool m_throwTimerRunning = false;
  ESM::Timer m_throwTimer;
  ESM::Timer m_drawTimer;
};
