/*
 * Keeps one tactic's timers running and can roll them back: what TrackTimers, UpdateTimers or the
 * setters change after SaveSnapshot is undone by RestoreSnapshot.
 */
#include "ai/agent/TimerController.h"

#include "core/GameTicks.h"

namespace AI {

void TimerController::TrackTimers(TIMER_TACTIC_ID id, unsigned int count) {
  if (id == m_id) return;
  m_id = id;
  m_count = count < static_cast<unsigned int>(kMaxTimers) ? count : static_cast<unsigned int>(kMaxTimers);
  for (uint32_t i = 0; i < m_count; ++i) m_timers[i] = 0.0f;
}

void TimerController::UpdateTimers(float frames) {
  const float seconds = frames * kAgentSecondsPerTick;
  for (uint32_t i = 0; i < m_count; ++i) m_timers[i] += seconds;
}

void TimerController::SaveSnapshot() {
  for (int i = 0; i < kMaxTimers; ++i) m_saved.timers[i] = m_timers[i];
  m_saved.count = m_count;
  m_saved.id = m_id;
  m_savedValid = 1;
}

void TimerController::RestoreSnapshot() {
  if (m_savedValid == 0) return;
  // The copy stays valid, so a second restore gives the same timers again. All six slots come
  // back, in use or not.
  for (int i = 0; i < kMaxTimers; ++i) m_timers[i] = m_saved.timers[i];
  m_count = m_saved.count;
  m_id = m_saved.id;
}

}  // namespace AI
