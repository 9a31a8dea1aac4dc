#pragma once
// The entries one alias resolves to, before the schedule copies them: up to 20, in
// blocks held inside the pool (no allocation). Main thread.

#include <cstddef>

#include "audio/SoundEntry.h"

namespace Vantor {

inline constexpr int kMostPooledEntries = 20;

class SoundEntryPool {
 public:
  SoundEntryPool() = default;
  ~SoundEntryPool() { Clear(); }
  SoundEntryPool(const SoundEntryPool&) = delete;
  SoundEntryPool& operator=(const SoundEntryPool&) = delete;

  // Clones the entry into a free block; false when all 20 are taken.
  bool AddEntry(const SoundEntry& entry);
  // Destroys every entry (freeing their emitter copies); entries the schedule did not
  // take give back the voices they counted.
  void Clear();
  int GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  SoundEntry* GetEntry(int index) const { return index >= 0 && index < m_count ? m_entries[index] : nullptr; }

 private:
  struct alignas(std::max_align_t) Block {
    unsigned char bytes[kSoundEntryBlockBytes];
  };
  Block m_blocks[kMostPooledEntries];
  SoundEntry* m_entries[kMostPooledEntries] = {};
  int m_count = 0;
};

}  // namespace Vantor
