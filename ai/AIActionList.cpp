#include "ai/AIActionList.h"

#include <utility>

bool AIActionList::AddAction(std::unique_ptr<AIAction> action) {
  if (action == nullptr || m_count >= kMaxActions) return false;
  m_actions[m_count++] = std::move(action);
  return true;
}

void AIActionList::RunAction(float dt, SoldierAI* agent) {
  if (m_count == 0) return;
  AIAction* top = m_actions[0].get();
  const bool keep = top->Run(dt, agent);
  // The run may have cleared the queue (an interrupt, the agent's end), freeing the
  // action.
  if (m_count == 0 || m_actions[0].get() != top) return;
  top->SetHasRun();
  if (!keep) RemoveTopAction();
}

void AIActionList::RemoveCompletedActions() {
  if (m_count > 0 && !m_actions[0]->IsBusy()) RemoveTopAction();
}

void AIActionList::RemoveTopAction() {
  if (m_count == 0) return;
  // The action leaves the queue before it is freed, so its destructor sees the rest.
  std::unique_ptr<AIAction> top = std::move(m_actions[0]);
  for (int i = 1; i < m_count; ++i) m_actions[i - 1] = std::move(m_actions[i]);
  --m_count;
  top.reset();
}

void AIActionList::ClearActionList() {
  while (m_count > 0) {
    --m_count;
    m_actions[m_count].reset();
  }
}
