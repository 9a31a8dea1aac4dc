#pragma once
// The multiplayer map rotation: the levels of a match and the choice of the next one
// after each round. Main thread.
//
// The rotation is filled from one of the map-cycle files, chosen by its flow and
// preset, through the MAPCYCLE reader, or level by level. After each round the flow
// picks the next level: a tug of war follows the winner's branch (at most seven
// levels), a medley plays its entries in turn, a single round ends after its level.
// A finished rotation gives 0, which sends the game back to the front end. The
// rotation's state is a record: while the game runs, the core settings block's, so a
// restarted game goes on with the match it was playing.

#include <cstdint>

#include "game/SCoreGameSettings.h"
#include "game/SMapCycleRecord.h"

namespace GameSettings {

class MapCycle {
 public:
  static constexpr int kMaxLevels = SMapCycleRecord::kLevels;
  static constexpr int kNameLength = SMapCycleRecord::kNameLength;
  static constexpr uint8_t kEndOfCycle = 255;
  static constexpr uint8_t kNoPreset = SCoreGameSettings::kNoMapCycleFile;
  // A tug of war stops after its seventh level.
  static constexpr int MAX_NUM_LEVELS_PLAYED_IN_CYCLE = 7;
  enum Flow : uint8_t { kTugOfWar = 0, kMedley = 1, kSingleRound = 2 };

  using Entry = SMapCycleRecord::Level;

  // A rotation of its own, empty.
  MapCycle() { Clear(); }
  // A copy holds the same rotation in a record of its own; assigning copies the
  // rotation into the record this one runs.
  MapCycle(const MapCycle& other) : m_own(*other.m_state) {}
  MapCycle& operator=(const MapCycle& other);

  // Runs the rotation the record holds (the core settings block's) from now on, as it
  // stands: what a restart left goes on. Names are cut to their length and an entry
  // index past the entries finishes the rotation, as the record may come from a file.
  void UseRecord(SMapCycleRecord* record);

  // Empties every entry and starts over with no preset; the flow stays.
  void Clear() { m_state->Clear(); }
  // A tug-of-war level at its own index; false (nothing filled) for an index past
  // the last entry.
  bool AddTOWLevel(uint8_t index, const char* name, uint8_t variation, uint8_t nextAfterAxisWin,
                   uint8_t nextAfterAlliedWin);
  // The next free entry; the first makes a single round, more a medley. False when
  // every entry is taken.
  bool AddLevel(const char* name, uint8_t variation, int32_t scoreLimit);
  // Loads the rotation file of the flow and preset in place of the rotation's
  // entries, then starts the rotation over (current entry, levels played, finished
  // and restart pending 0). A file that is missing, damaged or holds no level is
  // refused with a message naming it, as is one whose numbers or names do not hold
  // (a number that is missing or not one, an id past the entries or repeated, a next
  // id naming no entry, a variation past 15, a level the level table lacks): the rotation keeps the entries it held before
  // (the default rotation the front end or the options built). A preset with no file
  // of the flow is refused the same way; a rotation without a preset (the front end's
  // own) loads nothing and keeps its entries. False when refused.
  bool LoadCycleWithCurrentSettings();
  // The name CRC of the level to play next, or 0 (a pending replay or restart is
  // consumed; otherwise the rotation advances by its flow, a tug of war by the
  // winning team the last round recorded in the core settings block).
  uint32_t CallNextLevel();
  // The same with the last round's winner given (0 none, 1 Allies, 2 Axis).
  uint32_t CallNextLevelAfterWinner(int winningTeam);
  void ReplayCurrentLevel() { m_state->replayPending = 1; }
  // The front end starts the rotation over from its first level.
  void RestartInGame();

  uint8_t GetCurrentEntry() const { return m_state->currentEntry; }
  const Entry& GetEntry(int index) const { return m_state->levels[index]; }
  bool IsFinished() const { return m_state->finished != 0; }
  uint8_t GetLevelsPlayed() const { return m_state->levelsPlayed; }
  uint8_t GetLevelCount() const { return m_state->levelCount; }
  Flow GetFlow() const { return static_cast<Flow>(m_state->flow); }
  void SetFlow(Flow flow) { m_state->flow = flow; }
  // The options' flow value (0 tug of war, 1 medley, 2 single round); another value
  // is reported and plays a tug of war.
  static Flow FlowFromSetting(uint8_t value);
  void SetPreset(uint8_t preset) { m_state->preset = preset; }
  uint8_t GetPreset() const { return m_state->preset; }
  // The match was left for the front end: the next level start goes there.
  bool ReturnsToFrontEnd() const { return m_state->returnToFrontEnd != 0; }
  void SetReturnToFrontEnd(bool value) { m_state->returnToFrontEnd = value ? 1 : 0; }

  // The rotation file of a flow and preset; null when the pair has none.
  static const char* CycleFile(Flow flow, uint8_t preset);
  // The flow a preset's rotation file is played in; false for a preset with no file.
  static bool FlowOfPreset(uint8_t preset, Flow* flow);

 private:
  // Whether the entries loaded for the flow hold together: entry 0 filled, every
  // level in the level table, and every tug-of-war next id the end or a filled
  // entry; each fault is said naming the file.
  bool EntriesHoldTogether(const char* file, Flow flow) const;
  void ProcessTOWFlow(int winningTeam);
  void ProcessMedleyFlow();
  void ProcessSingleRoundFlow();

  SMapCycleRecord m_own;
  SMapCycleRecord* m_state = &m_own;
};

}  // namespace GameSettings

namespace Xml {

// The reader of MAPCYCLE documents; it fills the rotation m_pMapCycle points at,
// reading every level element of a document as the rotation's flow was when the
// document's root element opened (adding the first level makes a single round of a
// rotation, which must not change how the rest of a medley file is read).
class MapCycleHandler {
 public:
  // Never null. Loading a rotation installs the reader.
  static MapCycleHandler* GetInstance();
  // Puts the reader in the program's MAPCYCLE slot.
  static void Install();
  GameSettings::MapCycle* m_pMapCycle = nullptr;
  GameSettings::MapCycle::Flow m_documentFlow = GameSettings::MapCycle::kTugOfWar;
  // Set when a level element does not hold together (its fault is said with its
  // line): the document is refused whole.
  bool m_damaged = false;
  // The tug-of-war entries the document has filled, one bit an id.
  uint32_t m_idsSeen = 0;
};

}  // namespace Xml
