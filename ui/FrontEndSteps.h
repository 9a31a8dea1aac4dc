#pragma once
// What the front end's movie commands and queries read of the campaign and the level
// table, which live above ui/ in the game flow. GameMain fills the table (the game
// flow's wiring); test programs fill what they need. An empty entry answers as a
// game without campaigns or levels does.

#include <cstdint>

namespace kestrel::ui {

// One level of the level table.
struct FrontEndLevel {
  uint32_t id = 0;             // the CRC of its name
  int32_t type = 0;            // the level table's type number
  const char* displayName = "";
  int32_t objectiveCount = -1;    // -1: not given
  const char* primaryObjective = "";
};

struct FrontEndSteps {
  // The level of the campaign grid's cell (0-based campaign and mission); the shell
  // level's id for an empty cell. Empty: the shell level.
  uint32_t (*campaignLevelId)(int campaign, int mission) = nullptr;
  // The campaign's and the cell's names; "" when absent. Empty: "".
  const char* (*campaignName)(int campaign) = nullptr;
  const char* (*missionName)(int campaign, int mission) = nullptr;
  // The level table: its number of levels and level `index`; false for an index with
  // no level. Empty: no levels.
  int32_t (*levelCount)() = nullptr;
  bool (*levelAt)(int32_t index, FrontEndLevel* level) = nullptr;
  // The level of that id; false when the table has none. Empty: none.
  bool (*levelById)(uint32_t id, FrontEndLevel* level) = nullptr;
};

extern constinit FrontEndSteps g_frontEndSteps;

}  // namespace kestrel::ui
