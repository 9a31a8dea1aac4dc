#include "render/CAnimLightManager.h"

#include <new>

#include "core/Print.h"
#include "core/VOP.h"
#include "render/CDestructorQueue.h"
#include "render/CScene.h"

CAnimLightManager& CAnimLightManager::GetSingleton() {
  static CAnimLightManager s_manager;
  return s_manager;
}

void CAnimLightManager::Init(int32_t poolSize) {
  CAnimLightManager& m = GetSingleton();
  if (poolSize > kMaxAnimLights) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CAnimLightManager::Init: AnimLightPoolSize is greater than maximum allowed anim lights.  Clamping "
                 "to MAX_NUM_ANIM_LIGHTS.\n");
    poolSize = kMaxAnimLights;
  }
  m.m_poolSize = poolSize > 0 ? poolSize : 0;
  m.ClearDefs();
}

void CAnimLightManager::Reset() {
  CAnimLightManager& m = GetSingleton();
  for (int i = 0; i < m.m_count; ++i) m.m_order[i]->MarkForDestruction(1);
  m.ClearDefs();
}

void CAnimLightManager::Shutdown() {
  Reset();
  CDestructorQueue::Reset();
  CAnimLightManager& m = GetSingleton();
  // Lights no queue run destroyed (none in play) go with their slots.
  while (m.m_count > 0) m._FinalDestroyAnimLight(*m.m_order[m.m_count - 1]);
  m.m_poolSize = 0;
  VOP_free(m.m_defs);
  m.m_defs = nullptr;
  m.m_defCapacity = 0;
}

void CAnimLightManager::ClearDefs() {
  for (int i = 0; i < m_defCount; ++i) {
    m_defs[i].definition->~CAnimLightDef();
    VOP_free(m_defs[i].definition);
  }
  m_defCount = 0;
}

bool CAnimLightManager::AddDef(uint32_t key, const CAnimLightDef& definition) {
  int at = 0;
  while (at < m_defCount && m_defs[at].key < key) ++at;
  if (at < m_defCount && m_defs[at].key == key) return false;
  if (m_defCount == m_defCapacity) {
    const int capacity = m_defCapacity == 0 ? 16 : 2 * m_defCapacity;
    auto* grown = static_cast<DefEntry*>(VOP_alloc("CAnimLightManager::Defs", capacity * int(sizeof(DefEntry)), 0));
    if (grown == nullptr) return false;
    for (int i = 0; i < m_defCount; ++i) grown[i] = m_defs[i];
    VOP_free(m_defs);
    m_defs = grown;
    m_defCapacity = capacity;
  }
  void* memory = VOP_alloc("CAnimLightDef", int(sizeof(CAnimLightDef)), 0);
  if (memory == nullptr) return false;
  for (int i = m_defCount; i > at; --i) m_defs[i] = m_defs[i - 1];
  m_defs[at] = DefEntry{key, new (memory) CAnimLightDef(definition)};
  ++m_defCount;
  return true;
}

const CAnimLightDef* CAnimLightManager::FindDef(uint32_t key) const {
  int low = 0;
  int high = m_defCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (m_defs[middle].key == key) return m_defs[middle].definition;
    if (m_defs[middle].key < key) low = middle + 1;
    else high = middle - 1;
  }
  return nullptr;
}

CAnimLight* CAnimLightManager::CreateAnimLight(unsigned int key, const CMatrix& world) {
  const CAnimLightDef* definition = FindDef(key);
  if (definition == nullptr || m_count >= m_poolSize) return nullptr;
  int slot = 0;
  while (m_used[slot]) ++slot;
  auto* light = new (m_storage[slot]) CAnimLight(*definition);
  m_used[slot] = true;
  m_order[m_count++] = light;
  CScene::g_scene.Add(*light, nullptr);
  light->SetTMLocalToWorld(world);
  return light;
}

void CAnimLightManager::DestroyAnimLight(CAnimLight& light) {
  CScene::g_scene.Remove(light);
  light.MarkForDestruction(1);
}

void CAnimLightManager::_FinalDestroyAnimLight(CAnimLight& light) {
  int index = 0;
  while (index < m_count && m_order[index] != &light) ++index;
  if (index == m_count) return;
  for (int i = index + 1; i < m_count; ++i) m_order[i - 1] = m_order[i];
  m_order[--m_count] = nullptr;
  const auto slot = (reinterpret_cast<unsigned char*>(&light) - &m_storage[0][0]) / sizeof(CAnimLight);
  light.~CAnimLight();
  m_used[slot] = false;
}
