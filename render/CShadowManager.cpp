/*
 * Casters live in a static array, so Set, GetCaster and Clear work without the instance; the first
 * GetSingleton call empties that array, dropping anything Set stored before it.
 */
#include "render/CShadowManager.h"

SceneNode* CShadowManager::m_shadow_casters[kCasterSlots] = {};

CShadowManager* CShadowManager::GetSingleton() {
  static constinit CShadowManager* s_instance = nullptr;
  static constinit CShadowManager s_storage;
  if (s_instance == nullptr) {
    s_instance = &s_storage;
    Clear();
    s_instance->Init();
  }
  return s_instance;
}

void CShadowManager::Clear() {
  for (SceneNode*& caster : m_shadow_casters) caster = nullptr;
}

void CShadowManager::Set(int slot, SceneNode* caster) {
  if (slot >= 0 && slot < kCasterSlots) m_shadow_casters[slot] = caster;
}

SceneNode* CShadowManager::GetCaster(int slot) {
  return slot >= 0 && slot < kCasterSlots ? m_shadow_casters[slot] : nullptr;
}
