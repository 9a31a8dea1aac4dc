#pragma once
// Sent to a soldier's receiver when his agent dies; carries the killing damage.
// Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/IEvent.h"
#include "scene/DamageEvent.h"

namespace AI {

class NpcDiedEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("NpcDied");
  explicit NpcDiedEvent(const DamageEvent& killing) : m_killing(killing) {}
  uint32_t GetUID() const override { return kUID; }
  const DamageEvent& GetKillingDamage() const { return m_killing; }

 private:
  DamageEvent m_killing;
};

}  // namespace AI
