#pragma once
// The scripted tactic that keeps a soldier on a mounted gun near his squad place: the
// mounted-gun tactic, where any gun within the squad's threshold of the place is
// useful whatever it covers, and a burst is fired only at a target the gun's traverse
// reaches (none without a target). Stateless beyond the mounted-gun tactic's timers.
// Main thread only.

#include <cstdint>

#include "ai/tactics/MMGTactic.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI::Creative {

class StayOnMMGTactic : public MMGTactic {
 public:
  static constexpr const char* kName = "Tactic:StayOnMMGTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("StayOnMMGTactic");

  // Made on first use, never freed.
  static StayOnMMGTactic* GetInstance();

  bool IsMMGUseful(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig) override;
  bool HasFiredWeapon(SoldierAI* soldier, const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig) override;
  // A soldier kept on his mounted gun stays on it when an enemy comes close.
  bool LetsNearThreatsInterrupt() const override { return false; }

 private:
  StayOnMMGTactic() : MMGTactic(kName) {}
};

}  // namespace AI::Creative
