#pragma once
// The tactic of a soldier with nothing better to do: he walks to a free in-context
// scene (the rig of an in-context-scene point, ai/rigs/ICSPoint.h, that admits his groups)
// near his squad place and plays it there: he idles while the point waits for its
// play message, then plays the scene's action and, unless the point keeps him, its
// exit, which gives the rig back. The search starts at a random scene so that soldiers
// spread over them. At low resolution a soldier only goes on with the scene he holds.
// Two instances: the plain one may be interrupted, the variant may not once it runs.
// Stateless. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/rigs/RigAnimationSteps.h"
#include "ai/rigs/RigManager.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI {

class AmbientICSTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:AmbientICSTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("AmbientICSTactic");
  static constexpr uint32_t kVariantKey = 0x26BCCC8D;
  // In-context scenes: the rig type, the held-rig flag, the steps' animations.
  static constexpr uint32_t kRigType = AI::RuntimeRig::RigManager::kAmbientInContextSceneType;
  static constexpr uint32_t kIdleStep = RuntimeRig::AnimationStep::kIdle;
  static constexpr uint32_t kActionStep = RuntimeRig::AnimationStep::kAction;
  static constexpr uint32_t kExitStep = RuntimeRig::AnimationStep::kExit;
  // The tactic's timers: its own id, no timers.
  static constexpr int32_t kTimerTacticId = 1;

  // The interruptible instance and the variant; made on first use, never freed.
  static AmbientICSTactic* GetInstance();
  static AmbientICSTactic* GetVariantInstance();

  bool Eval(SoldierAI* soldier) override;
  bool EvalLowResolution(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return m_interruptible != 0; }
  bool PlaysAmbientScene() const override { return true; }

  // A free scene of the soldier's groups within his squad's threshold of his squad
  // place (1.5 times that in path cost), the search started at a random one; false
  // when none is or he is in no squad.
  static bool SelectRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance** rig);
  // Queues the scene's steps at the rig as its point stands (idle while it waits for
  // play; else the action, its head following the point's target when allowed, and
  // the exit unless the point keeps the soldier). Always true.
  static bool PlayICS(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, bool headTracking);
  // The in-context scene's rig the soldier holds; null when he holds none.
  static AI::RuntimeRig::IRigInstance* HeldScene(SoldierAI* soldier);

 protected:
  // The name text is kept, not copied; the instance may be interrupted.
  explicit AmbientICSTactic(const char* name) : ITactic(name) {}
  void SetInterruptible(bool interruptible) { m_interruptible = interruptible ? 1 : 0; }
  // The tactic's timers, unless they are already the soldier's.
  static void TakeTimers(SoldierAI* soldier);

 private:
  uint8_t m_interruptible = 1;
};

}  // namespace AI
