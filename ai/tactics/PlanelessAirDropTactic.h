#pragma once
// The scripted tactic that drops a paratrooper who starts in the air above his spawner:
// he is put at a drop point in the spawner's volume, facing the spawner's heading, with
// his canopy open, and from there falls, lands and stands as a paratrooper from an
// aircraft does (ai/tactics/AirDropTactic.h, from its jumped state on). His parachute is told
// "landed" instead of "play" when he lands, and once down he stands by a step of his
// own and shows his weapon. One instance, made on first use and never freed; it keeps
// no per-soldier state. Main thread only.

#include <cstdint>

#include "ai/tactics/AirDropTactic.h"
#include "ai/tactics/CombatTactic.h"
#include "core/CVector3.h"
#include "objects/CSoldierObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

class TriggerObject;

namespace AI::Creative {

class PlanelessAirDropTactic : public AirDropTactic {
 public:
  static constexpr const char* kName = "Tactic:PlanelessAirDropTactic";
  static constexpr uint32_t kRegistryKey = CSoldierObject::kHangingRequest2;
  // What his parachute is told as he lands, and the step he stands by once down (the
  // pause with the weapon up).
  static constexpr uint32_t kParachuteLanded = ScriptMessage::kLanded;
  static constexpr uint32_t kLandedStep = CombatTactic::kStandAimPause;
  // The spawner's volume is narrowed by this on every side for the drop point.
  static constexpr float kVolumeMargin = 0.25f;

  static PlanelessAirDropTactic* GetInstance();

  bool EvalLowResolution(SoldierAI* soldier) override { return Eval(soldier); }
  // A soldier on the scene root who holds no rig, made by a spawner: put at a drop point
  // of the spawner's volume facing its heading, a rig taken where he now is, the
  // request set to the jumped state of this tactic and his canopy opened. False (with
  // nothing changed) otherwise.
  bool SelectRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance*& rig) override;
  // The drop point: the spawner's position, moved by one random offset inside its
  // circle (volume type 0 or 1) or box (2) narrowed by kVolumeMargin; the position
  // itself for another volume type or a volume that narrows to nothing.
  static CVector3 DropPoint(const TriggerObject& spawner);

 protected:
  bool RunsState(uint32_t state) const override;
  bool LocksSelectedRig() const override { return false; }
  uint32_t ParachuteLandingMessage() const override { return kParachuteLanded; }
  void StandLanded(SoldierAI* soldier) override;

 private:
  PlanelessAirDropTactic() : AirDropTactic(kName, kRegistryKey) {}
};

}  // namespace AI::Creative
