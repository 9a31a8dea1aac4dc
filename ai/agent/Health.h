#pragma once
// An agent's health controller: its health between 0 and its maximum, the state that
// follows from their ratio, and the record of the last hit that drives its hit
// reactions. Damage is filtered (an agent out of full detail takes harm only from a
// player, an invulnerable agent and a team mate's shot take none); a burst of hits
// from anyone but the player refreshes the record at most four times until the hit
// timer has run down; a squad's vanish or a checkpoint's send-back kills at once.
// Main thread only.

#include <cstdint>

#include "scene/DamageEvent.h"
#include "scene/HealthEvent.h"

class IEvent;
class SoldierAI;

namespace AI::Life {

class Health {
 public:
  enum EHealthState : int32_t { kHealthy = 0, kWounded = 1, kDead = 2 };
  // Flag bits: initialised; invulnerable (set and cleared by squads from their
  // objective point); the hit record saturated by a burst.
  static constexpr uint32_t kInitialised = 0x1;
  static constexpr uint32_t kInvulnerable = 0x2;
  static constexpr uint32_t kHitRecordSaturated = 0x100;
  // The ratio at or below which an agent is wounded.
  static constexpr float kWoundedRatio = 0.7f;
  // Each recorded hit adds a second to the hit timer; at this many the record closes.
  static constexpr float kHitTimerPerHit = 1.0f;
  static constexpr float kSaturatedHitTimer = 4.0f;
  // The maximum of an agent whose archetype gives none (or one of 0 or less).
  static constexpr float kDefaultMaxHealth = 100.0f;

  // Sets the maximum and starts at `start`; a maximum that is not a positive number
  // (an archetype without one) becomes kDefaultMaxHealth, with a message, and the
  // agent starts with all of it.
  void Initialize(SoldierAI& agent, float maximum, float start);
  // Runs the hit timer down by the seconds (the record reopens when it reaches 0) and
  // clears the hit count.
  void Update(float seconds, SoldierAI& agent);
  // A damage or heal event; any other is ignored.
  void HandleEvent(IEvent& event, SoldierAI& agent);
  void HandleDamageEvent(DamageEvent& event, SoldierAI& agent);
  void HandleHealEvent(HealEvent& event, SoldierAI& agent);
  // Records a filtered hit unless the burst has saturated the record.
  void TakeHit(const DamageEvent& event, SoldierAI& agent);
  // Vanish and send-back kill at once; a suicide only an agent whose AI is off.
  bool ShouldKillImmediately(const DamageEvent& event, const SoldierAI& agent) const;
  // Health + delta, kept between 0 and the maximum; the ratio and state follow.
  void ModifyHealth(float delta, SoldierAI& agent);

  float GetHealth() const { return m_health; }
  float GetMaxHealth() const { return m_maxHealth; }
  float GetHealthRatio() const { return m_healthRatio; }
  EHealthState GetHealthState() const { return m_healthState; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  // Hits recorded since the last update.
  int32_t GetHitCount() const { return m_hitCount; }
  float GetHitTimer() const { return m_hitTimer; }
  // A copy of the last recorded hit (the killing one for a dead agent, unless a
  // saturated record left it out).
  const DamageEvent& GetLastHit() const { return m_lastHit; }
  const HealEvent& GetLastHeal() const { return m_lastHeal; }

 private:
  void RecordHit(const DamageEvent& event);

  DamageEvent m_lastHit;
  HealEvent m_lastHeal;
  EHealthState m_healthState = kHealthy;
  uint32_t m_flags = 0;
  int32_t m_hitCount = 0;
  int32_t m_secondCount = 0;
  float m_maxHealth = kDefaultMaxHealth;
  float m_health = kDefaultMaxHealth;
  float m_healthRatio = 1.0f;
  float m_hitTimer = 0.0f;  // seconds
};

}  // namespace AI::Life
