#pragma once
// The multiplayer map rotation: the levels of a match and the choice of the next one
// after each round. Main thread.
//
// The rotation files are not read (no MAPCYCLE reader is installed), so
// loading fills nothing, and an advance finds no next level: it finishes the rotation
// and returns 0, which sends the game back to the front end.

#include <cstdint>

namespace GameSettings {

class MapCycle {
 public:
  // Loads the rotation file of the flow and preset, then starts the rotation over
  // (current entry, levels played, finished and restart pending 0).
  void LoadCycleWithCurrentSettings();
  // The name CRC of the level to play next, or 0 (a pending replay or restart is
  // consumed; otherwise the rotation advances).
  uint32_t CallNextLevel();
  void ReplayCurrentLevel() { m_replayPending = true; }

  uint8_t GetCurrentEntry() const { return m_currentEntry; }
  bool IsFinished() const { return m_finished; }
  uint8_t GetLevelsPlayed() const { return m_levelsPlayed; }

 private:
  uint8_t m_currentEntry = 0;
  bool m_finished = false;
  uint8_t m_levelsPlayed = 0;
  bool m_restartPending = false;
  bool m_replayPending = false;
};

}  // namespace GameSettings

namespace Xml {

// The reader of MAPCYCLE documents; it fills the rotation m_pMapCycle points at.
class MapCycleHandler {
 public:
  // Never null.
  static MapCycleHandler* GetInstance();
  GameSettings::MapCycle* m_pMapCycle = nullptr;
};

}  // namespace Xml
