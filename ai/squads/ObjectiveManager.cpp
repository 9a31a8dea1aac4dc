/*
 * Keeps registrations packed at the front of a table, so that a squad id or an index leads to a
 * controller. The controllers are not owned: they enter in their Init and leave in their
 * destructor. Init must run before the first Register, which otherwise finds no room.
 */
#include "ai/squads/ObjectiveManager.h"

#include <new>

#include "core/Print.h"
#include "core/VOP.h"

namespace AI {

ObjectiveManager& ObjectiveManager::Instance() {
  static ObjectiveManager s_instance;
  return s_instance;
}

void ObjectiveManager::Init(int32_t capacity) {
  Shutdown();
  if (capacity <= 0) return;
  void* block = VOP_alloc("ObjectiveManager", static_cast<int32_t>(sizeof(Registration)) * capacity, 0x400);
  if (block == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveManager: no memory for %d squads\n", capacity);
    return;
  }
  m_table = static_cast<Registration*>(block);
  for (int32_t i = 0; i < capacity; ++i) new (&m_table[i]) Registration();
  m_capacity = capacity;
}

void ObjectiveManager::Reset() {
  // Drops the pointers without destroying the controllers.
  for (int32_t i = 0; i < m_count; ++i) m_table[i] = Registration();
  m_count = 0;
}

void ObjectiveManager::Shutdown() {
  Reset();
  if (m_table != nullptr) VOP_free(m_table);
  m_table = nullptr;
  m_capacity = 0;
}

int32_t ObjectiveManager::Register(uint32_t squadId, ObjectiveController* controller) {
  if (m_count >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveManager: %d squads already registered; squad 0x%08X is not\n",
                 m_count, squadId);
    return -1;
  }
  m_table[m_count] = Registration{squadId, controller};
  return m_count++;
}

void ObjectiveManager::Unregister(const ObjectiveController* controller) {
  const int32_t index = IndexOf(controller);
  // Normal for a controller destroyed after a Reset, or one that found the table full.
  if (index < 0) return;
  // With four registrations, removing index 1 moves 2 to 1 and 3 to 2, then clears slot 3. Later
  // controllers thus change index, so an index must not be kept across a removal.
  for (int32_t i = index + 1; i < m_count; ++i) m_table[i - 1] = m_table[i];
  m_table[--m_count] = Registration();
}

ObjectiveController* ObjectiveManager::FindController(uint32_t squadId) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_table[i].squadId == squadId) return m_table[i].controller;
  }
  return nullptr;
}

ObjectiveController* ObjectiveManager::GetController(int32_t index) const {
  return index >= 0 && index < m_count ? m_table[index].controller : nullptr;
}

int32_t ObjectiveManager::IndexOf(const ObjectiveController* controller) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_table[i].controller == controller) return i;
  }
  return -1;
}

}  // namespace AI
