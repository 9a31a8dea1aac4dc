#pragma once
// The game's flow flags: whether frames run, whether the level is the shell, and the
// requests that end the frame loop (level finished, change requested), with the timer
// of a delayed end of level. Main thread only.

#include <cstdint>

class GameFlow {
 public:
  void SetLevelFinished(bool success);
  void SetLevelFinishedFromRestart(bool success);
  // Ends the level after `seconds` of play (0 or less: at once).
  void StartDelayedEndLevel(bool success, float seconds);
  // dt in ticks.
  void UpdateEndTimer(float dt);
  void ResetGameFlow() { endTimer = 0.0f; }
  // The current level is the front-end shell (the level start-up sets the byte from
  // the level's type).
  bool OnShellLevel() const { return shell != 0; }

  uint8_t inPlay = 0;
  uint8_t shell = 0;
  uint8_t levelFinished = 0;
  uint8_t changeRequested = 0;
  uint8_t objectives = 0;
  uint8_t restartFromCheckpoint = 0;
  uint8_t delayedEndSuccess = 0;
  float endTimer = 0.0f;  // seconds; 0 when idle

 private:
  void RecordCompletion();
  // The delayed end of level comes: the stored outcome, the level finished.
  void EndDelayedLevel();
};
