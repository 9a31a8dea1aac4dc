/*
 * Keeps the levels in one block of fixed size and their names in a linked list filled in the same
 * order, so one index serves both. Init has to succeed before a level can be added. Selecting a
 * level moves the previous, current and next pointers within that block and passes the matching
 * CRCs to g_GameSettings. Release frees the block and the list and clears the pointers into them.
 */
#include "game/flow/LevelInfo.h"

#include <cstring>
#include <new>

#include "game/CGameSettings.h"

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "game/flow/GameFlow.h"

bool LevelInfo::Init(uint32_t count) {
  if (m_levels != nullptr) return false;
  // The product is taken in 64 bits so that a huge count fails the test below instead of wrapping:
  // with 16-byte entries, 0x10000000 of them would come to 0 in 32 bits.
  const uint64_t bytes = uint64_t{count} * sizeof(Level);
  if (count == 0 || bytes > INT32_MAX) return false;
  void* block = VOP_alloc("game:137", static_cast<int32_t>(bytes), 0x400);
  if (block == nullptr) return false;
  m_levels = static_cast<Level*>(block);
  for (uint32_t i = 0; i < count; ++i) new (&m_levels[i]) Level();
  m_capacity = count;
  m_count = 0;
  PRINT_string(PRINT_CHANNEL_EXISTING, "Level Memory: %d bytes for %d levels\n",
               static_cast<int>(bytes), static_cast<int>(count));
  return true;
}

void LevelInfo::Release() {
  for (NameNode* node = m_namesHead; node != nullptr;) {
    NameNode* next = node->next;
    VOP_free(node);
    node = next;
  }
  m_namesHead = m_namesTail = nullptr;
  if (m_levels != nullptr) VOP_free(m_levels);  // Level is trivially destructible
  m_levels = m_previous = m_current = m_next = nullptr;
  m_capacity = m_count = 0;
}

Level* LevelInfo::AddLevel(const char* name, Level::LevelType type) {
  if (Level* existing = GetLevelByName(ZQ::CRC32::CalcIString(name))) return existing;
  Level* level = GetEmptyLevel();
  if (level == nullptr) return nullptr;
  const size_t length = std::strlen(name);
  // Keeps the size passed below within int32_t. With a 4-byte node, a five-letter name takes 4 + 5
  // + 1 = 10 bytes.
  if (length > INT32_MAX - sizeof(NameNode) - 1) return nullptr;
  void* block = VOP_alloc("game:290", static_cast<int32_t>(sizeof(NameNode) + length + 1), 0x400);
  if (block == nullptr) return nullptr;
  auto* node = new (block) NameNode{nullptr};
  std::memcpy(node + 1, name, length + 1);
  (m_namesTail != nullptr ? m_namesTail->next : m_namesHead) = node;
  m_namesTail = node;
  // Counted only once the node is linked: a failed allocation above leaves the table and the list
  // as they were.
  ++m_count;
  level->SetName(name);
  level->type = type;
  return level;
}

Level* LevelInfo::GetLevelByName(uint32_t levelCrc) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_levels[i].nameCrc == levelCrc) return &m_levels[i];
  return nullptr;
}

Level* LevelInfo::GetLevelByIndex(uint32_t index) const {
  return index < m_count ? &m_levels[index] : nullptr;
}

const char* LevelInfo::GetLevelNameByIndex(uint32_t index) const {
  if (index >= m_count) return nullptr;
  const NameNode* node = m_namesHead;
  for (uint32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
  return node != nullptr ? node->Name() : nullptr;
}

Level* LevelInfo::GetEmptyLevel() const {
  // Entries below m_count are in use, so the search starts after them.
  for (uint32_t i = m_count; i < m_capacity; ++i)
    if (m_levels[i].nameCrc == 0) return &m_levels[i];
  return nullptr;
}

Level* LevelInfo::SelectLevel(uint32_t levelCrc) {
  Level* level = levelCrc == 0 ? GetLevelByIndex(0) : GetLevelByName(levelCrc);
  if (level == nullptr) return nullptr;
  m_previous = m_current;
  m_current = level;
  // When nextLevel is 0 or not in the table, m_next keeps the level it had.
  SelectNextLevel(level->nextLevel);
  g_GameSettings.SetCurrentLevelId(level->nameCrc);
  if (m_previous != nullptr) g_GameSettings.SetPreviousLevelCrc(m_previous->nameCrc);
  return level;
}

void LevelInfo::SelectNextLevel(uint32_t levelCrc) {
  if (levelCrc == 0) return;
  Level* level = GetLevelByName(levelCrc);
  if (level == nullptr) return;
  m_next = level;
  g_GameSettings.SetNextLevelCrc(level->nameCrc);
}
