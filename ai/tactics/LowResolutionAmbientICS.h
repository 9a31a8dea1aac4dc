#pragma once
// The ambient in-context-scene tactic (ai/tactics/AmbientICSTactic.h) as a scripted tactic
// under its own name: not interruptible, and its low-resolution evaluation is the full
// one, so that soldiers far from the players still walk to their scenes. Stateless.
// Main thread only.

#include <cstdint>

#include "ai/tactics/AmbientICSTactic.h"
#include "core/NameCrc.h"

namespace AI::Creative {

class LowResolutionAmbientICS : public AmbientICSTactic {
 public:
  static constexpr const char* kName = "Tactic:LowResolutionAmbientICS";
  static constexpr uint32_t kRegistryKey = NameCrc("LowResolutionAmbientICS");

  // Made on first use, never freed.
  static LowResolutionAmbientICS* GetInstance();

  bool EvalLowResolution(SoldierAI* soldier) override { return Eval(soldier); }

 private:
  LowResolutionAmbientICS() : AmbientICSTactic(kName) { SetInterruptible(false); }
};

}  // namespace AI::Creative
