#pragma once
// The prompts a player is offered (objects/CSAEntry.h): a player keeps a CSAList of at
// most 16, and every frame the list picks the entry that wins for the player's position
// and view direction. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "objects/CSAEntry.h"

class CSAList {
 public:
  static constexpr int kMaxEntries = 16;

  // A new entry, or one replacing the entry of the same id; false for id 0 or a full
  // list.
  bool AddEntry(const CSAEntry& entry);
  bool RemoveEntry(int32_t id);
  void ClearAll();
  CSAEntry* FindEntry(int32_t id);
  // The winner for a player at position looking along view (unit): the lowest
  // priority of at most 10 among the entries that pass their facing (d >= 0.5) and
  // cone tests, ties going to the entry nearer the centre of view; null for none.
  CSAEntry* FindHighestPriorityEntry(const CVector3& position, const CVector3& view);
  void DirtyAllEntries(int32_t type);
  void RemoveDirtyEntries(int32_t type);
  int GetCount() const { return m_count; }
  const CSAEntry& GetEntry(int index) const { return m_entries[index]; }

 private:
  int m_count = 0;
  CSAEntry m_entries[kMaxEntries];
};
