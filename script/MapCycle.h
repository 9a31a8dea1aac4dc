#pragma once
// The multiplayer map rotation: the levels of a match and the choice of the next one
// after each round. Main thread.
//
// The rotation is filled from one of the map-cycle files, chosen by its flow and
// preset, through the MAPCYCLE reader. An advance finds no next level: it finishes
// the rotation and returns 0, which sends the game back to the front end.

#include <cstdint>

namespace GameSettings {

class MapCycle {
 public:
  static constexpr int kMaxLevels = 9;
  static constexpr int kNameLength = 6;
  static constexpr uint8_t kEndOfCycle = 255;
  static constexpr uint8_t kNoPreset = 255;
  enum Flow : uint8_t { kTugOfWar = 0, kMedley = 1, kSingleRound = 2 };

  struct Entry {
    char name[kNameLength + 2] = {};  // zero-padded
    uint32_t nameCrc = 0;             // 0: empty entry
    uint8_t variation = 0;            // the map variation played on this level
    uint8_t nextAfterAlliedWin = 0;   // entry index; kEndOfCycle ends the rotation
    uint8_t nextAfterAxisWin = 0;
    int32_t scoreLimit = -1;          // -1: none given
  };

  MapCycle() { Clear(); }

  // Empties every entry and starts over with no preset; the flow stays.
  void Clear();
  // A tug-of-war level at its own index; false (nothing filled) for an index past
  // the last entry.
  bool AddTOWLevel(uint8_t index, const char* name, uint8_t variation, uint8_t nextAfterAxisWin,
                   uint8_t nextAfterAlliedWin);
  // The next free entry; the first makes a single round, more a medley. False when
  // every entry is taken.
  bool AddLevel(const char* name, uint8_t variation, int32_t scoreLimit);
  // Loads the rotation file of the flow and preset (its levels are added to the
  // entries the rotation holds; a missing or broken file adds what it could read),
  // then starts the rotation over
  // (current entry, levels played, finished and restart pending 0).
  void LoadCycleWithCurrentSettings();
  // The name CRC of the level to play next, or 0 (a pending replay or restart is
  // consumed; otherwise the rotation advances).
  uint32_t CallNextLevel();
  void ReplayCurrentLevel() { m_replayPending = true; }

  uint8_t GetCurrentEntry() const { return m_currentEntry; }
  const Entry& GetEntry(int index) const { return m_levels[index]; }
  bool IsFinished() const { return m_finished; }
  uint8_t GetLevelsPlayed() const { return m_levelsPlayed; }
  uint8_t GetLevelCount() const { return m_levelCount; }
  Flow GetFlow() const { return m_flow; }
  void SetFlow(Flow flow) { m_flow = flow; }
  void SetPreset(uint8_t preset) { m_preset = preset; }
  // The match was left for the front end: the next level start goes there.
  bool ReturnsToFrontEnd() const { return m_returnToFrontEnd; }
  void SetReturnToFrontEnd(bool value) { m_returnToFrontEnd = value; }

  // The rotation file of a flow and preset; null when the pair has none.
  static const char* CycleFile(Flow flow, uint8_t preset);

 private:
  Entry m_levels[kMaxLevels];
  uint8_t m_currentEntry = 0;
  bool m_finished = false;
  uint8_t m_levelsPlayed = 0;
  Flow m_flow = kTugOfWar;
  uint8_t m_preset = kNoPreset;
  uint8_t m_levelCount = 0;
  bool m_restartPending = false;
  bool m_replayPending = false;
  bool m_returnToFrontEnd = false;
};

}  // namespace GameSettings

namespace Xml {

// The reader of MAPCYCLE documents; it fills the rotation m_pMapCycle points at,
// reading each level element as the rotation's flow asks.
class MapCycleHandler {
 public:
  // Never null. Loading a rotation installs the reader.
  static MapCycleHandler* GetInstance();
  // Puts the reader in the program's MAPCYCLE slot.
  static void Install();
  GameSettings::MapCycle* m_pMapCycle = nullptr;
};

}  // namespace Xml
