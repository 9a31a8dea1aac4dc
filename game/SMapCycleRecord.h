#pragma once
// The multiplayer map rotation as the core settings block keeps it, so that the
// rotation a match is playing survives level changes and console restarts alike
// (GameSettings::MapCycle runs it). A console record: fixed layout, words big-endian.
// The block may come back from a resume or save file: readers check every index
// against the entries before they use it.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"

struct SMapCycleRecord {
  static constexpr int kLevels = 9;
  static constexpr int kNameLength = 6;  // characters kept of a level name
  static constexpr uint8_t kNoPreset = 255;
  // An entry's variation "-1": the level plays the block's default variation.
  static constexpr uint8_t kNoVariation = 255;

  struct Level {
    char name[kNameLength + 2] = {};  // zero-padded
    kestrel::be_u32 nameCrc = {};     // 0: empty entry
    uint8_t variation = 0;            // the map variation played on this level
    uint8_t nextAfterAlliedWin = 0;   // entry index; 255 ends the rotation
    uint8_t nextAfterAxisWin = 0;
    uint8_t pad = 0;
    kestrel::be_i32 scoreLimit = -1;  // -1: none given
  };

  Level levels[kLevels];
  uint8_t currentEntry = 0;
  uint8_t finished = 0;
  uint8_t levelsPlayed = 0;
  uint8_t flow = 0;  // 0 tug of war, 1 medley, 2 single round
  uint8_t preset = kNoPreset;
  uint8_t levelCount = 0;
  uint8_t restartPending = 0;
  uint8_t replayPending = 0;
  uint8_t returnToFrontEnd = 0;  // the match was left for the front end

  // Empties every entry and starts over with no preset; the flow stays.
  void Clear() {
    for (Level& level : levels) level = Level{};
    levelCount = currentEntry = levelsPlayed = 0;
    finished = restartPending = 0;
    preset = kNoPreset;
  }
};
static_assert(sizeof(SMapCycleRecord::Level) == 20);
static_assert(offsetof(SMapCycleRecord::Level, scoreLimit) == 16);
static_assert(offsetof(SMapCycleRecord, currentEntry) == 180);
static_assert(sizeof(SMapCycleRecord) == 189);
static_assert(alignof(SMapCycleRecord) == 1);
