#pragma once
// The script of an ordinary first-person weapon (script class "WeaponScript"): it
// turns the player's requests that reach the weapon model into calls on the in-world
// weapon. A shot is fired when the model is ready, the weapon may fire again and the
// clip holds rounds, with the view's kick of the weapon; an empty clip reloads from the
// reserve instead. A reload refills the clip at once (no animation is played), aiming
// sets the model's zoom bit and its end clears it; lowering and raising the gun end at
// once, and so does attaching an upgrade. The owner hears when the weapon starts firing
// (a shot) and stops (the fire button up, or the gun put away), when a reload starts
// and ends, and when an upgrade is attached. Main thread only.
//
// States: "Ready" only; every request is a transition back into it.

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerArms;
class PlayerWeaponObject;

class WeaponScript : public LSMContextBase<LeanStateMachine> {
 public:
  // The script class "WeaponScript" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("WeaponScript");
  static constexpr const char* kClassName = "WeaponScript";

  // Registers the class (once; start-up).
  static void InitClass();
  // The script of a script object of this class; null for another.
  static WeaponScript* Of(BSObject* object);

  explicit WeaponScript(BSObject* object);
  ~WeaponScript() override;

  // The model whose weapon the script works and the arms that hold it (may be null).
  // The model is made ready and free.
  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }

  static const State s_state_Ready;

 protected:
  static void Creator(BSObject* object, bool create);
  static const Transition s_readyTransitions[];
  static bool Guard_CanFire(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Fire(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CanReload(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Reload(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Aim(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StopAim(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StopFire(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Lowered(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_AnswerOwner(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_AttachWeaponUpgrade(IContext& context, const IEvent& event, const Transition& transition);
  static void Reload(PlayerWeaponObject& model);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
};
