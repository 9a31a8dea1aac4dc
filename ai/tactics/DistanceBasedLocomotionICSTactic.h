#pragma once
// The in-context scene ahead (ai/tactics/LocomotionICSTactic.h) taken by distance: the nearest
// free scene of the soldier's groups that does not lie behind him on his way to his
// squad place. Stateless. Main thread only.

#include <cstdint>

#include "ai/tactics/LocomotionICSTactic.h"
#include "core/NameCrc.h"

namespace AI::Creative {

class DistanceBasedLocomotionICSTactic : public LocomotionICSTactic {
 public:
  static constexpr const char* kName = "Tactic:DistanceBasedLocomotionICSTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("DistanceBasedLocomotionICSTactic");

  static DistanceBasedLocomotionICSTactic* GetInstance();
  bool IsDistanceBased() const override { return true; }

 private:
  DistanceBasedLocomotionICSTactic() : LocomotionICSTactic(kName) {}
};

}  // namespace AI::Creative
