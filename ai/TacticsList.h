#pragma once
// An agent's tactics list: the tactics it weighs whenever its action queue runs dry,
// highest priority first (at most 16), and the CRC of the list's name, by which
// squads compare lists. The tactics are shared singletons the list does not own. Lists
// are made by the tactic manager (ai/TacticManager.h) from the level's
// "TacticsListType" records. Main thread only.

#include <cstdint>

#include "ai/TacticsListFields.h"

class ITactic;

class TacticsList {
 public:
  static constexpr int kMaxTactics = TacticsListField::kMaxTactics;

  uint32_t GetCrc() const { return m_crc; }
  void SetCrc(uint32_t crc) { m_crc = crc; }
  // Appends the tactic; false (nothing kept) when the list holds 16 already.
  bool AddTactic(ITactic* tactic);
  void ClearTactics();
  int32_t GetNumTactics() const { return m_count; }
  // Null outside 0 to the count.
  ITactic* GetTactic(int32_t index) const { return index >= 0 && index < m_count ? m_tactics[index] : nullptr; }

 private:
  ITactic* m_tactics[kMaxTactics] = {};
  int32_t m_count = 0;
  uint32_t m_crc = 0;
};
