#pragma once
// An agent's tactics list: the tactics it weighs whenever its action queue runs dry,
// highest priority first (at most 16), and the CRC of the list's name, by which
// squads compare lists. Weighing a tactic uses its full test for an agent at full AI
// detail and its low-resolution test otherwise. The tactics are shared singletons the list does not own. Lists
// are made by the tactic manager (ai/agent/TacticManager.h) from the level's
// "TacticsListType" records. Main thread only.

#include <cstdint>

#include "ai/agent/TacticsListFields.h"

class ITactic;
namespace AI {
class TimerController;
}
class SoldierAI;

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

  // The tactic the agent takes next, or null: a current tactic that may not be
  // interrupted is weighed alone (kept when it accepts, else none); otherwise the first
  // tactic of the list that accepts, the later ones not weighed. The agent's timers
  // are saved first; a tactic that switches them to its own and then declines has them
  // put back, so it never disturbs the timers of the tactic before. Without timers
  // (null) nothing is saved. fullDetail: the agent is at AI level of detail 0 (an
  // absent agent never is).
  ITactic* EvaluateTactics(ITactic* current, SoldierAI* agent, bool fullDetail, AI::TimerController* timers) const;

 private:
  // One tactic's answer; a declining one that switched the timers has them put back.
  static ITactic* EvaluateTactic(ITactic* tactic, SoldierAI* agent, bool fullDetail, AI::TimerController* timers,
                                 int32_t id);

  ITactic* m_tactics[kMaxTactics] = {};
  int32_t m_count = 0;
  uint32_t m_crc = 0;
};
