#pragma once
// An agent's timers for its tactics: up to six times in seconds that run from the
// moment the tactic that tracks them took the agent, plus a saved copy of them that
// the tactics list takes before it evaluates tactics and puts back after. Main thread
// only.

#include <cstdint>

namespace AI {

class TimerController {
 public:
  static constexpr int kMaxTimers = 6;
  // The id each tactic chooses for its timers.
  using TIMER_TACTIC_ID = int32_t;

  // The saved copy of the timers, their count and their tactic's id.
  struct Snapshot {
    float timers[kMaxTimers] = {};
    uint32_t count = 0;
    TIMER_TACTIC_ID id = 0;
  };

  virtual ~TimerController() = default;
  void Init() {}
  // A tactic tracks its timers at every evaluation: the same id keeps them running;
  // another id makes `count` (at most kMaxTimers) new timers from 0.
  void TrackTimers(TIMER_TACTIC_ID id, unsigned int count);
  // Each timer in use runs on by the frames (1/59.94 s each).
  void UpdateTimers(float frames);
  // Timer i in seconds; 0 for one not in use.
  float GetTimer(unsigned int i) const { return i < m_count ? m_timers[i] : 0.0f; }
  // Sets timer i (in use) to the seconds; a tactic may mark a timer as not running with
  // a negative value, from which it runs on as any other.
  void SetTimer(unsigned int i, float seconds) {
    if (i < m_count) m_timers[i] = seconds;
  }
  void ResetTimer(unsigned int i) {
    if (i < m_count) m_timers[i] = 0.0f;
  }
  unsigned int GetNumTimers() const { return m_count; }
  TIMER_TACTIC_ID GetTacticId() const { return m_id; }

  // The copy around tactic evaluation: Save takes it, Restore puts it back (nothing
  // without a saved copy).
  void SaveSnapshot();
  void RestoreSnapshot();
  bool HasSnapshot() const { return m_savedValid != 0; }

 private:
  float m_timers[kMaxTimers] = {};
  uint32_t m_count = 0;
  TIMER_TACTIC_ID m_id = 0;
  Snapshot m_saved;
  uint8_t m_savedValid = 0;
};

}  // namespace AI
