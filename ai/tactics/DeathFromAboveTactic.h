#pragma once
// The scripted tactic that puts a soldier at a designer-placed firing position (a
// creative rig point of rig type "DeathFromAbove"), typically above the players, near
// his squad place and facing his enemy (without one, the squad's threat direction),
// from which he pops up, fires bursts and drops back into hiding. The cycle runs on
// the tactic's first timer, the seconds since the soldier last dropped down or
// reloaded: within the first 3 seconds he fires whenever he sees his enemy; later he
// may drop down, hold or fire again. A soldier keeps his position until it no longer
// faces the enemy, when the tactic declines. Stateless; always interruptible. Main
// thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

class TargetableObject;

namespace AI::Creative {

class DeathFromAboveTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:DeathFromAboveTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("DeathFromAboveTactic");
  static constexpr uint32_t kRigType = NameCrc("DeathFromAbove");
  // A position serves when the enemy lies strictly within this angle (radians) of its
  // orientation.
  static constexpr float kFacingLimit = 1.0471976f;
  // The tactic's timers: timer 0 measures the seconds since the last drop or reload.
  static constexpr int32_t kTimerTacticId = 9;
  static constexpr unsigned int kTimerCount = 2;
  static constexpr float kFireWindowSeconds = 3.0f;
  // Animations (protocol ids) at the position.
  static constexpr uint32_t kPopUp = 0x624BE5F6;
  static constexpr uint32_t kFiringLoop = 0x05318B76;
  static constexpr uint32_t kDropDown = 0x396EF49E;
  static constexpr uint32_t kHold = 0x23C710F2;
  static constexpr uint32_t kReload = 0x2BF67965;
  // Draws: past the fire window, below the first a drop, above the second a new burst
  // (else a hold); without a visible enemy, below the third a drop (else a hold).
  static constexpr float kDropChance = 0.4f;
  static constexpr float kFireAgainAbove = 0.6f;
  static constexpr float kDropWithoutEnemyChance = 0.5f;
  // The weapon action that reloads.
  static constexpr int32_t kReloadWeaponAction = 1;

  // Made on first use, never freed.
  static DeathFromAboveTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }

  // The nearest position to the soldier, of a point that admits his groups, around
  // his squad place (within 1.5 times its threshold), free or his own, that faces the
  // enemy; false when none does or he is in no squad.
  static bool SelectRigLocation(SoldierAI* soldier, AI::RuntimeRig::IRigInstance** rig);
  // One turn at the position: reload, fire, drop or hold. Always true.
  static bool UseDeathFromAbove(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig);
  // Whether the enemy (his last computed target's aim location; without one the
  // squad's threat heading) lies within the facing limit of the rig's orientation.
  static bool FacesEnemy(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig);
  // The facing test itself: the heading (radians) from the position to the enemy
  // against the position's orientation, the difference brought into [-pi, pi].
  static bool IsWithinFacingLimit(float headingToEnemy, float rigOrientation);

 private:
  DeathFromAboveTactic() : ITactic(kName) {}
  // Pop-up at the target, the burst and the firing pose held beside it.
  static void QueueFireSequence(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig,
                                const TargetableObject* target);
  // The step, then the timer restarted once it is over.
  static void QueueStepThenResetTimer(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t protocol);
};

}  // namespace AI::Creative
