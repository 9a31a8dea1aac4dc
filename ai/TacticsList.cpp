/*
 * Appends tactics in call order until the list is full, and empties it for reuse.
 */
#include "ai/TacticsList.h"

bool TacticsList::AddTactic(ITactic* tactic) {
  if (m_count >= kMaxTactics) return false;
  m_tactics[m_count++] = tactic;
  return true;
}

void TacticsList::ClearTactics() {
  for (ITactic*& tactic : m_tactics) tactic = nullptr;
  m_count = 0;
}
