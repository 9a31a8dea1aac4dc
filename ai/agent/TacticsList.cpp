/*
 * Holds tactics in priority order and picks the first that accepts the agent, undoing timer
 * changes made by those that decline.
 */
#include "ai/agent/TacticsList.h"

#include "ai/agent/ITactic.h"
#include "ai/agent/TimerController.h"

bool TacticsList::AddTactic(ITactic* tactic) {
  if (m_count >= kMaxTactics) return false;
  m_tactics[m_count++] = tactic;
  return true;
}

void TacticsList::ClearTactics() {
  for (ITactic*& tactic : m_tactics) tactic = nullptr;
  m_count = 0;
}

ITactic* TacticsList::EvaluateTactic(ITactic* tactic, SoldierAI* agent, bool fullDetail, AI::TimerController* timers,
                                     int32_t id) {
  if (tactic == nullptr) return nullptr;
  // The condition groups as (agent present and full detail), so a null agent goes to the
  // low-resolution test, which must cope with null.
  const bool accepts = agent != nullptr && fullDetail ? tactic->Eval(agent) : tactic->EvalLowResolution(agent);
  if (accepts) return tactic;
  // A changed tactic id shows that the declining tactic switched the timers; with the id
  // unchanged, nothing is restored.
  if (timers != nullptr && timers->GetTacticId() != id) timers->RestoreSnapshot();
  return nullptr;
}

ITactic* TacticsList::EvaluateTactics(ITactic* current, SoldierAI* agent, bool fullDetail,
                                      AI::TimerController* timers) const {
  int32_t id = 0;
  if (timers != nullptr) {
    timers->SaveSnapshot();
    id = timers->GetTacticId();
  }
  if (current != nullptr && !current->IsInterruptible(agent)) {
    return EvaluateTactic(current, agent, fullDetail, timers, id);
  }
  for (int32_t i = 0; i < m_count; ++i) {
    if (ITactic* chosen = EvaluateTactic(m_tactics[i], agent, fullDetail, timers, id)) return chosen;
  }
  return nullptr;
}
