/*
 * Steps an agent's queued actions in order, each with the chain linked to it. The queue is packed
 * from slot 0, with the running action there and m_count marking the end. An action's Run may
 * empty the queue and free itself, so RunAction and PruneChain compare slot 0 with the pointer
 * they hold before touching it again.
 */
#include "ai/agent/AIActionList.h"

#include <utility>

#include "platform/os/OSReport.h"

void AIAction::AppendLinkedAction(std::unique_ptr<AIAction> action) {
  AIAction* last = this;
  while (last->m_linked != nullptr) last = last->m_linked.get();
  last->m_linked = std::move(action);
}

bool AIActionList::AddAction(std::unique_ptr<AIAction> action) {
  if (action == nullptr) return false;
  if (m_count >= kMaxActions) {
    const uint32_t type = action->GetType();
    OSReport("AI: the action queue is full (%d actions); action %c%c%c%c refused\n", kMaxActions,
             static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
             static_cast<char>(type));
    return false;
  }
  m_actions[m_count++] = std::move(action);
  return true;
}

bool AIActionList::AddLinkedAction(std::unique_ptr<AIAction> action) {
  if (action == nullptr || m_count == 0) return false;
  m_actions[m_count - 1]->AppendLinkedAction(std::move(action));
  return true;
}

bool AIActionList::PruneChain(AIAction* top, float dt, SoldierAI* agent, bool run) {
  bool keep = true;
  // link points at the pointer that owns the current action, so the first and later ones are
  // removed alike: in A, B, C, when B finishes, A takes over C and link stays put to visit C next.
  std::unique_ptr<AIAction>* link = &top->m_linked;
  while (*link != nullptr) {
    AIAction* linked = link->get();
    const bool done = run ? !linked->Run(dt, agent) : !linked->IsBusy();
    // The step may have cleared the queue (an interrupt, the agent's end), freeing
    // the chain.
    if (m_count == 0 || m_actions[0].get() != top) return true;
    if (run) linked->SetHasRun();
    if (!done) {
      link = &linked->m_linked;
      continue;
    }
    // The rest of the chain still gets its turn before the caller removes the parent.
    if (linked->m_completesParent) keep = false;
    // The finished action leaves the chain; those after it close up.
    std::unique_ptr<AIAction> gone = std::move(*link);
    *link = std::move(gone->m_linked);
  }
  return keep;
}

void AIActionList::RunAction(float dt, SoldierAI* agent) {
  if (m_count == 0) return;
  AIAction* top = m_actions[0].get();
  bool keep = top->Run(dt, agent);
  if (m_count == 0 || m_actions[0].get() != top) return;
  top->SetHasRun();
  const bool chainKeeps = PruneChain(top, dt, agent, true);
  if (m_count == 0 || m_actions[0].get() != top) return;
  if (!chainKeeps) keep = false;
  if (!keep) RemoveTopAction();
}

void AIActionList::RemoveCompletedActions() {
  if (m_count == 0) return;
  AIAction* top = m_actions[0].get();
  bool busy = top->IsBusy();
  if (!PruneChain(top, 0.0f, nullptr, false)) busy = false;
  if (!busy) RemoveTopAction();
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
    // The count drops before the action is freed, so its destructor sees a queue without it, and a
    // RunAction still under way finds the queue empty and stops.
    --m_count;
    m_actions[m_count].reset();
  }
}

void AIActionList::RemoveRemainingActions() {
  while (m_count > 1) {
    --m_count;
    m_actions[m_count].reset();
  }
}
