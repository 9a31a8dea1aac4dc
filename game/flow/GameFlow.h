#pragma once
// The game's flow flags: whether frames run, whether the level is the shell, and the
// requests that end the frame loop (level finished, change requested), with the timer
// of a delayed end of level. Main thread only.
//
// GameFlowLinks: the calls the flow, level table and drop tables make into the
// settings object, the checkpoint manager, the HOME menu and the object factory.
// Start-up fills it; an empty entry is skipped (or gives the value noted).

#include <cstdint>

struct GameFlowLinks {
  // Core settings block: the current level's id and the previous and next level CRCs.
  void (*setCurrentLevelId)(uint32_t levelCrc) = nullptr;
  void (*setPreviousLevelCrc)(uint32_t levelCrc) = nullptr;
  void (*setNextLevelCrc)(uint32_t levelCrc) = nullptr;
  // The settings' difficulty. Empty: 1.
  int32_t (*difficulty)() = nullptr;
  // Whether the game is single player. Empty: true.
  bool (*isSinglePlayer)() = nullptr;
  // The core block's level-completed bit. Empty: clear, and setting it does nothing.
  bool (*levelCompleted)() = nullptr;
  void (*setLevelCompleted)(bool completed) = nullptr;
  // The single-player completion record: marks the current finished-level record
  // completed, stores the campaign and mission numbers (counted from 1) in the core
  // block and compiles the completed objectives.
  void (*recordLevelCompletion)(int32_t campaign, int32_t mission) = nullptr;
  // Clears the checkpoint manager's restart flag.
  void (*clearCheckpointRestart)() = nullptr;
  // The HOME menu mode (0 or 1).
  void (*setHomeMenuMode)(int32_t mode) = nullptr;
  // The object factory's pickup type of an object definition. Empty: -1.
  int32_t (*pickupTypeFromDef)(uint32_t definitionCrc) = nullptr;
};

extern constinit GameFlowLinks g_gameFlowLinks;

class GameFlow {
 public:
  // Ticks of 1/59.94 s to seconds.
  static constexpr float kSecondsPerTick = 0.0166834f;

  void SetLevelFinished(bool success);
  void SetLevelFinishedFromRestart(bool success);
  void StartDelayedEndLevel(bool success, float seconds);
  // dt in ticks.
  void UpdateEndTimer(float dt);
  void ResetGameFlow() { endTimer = 0.0f; }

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
};
