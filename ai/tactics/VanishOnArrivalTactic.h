#pragma once
// The scripted tactic that removes a soldier once he comes within his squad's
// threshold of his squad place (he vanishes, at any AI resolution). Stateless. Main
// thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

namespace AI::Creative {

class VanishOnArrivalTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:VanishOnArrivalTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("VanishOnArrivalTactic");

  // Made on first use, never freed.
  static VanishOnArrivalTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override { return HasArrived(soldier); }
  bool EvalLowResolution(SoldierAI* soldier) override { return HasArrived(soldier); }
  bool IsInterruptible(SoldierAI*) override { return true; }
  // Within the threshold (squad property 0) of his place, the soldier takes vanish
  // damage: true. Otherwise, or in no squad (he has no place to reach), false.
  static bool HasArrived(SoldierAI* soldier);

 private:
  VanishOnArrivalTactic() : ITactic(kName) {}
};

}  // namespace AI::Creative
