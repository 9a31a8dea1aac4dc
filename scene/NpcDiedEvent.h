#pragma once
// Handed to a dying soldier's scene object and to his death listener when his agent
// starts dying: the agent and its health controller (for the folders that know them,
// ai/agent/SoldierAI.h and ai/agent/Health.h), and the killing hit the health recorded last, for
// those below them. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/IEvent.h"
#include "scene/DamageEvent.h"

class SoldierAI;

namespace AI {

namespace Life {
class Health;
}  // namespace Life

class NpcDiedEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("NpcDied");
  NpcDiedEvent(SoldierAI& agent, const Life::Health& health, const DamageEvent& killing)
      : m_agent(agent), m_health(health), m_killing(killing) {}
  uint32_t GetUID() const override { return kUID; }
  SoldierAI& GetAgent() const { return m_agent; }
  const Life::Health& GetHealth() const { return m_health; }
  const DamageEvent& GetKillingDamage() const { return m_killing; }

 private:
  SoldierAI& m_agent;
  const Life::Health& m_health;
  const DamageEvent& m_killing;
};

}  // namespace AI
