#pragma once
// A soldier's targeting system, as far as the soldier object relies on it: the threats
// put to it as potential interrupts (the target view of a shooter whose bullet passed
// close by). It keeps the last one and counts them, and the target chosen last. Main
// thread only.

#include <cstdint>

class TargetableObject;

class TargetingSystem {
 public:
  // Threat kinds: a noise heard, a near miss, damage taken, singled out as a target,
  // an enemy within close range.
  enum EThreat : int32_t { kNoiseHeard = 0, kNearMiss = 1, kDamageTaken = 2, kSingledOut = 3, kCloseEnemy = 4 };

  // Puts the target to the system as a threat of the kind. The target is kept only to
  // be compared; it is never read through.
  void EvaluatePotentialInterrupt(const TargetableObject* target, int32_t threat) {
    m_lastTarget = target;
    m_lastThreat = threat;
    ++m_interrupts;
  }

  // The target the system chose last; null while it has chosen none.
  const TargetableObject* GetLastComputedTarget() const { return m_lastComputedTarget; }
  void SetLastComputedTarget(const TargetableObject* target) { m_lastComputedTarget = target; }

  int32_t GetPotentialInterruptCount() const { return m_interrupts; }
  // Null and -1 before the first.
  const TargetableObject* GetLastInterruptTarget() const { return m_lastTarget; }
  int32_t GetLastInterruptThreat() const { return m_lastThreat; }

 private:
  const TargetableObject* m_lastTarget = nullptr;
  const TargetableObject* m_lastComputedTarget = nullptr;
  int32_t m_lastThreat = -1;
  int32_t m_interrupts = 0;
};
