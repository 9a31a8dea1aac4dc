#include "render/CShadowManager.h"

CShadowManager* CShadowManager::GetSingleton() {
  static constinit CShadowManager* s_instance = nullptr;
  static constinit CShadowManager s_storage;
  if (s_instance == nullptr) {
    s_instance = &s_storage;
    s_instance->Init();
  }
  return s_instance;
}

void CShadowManager::Clear() {
  for (CAnimObject*& caster : m_shadow_casters) caster = nullptr;
}

void CShadowManager::Set(int slot, CAnimObject* caster) {
  if (slot >= 0 && slot < kMaxCasters) m_shadow_casters[slot] = caster;
}

CAnimObject* CShadowManager::GetCaster(int slot) const {
  return slot >= 0 && slot < kMaxCasters ? m_shadow_casters[slot] : nullptr;
}
