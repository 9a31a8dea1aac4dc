#pragma once
// The level table: every level "data/game.xml" names, set up once at start-up for the
// number of levels the file announces and never shrunk, with the previous, current
// and next level. Levels are known by the case-insensitive CRC-32 of their names.
// Main thread only.

#include <cstdint>

#include "game/flow/Level.h"

class LevelInfo {
 public:
  LevelInfo() = default;
  ~LevelInfo() = default;  // the arena goes with the process; Release frees earlier
  LevelInfo(const LevelInfo&) = delete;
  LevelInfo& operator=(const LevelInfo&) = delete;

  // Allocates room for count levels; false when there is no memory (or the table is
  // set up already).
  bool Init(uint32_t count);
  bool IsInitialised() const { return m_levels != nullptr; }
  // Frees the table and the name list (the table can be set up again).
  void Release();

  // The level of that name if the table has it; else the first free entry, named.
  // Null when no entry is free or the name cannot be stored.
  Level* AddLevel(const char* name, Level::LevelType type);
  Level* GetLevelByName(uint32_t levelCrc) const;
  Level* GetLevelByIndex(uint32_t index) const;
  const char* GetLevelNameByIndex(uint32_t index) const;
  // The first free entry, or null.
  Level* GetEmptyLevel() const;

  // Makes the level current (crc 0: the first level); the old current level becomes
  // the previous one and the level's NEXTLEVEL the next one. Null, and no change, for
  // a level not in the table.
  Level* SelectLevel(uint32_t levelCrc);
  // A level of that CRC becomes the next level; 0 or an unknown CRC change nothing.
  void SelectNextLevel(uint32_t levelCrc);

  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetCount() const { return m_count; }
  Level* GetPreviousLevel() const { return m_previous; }
  Level* GetCurrentLevel() const { return m_current; }
  Level* GetNextLevel() const { return m_next; }

 private:
  // One name of the list; the name's characters and terminator follow the node.
  struct NameNode {
    NameNode* next;
    const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
  };

  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
  Level* m_levels = nullptr;
  Level* m_previous = nullptr;
  Level* m_current = nullptr;
  Level* m_next = nullptr;
  NameNode* m_namesHead = nullptr;
  NameNode* m_namesTail = nullptr;
};
