#pragma once
// The one tactic of a vehicle's crew: in one weighing it may order the main gun (an
// ordered shot, or at the best target seen in the last 3 s once the main-gun interval
// has passed), else drive a leg toward the squad's micro objective, and beside either
// fire the hull machine gun at a target not in a rig once the machine-gun interval has
// passed. Hold keeps both guns quiet. A destroyed vehicle declines. One instance, made
// on first use and never freed; it keeps no per-crew state. Soldiers are declined.
// Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

class TacticVehiclePathFinder : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:TacticVehiclePathFinder";
  static constexpr uint32_t kRegistryKey = NameCrc("TacticVehiclePathFinder");
  // A target seen longer ago than this (seconds) is not fired at.
  static constexpr float kSeenWithin = 3.0f;

  static TacticVehiclePathFinder* GetInstance();
  // Registers the tactic with the tactic manager under its key (ai/agent/TacticManager.h).
  static void Register();

  bool Eval(SoldierAI*) override { return false; }
  bool IsInterruptible(SoldierAI*) override { return true; }
  // True when at least one action was queued.
  bool EvalVehicle(CVehicleAI* crew) override;

 private:
  TacticVehiclePathFinder() : ITactic(kName) {}
};
