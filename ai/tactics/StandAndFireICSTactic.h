#pragma once
// The scripted tactic that sends a soldier to a placed stand-and-fire point nearly
// straight ahead on his way to his squad place (more than 0.85 along the way) and,
// once he holds its rig, has him fire a full clip of 30 rounds from it in one go and
// leave, giving the rig back. Stateless. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

namespace AI::Creative {

class StandAndFireICSTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:StandAndFireICSTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("StandAndFireICSTactic");
  static constexpr uint32_t kRigType = 0xE5764C5C;
  static constexpr float kAheadThreshold = 0.85f;
  // The clip he is given and fires, all of it.
  static constexpr int kRounds = 30;
  // The burst's fire-direction base.
  static constexpr int32_t kFireDirectionBase = 1;

  // Made on first use, never freed.
  static StandAndFireICSTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }
  virtual bool IsDistanceBased() const { return false; }

 private:
  StandAndFireICSTactic() : ITactic(kName) {}
};

}  // namespace AI::Creative
