#include "audio/SoundEntryPool.h"

#include "audio/SoundMan.h"

namespace Vantor {

bool SoundEntryPool::AddEntry(const SoundEntry& entry) {
  if (m_count >= kMostPooledEntries) return false;
  m_entries[m_count] = entry.Clone(m_blocks[m_count].bytes);
  ++m_count;
  return true;
}

void SoundEntryPool::Clear() {
  for (int i = 0; i < m_count; ++i) {
    // An entry never handed to the schedule gives back the voice it counted.
    if (m_entries[i]->GetVoiceLimitRow() >= 0) SoundMan::Instance()->DecrementVoiceLimit(m_entries[i]->GetVoiceLimitRow());
    m_entries[i]->~SoundEntry();
  }
  m_count = 0;
}

}  // namespace Vantor
