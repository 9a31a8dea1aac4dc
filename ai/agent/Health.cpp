/*
 * Turns damage and heal events into changes of an agent's health and keeps the record of its last
 * hit. Damage passes a filter by type, detail level and team, which settles both the amount taken
 * and whether the hit is recorded. Each change then goes through ModifyHealth, which keeps health,
 * ratio and state in step.
 */
#include "ai/agent/Health.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "core/Print.h"
#include "objects/CSoldierObject.h"
#include "objects/LODManager.h"

namespace AI::Life {
namespace {

// The damage types that take all the health left: suicide, vanish, send-back and the
// type 9 no initialiser sets.
bool TakesAllHealth(int32_t type) { return type >= DamageEvent::kSuicide && type <= 9; }

// Damage of this type counts only at AI detail level 0, and it enters the hit record only when it
// is enough to kill.
constexpr int32_t kLethalOnlyType = 1;

// A hit from a player wakes an agent out of full detail: its soldier's detail goes up
// at once.
void ForceFullDetail(SoldierAI& agent) {
  CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(agent.GetGameObject());
  SoldierLODController* lod = soldier != nullptr ? soldier->GetLODController() : nullptr;
  if (lod != nullptr) lod->ForceCurrentLODToHigh();
}

}  // namespace

void Health::Initialize(SoldierAI& agent, float maximum, float start) {
  // The negated comparison also catches NaN, which would pass a plain test for 0 or less.
  if (!(maximum > 0.0f) || !std::isfinite(maximum)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Health: a maximum health of %g is not a positive number; %g is used\n",
                 static_cast<double>(maximum), static_cast<double>(kDefaultMaxHealth));
    maximum = kDefaultMaxHealth;
    start = maximum;
  }
  m_maxHealth = maximum;
  m_flags |= kInitialised;
  // From 0, the start value itself is the change, so ModifyHealth clamps it and derives the state:
  // a start of 150 with a maximum of 100 gives 100.
  m_health = 0.0f;
  ModifyHealth(std::isfinite(start) ? start : maximum, agent);
}

void Health::Update(float seconds, SoldierAI&) {
  if (m_hitTimer > 0.0f) {
    m_hitTimer -= seconds;
    if (m_hitTimer <= 0.0f) m_flags &= ~kHitRecordSaturated;
  }
  m_hitCount = 0;
  m_secondCount = 0;
}

void Health::HandleEvent(IEvent& event, SoldierAI& agent) {
  switch (event.GetUID()) {
    case HealEvent::kUID: HandleHealEvent(static_cast<HealEvent&>(event), agent); return;
    case DamageEvent::kUID: HandleDamageEvent(static_cast<DamageEvent&>(event), agent); return;
    default: return;
  }
}

void Health::HandleDamageEvent(DamageEvent& event, SoldierAI& agent) {
  float amount = event.GetAmount();
  const int32_t type = event.GetDamageType();
  if (TakesAllHealth(type)) {
    // Recorded directly, past the saturation check in TakeHit, so this cause of death is kept even
    // after a burst of hits.
    RecordHit(event);
    amount = m_health;
  } else if (type == kLethalOnlyType) {
    if (agent.GetAILOD() != 0) return;
    if (amount >= m_health) RecordHit(event);
  } else {
    // Out of full detail only a player's shots count.
    if (agent.GetAILOD() != 0) {
      if (!event.IsSourceAPlayer()) return;
      ForceFullDetail(agent);
    }
    if ((m_flags & kInvulnerable) != 0) {
      // A zero amount also skips TakeHit, so a harmless hit sets off no hit reaction.
      amount = 0.0f;
    } else if (event.GetSourceTeam() == static_cast<uint8_t>(agent.GetTeam() & 0xFF)) {
      amount = 0.0f;  // friendly fire does no harm
    } else {
      TakeHit(event, agent);
    }
  }
  if (amount != 0.0f) ModifyHealth(-amount, agent);
  // An ordinary lethal hit only leaves the state at kDead; the dying flag is set here for
  // immediate kills alone.
  if (ShouldKillImmediately(event, agent)) {
    agent.SetHasBeenHit(true);
    agent.SetIsDying(true);
    agent.EndDeathFadeOut();
    agent.RemoveFromEncounter();
  }
}

void Health::HandleHealEvent(HealEvent& event, SoldierAI& agent) {
  m_lastHeal.InitializeAsGenericHeal(event.GetAmount());
  ModifyHealth(event.GetAmount(), agent);
}

void Health::TakeHit(const DamageEvent& event, SoldierAI& agent) {
  // The player's hits always refresh the record, except on a nemesis.
  if (event.IsSourceAPlayer() && !agent.GetIsNemesis()) {
    m_hitTimer += kHitTimerPerHit;
    RecordHit(event);
    return;
  }
  // Four quick hits bring the timer to 4; the fourth is still recorded and closes the record. A
  // fifth is left out of the record, but its damage is still taken.
  if ((m_flags & kHitRecordSaturated) != 0) return;
  m_hitTimer += kHitTimerPerHit;
  RecordHit(event);
  if (m_hitTimer >= kSaturatedHitTimer) m_flags |= kHitRecordSaturated;
}

bool Health::ShouldKillImmediately(const DamageEvent& event, const SoldierAI& agent) const {
  switch (static_cast<int32_t>(event.GetDamageType())) {
    case DamageEvent::kVanish:
    case DamageEvent::kSendBackToSpawner: return true;
    case DamageEvent::kSuicide:
    case 9: return agent.GetAILOD() == 2;
    default: return false;
  }
}

void Health::ModifyHealth(float delta, SoldierAI&) {
  // A NaN amount (bad data) changes nothing.
  if (std::isnan(delta)) return;
  float health = m_health + delta;
  if (health > m_maxHealth) health = m_maxHealth;
  if (!(health > 0.0f)) health = 0.0f;
  m_health = health;
  // The maximum is above 0 by Initialize's check, so the division holds. With 70 of 100 left the
  // ratio is 0.7, which already counts as wounded.
  m_healthRatio = m_health / m_maxHealth;
  if (m_healthRatio <= 0.0f) {
    m_healthState = kDead;
  } else if (m_healthRatio <= kWoundedRatio) {
    m_healthState = kWounded;
  } else {
    m_healthState = kHealthy;
  }
}

void Health::RecordHit(const DamageEvent& event) {
  m_lastHit = event;
  ++m_hitCount;
}

}  // namespace AI::Life
