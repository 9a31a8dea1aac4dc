#pragma once
// An aim point for projectile generators (script/ordnance/ProjectileGenerator.h): a placed script
// object of class "ProjTarget". A generator searching the broadcast groups that hold
// targets aims only at targets switched on; the generic activate and deactivate
// messages switch a target on and off. It keeps no checkpoint state. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class ProjectileTarget : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("ProjTarget");
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;

  static const State s_state_Inactive;
  static const State s_state_Active;

  // Start-up: registers the class.
  static void InitClass();
  // Create: a target in "Active" when it starts active, else in "Inactive" (no enter
  // actions run); destroy: the target goes.
  static void Creator(BSObject* object, bool create);
  static ProjectileTarget* Of(BSObject* object);
  // True for the script object of a target that is switched on; false for any other.
  static bool IsActiveTarget(BSObject* object);

  explicit ProjectileTarget(BSObject* object);
  ~ProjectileTarget() override;

  bool IsActive() const { return GetState() == &s_state_Active; }

 private:
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
