#pragma once
// The events that change an agent's health: a hit (scene/DamageEvent.h) and a heal.
// Both are plain values built on the sender's stack and handed to the receiver, which
// copies what it keeps. Main thread only.

#include <cstdint>

#include "game/IEvent.h"

namespace AI::Life {

// The base of the damage and heal events. Their ids are fixed by their class: setting
// one changes nothing.
class HealthEvent : public IEvent {
 public:
  virtual void SetUID(unsigned int) {}
};

// Raises an agent's (or the player's) health by its amount.
class HealEvent : public HealthEvent {
 public:
  static constexpr uint32_t kUID = 0x5156CE44;
  uint32_t GetUID() const override { return kUID; }
  void InitializeAsGenericHeal(float amount) { m_amount = amount; }
  float GetAmount() const { return m_amount; }

 private:
  float m_amount = 0.0f;
};

}  // namespace AI::Life
