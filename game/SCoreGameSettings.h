#pragma once
// The core settings block: the game's persistent data, kept by the console loader in
// the memory a console restart leaves alone (SPersistentBlock::coreSettings, 40,916
// bytes) and written with the player's save data. A console record: fixed layout,
// words big-endian; the profile directly after the language word puts the
// difficulty word at 2,556. Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "game/GameplayStatManager.h"
#include "game/SkinIds.h"
#include "game/SCheckpointRegion.h"
#include "game/SMapCycleRecord.h"
#include "game/SPlayerProfile.h"

// A multiplayer player (16 bytes). A total reset gives player i profile index i,
// team 0, class 0, the default character and i in the three index bytes.
struct SMPPlayerSlot {
  static constexpr uint32_t kDefaultSkin = SkinId::kDefault;
  uint8_t profileIndex = 0;  // mini-profile 0 to 7, 8 for none
  int8_t team = 0;           // 0 Allies, 1 Axis
  uint8_t pad[2] = {};
  kestrel::be_i32 playerClass = {};
  kestrel::be_u32 skin = {};  // character id
  uint8_t controllerId = 0;   // device channel, 255 for none
  uint8_t screenId = 0;       // split-screen view
  uint8_t indexByte = 0;
  uint8_t pad2 = 0;
};
static_assert(offsetof(SMPPlayerSlot, skin) == 8);
static_assert(sizeof(SMPPlayerSlot) == 16);

// Per-player multiplayer counters (16 bytes).
struct SMPPlayerStats {
  kestrel::be_i32 kills = {};  // enemy kills
  kestrel::be_i32 deaths = {};
  kestrel::be_i32 frags = {};
  kestrel::be_i32 points = {};
};
static_assert(sizeof(SMPPlayerStats) == 16);

// One completed objective for the end-of-level screen (68 bytes).
struct SCompletedObjective {
  static constexpr int kTextLength = 63;
  uint8_t type = 0;
  uint8_t status = 0;
  uint8_t subObjectivesDone = 0;
  uint8_t subObjectivesTotal = 0;
  char text[kTextLength + 1] = {};
};
static_assert(sizeof(SCompletedObjective) == 68);

struct SCoreGameSettings {
  static constexpr int kLocalPlayers = 4;
  static constexpr int kCompletedObjectives = 15;
  static constexpr uint8_t kNoLockedPort = 15;
  // mpMapCycleFileType: no map rotation file (a rotation the front end builds itself).
  static constexpr uint8_t kNoMapCycleFile = SMapCycleRecord::kNoPreset;

  // mpGameFlags
  static constexpr uint8_t kVerticalSplit = 0x01;
  static constexpr uint8_t kObjectiveTypeFromFlag = 0x02;
  static constexpr uint8_t kTeamGame = 0x04;
  static constexpr uint8_t kMultiplayer = 0x08;
  static constexpr uint8_t kFriendlyFireShift = 6;  // 2 bits
  // mpSessionFlags
  static constexpr uint8_t kPortsLocked = 0x40;
  static constexpr uint8_t kMapCycleInUse = 0x80;
  // mpRoundFlags: the winning team of the last round (0 none, 1 Allies, 2 Axis).
  static constexpr uint8_t kWinningTeamShift = 2;
  static constexpr uint8_t kWinningTeamMask = 0x0C;
  // Bits of the checkpoint region's save-point byte (save-point id in bits 2-7).
  static constexpr uint8_t kLevelCompleted = 0x02;

  kestrel::be_i32 language = {};  // ELanguages; -1: not chosen yet
  SPlayerProfile profile;
  kestrel::be_i32 difficulty = {};  // -1: not set
  GameplayStatManager levelStats[kLocalPlayers];
  SFinishedLevelData currentLevel;
  kestrel::be_u32 levelId = {};
  uint8_t pad0[2] = {};
  SCheckpointRegion checkpoint;
  // Multiplayer match settings.
  SMPPlayerSlot mpPlayers[kLocalPlayers];
  uint8_t mpPlayerCount = 0;
  uint8_t mpMaxTime = 0;  // minutes, at most 99
  uint8_t mpFragLimit = 0;
  uint8_t mpGameFlags = 0;
  uint8_t mpSessionFlags = 0;
  uint8_t mpRoundFlags = 0;  // bits 2-3 winning team, 4-7 map variation
  uint8_t mpMultitap = 0;
  uint8_t mpObjective = 0;
  uint8_t mpMapCycleFileType = 0;
  uint8_t mpMapCycleIndex = 0;     // the rotation entry the current level plays
  uint8_t lockedPort = 0;          // single-player port; kNoLockedPort: none
  uint8_t startConfiguration = 0;  // high four bits from "TOWStartConf"
  SMapCycleRecord mpMapCycle;
  uint8_t pad2[11] = {};
  kestrel::be_u32 resetWord = {};  // 2 after a total reset
  // Multiplayer score.
  kestrel::be_i32 mpTeamRoundPoints[2] = {};
  kestrel::be_i32 mpTeamMatchPoints[2] = {};  // team score
  SMPPlayerStats mpRoundStats[kLocalPlayers];
  SMPPlayerStats mpMatchStats[kLocalPlayers];
  uint8_t mpRoundTied = 0;
  uint8_t pad1[3] = {};
  SCompletedObjective completedObjectives[kCompletedObjectives];
  uint8_t reserved[12] = {};

  // A fresh block (cold boot).
  void TotalReset();
  // Clears both team points and the first set of per-player counters.
  void ResetStats();
  // Clears the match score: the per-team and per-player results of the round and the
  // team totals of the match.
  void ClearMatchScores();
  // The winning team of the last round in mpRoundFlags (0 none, 1 Allies, 2 Axis).
  int GetWinningTeam() const { return (mpRoundFlags & kWinningTeamMask) >> kWinningTeamShift; }
  void SetWinningTeam(int team) {
    mpRoundFlags = static_cast<uint8_t>((mpRoundFlags & ~kWinningTeamMask) |
                                        ((static_cast<unsigned>(team) << kWinningTeamShift) & kWinningTeamMask));
  }
};
static_assert(offsetof(SCoreGameSettings, profile) == 4);
static_assert(offsetof(SCoreGameSettings, difficulty) == 2556);
static_assert(offsetof(SCoreGameSettings, levelStats) == 2560);
static_assert(offsetof(SCoreGameSettings, checkpoint) == 3786);
static_assert(offsetof(SCoreGameSettings, mpPlayers) == 39456);
static_assert(offsetof(SCoreGameSettings, mpMapCycle) == 39532);
static_assert(offsetof(SCoreGameSettings, resetWord) == 39732);
static_assert(offsetof(SCoreGameSettings, completedObjectives) == 39884);
static_assert(sizeof(SCoreGameSettings) == 40916);
static_assert(alignof(SCoreGameSettings) == 1);
