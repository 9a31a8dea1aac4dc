#pragma once
// What the weighing of a tactics list needs of an agent's tactic timers: the id of the
// tactic whose timers run, and a saved copy (timers, their count and that id) taken
// before the list is weighed and put back when a declining tactic switched the timers
// to its own. The agent's timer controller provides it. Main thread only.

#include <cstdint>

class ITacticTimers {
 public:
  virtual ~ITacticTimers() = default;
  // The id the tactic that last tracked the timers gave.
  virtual int32_t GetTacticId() const = 0;
  // Copies the timers, their count and the id into the saved copy.
  virtual void SaveSnapshot() = 0;
  // Puts the saved timers, count and id back.
  virtual void RestoreSnapshot() = 0;
};
