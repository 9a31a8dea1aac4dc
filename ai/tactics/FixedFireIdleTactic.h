#pragma once
// The scripted tactic that keeps a soldier idle where he stands, at his fixed-fire
// rig, in the stance his squad's objective point asks for: crouched, low or half
// crouched for idle stances 1 to 3, else standing. Always accepts. Stateless. Main
// thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/tactics/CombatTactic.h"
#include "core/NameCrc.h"

namespace AI::Creative {

class FixedFireIdleTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:FixedFireIdleTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("FixedFireIdleTactic");
  // The idles of stances 1, 2 and 3, and of any other.
  static constexpr uint32_t kStanceIdles[3] = {0xDBE167FA, CombatTactic::kCrouchIdle, 0xF6A7F405};
  static constexpr uint32_t kStandingIdle = CombatTactic::kStandIdle;

  // Made on first use, never freed.
  static FixedFireIdleTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }
  // The idle of a stance.
  static uint32_t IdleOfStance(int32_t stance);

 private:
  FixedFireIdleTactic() : ITactic(kName) {}
};

}  // namespace AI::Creative
