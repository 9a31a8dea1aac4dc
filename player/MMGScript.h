#pragma once
// The script of a mounted gun's first-person model (script class "MMGScript", weapon
// class 0x8EE65D66). Held down, the trigger fires a round each time the gun may fire
// again, with the view's kick; its belt of 10000 rounds needs no reload (a reload
// request refills the clip at once). Aiming sets the model's zoom bit and its end
// clears it; lowering and raising end at once, and the owner hears when the gun starts
// and stops firing. The gun plays its own animations on the model's two partitions:
// raised, "Idle" on the gun and on its belt; each round "Fire" on the gun and
// "BeltMovement" on the belt. Main thread only.
//
// States: "Ready" only.

#include <cstdint>

#include "core/NameCrc.h"
#include "player/WeaponScript.h"

class MMGScript : public WeaponScript {
 public:
  // The script class "MMGScript" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("MMGScript");
  static constexpr const char* kClassName = "MMGScript";

  // Registers the class (once; start-up).
  static void InitClass();
  // The script of a script object of this class; null for another.
  static MMGScript* Of(BSObject* object);

  explicit MMGScript(BSObject* object) : WeaponScript(object) {}

  static const State s_state_Ready;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_readyTransitions[];
  static bool Guard_CanFire(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CanReload(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Fire(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Reload(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Aim(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StopAim(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StopFire(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Lowered(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Raised(IContext& context, const IEvent& event, const Transition& transition);
  static void Reload(PlayerWeaponObject& model);
};
