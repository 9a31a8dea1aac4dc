#include "ui/hud/HudManager.h"

#include "ui/hud/CHeadsUpDisplay.h"

hud::HudObject* HudManager::Add(uint32_t id) {
  if (hud::HudObject* object = GetObject(id)) return object;
  if (id == 0 || m_count >= kMaxObjects) return nullptr;
  hud::HudObject& object = m_objects[m_count++];
  object = hud::HudObject{};
  object.id = id;
  return &object;
}

hud::HudObject* HudManager::GetObject(uint32_t id) {
  if (id == 0) return nullptr;
  for (int index = 0; index < m_count; ++index) {
    if (m_objects[index].id == id) return &m_objects[index];
  }
  return nullptr;
}

void HudManager::Update(float dt) {
  for (int index = 0; index < m_count; ++index) m_objects[index].Update(dt);
}

void HudManager::ClearObjects() { m_count = 0; }

void HudManager::SetWeaponStatsFor(CHeadsUpDisplay& hud, int kind) { hud.SetWeaponStatsKind(kind); }

hud::HudObject* HudManager::GetCrosshairObject() {
  CHeadsUpDisplay* active = CHeadsUpDisplay::sm_pActiveHUD;
  return active != nullptr ? &active->GetCrosshair() : nullptr;
}
