#pragma once
// One level of the level table: its identity (the case-insensitive CRC-32 of its
// name, "3_2" say), its kind, folders and the ids of its texts, as "data/game.xml"
// describes it. Text fields hold string-table ids; the getters look the texts up.
//
// The per-level data read from the level resource stream (the level data record, the
// common data record and the drop tables) is reached through the static functions at
// the end; they live in LevelData.cpp and DropTable.cpp.
//
// Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/StringTable.h"
#include "game/Services.h"

namespace Xml {
enum class LevelField : uint32_t;
struct LevelFieldValue;
}  // namespace Xml

struct LevelDataRecord;
struct CommonDataRecord;

class Level {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum LevelType : int32_t {
    kTypeNone = 0,
    kTypeOther1 = 1,
    kTypeSinglePlayer = 2,
    kTypeMultiplayer = 3,
    kTypeShell = 4,
    kTypeOther5 = 5,
  };

  static constexpr uint32_t kShellLevelCrc = kestrel::game::kShellLevelCrc;
  // The table texts made from game data go into.
  static constexpr uint32_t kTextTable = System::StringTable::kGameGlobalTable;

  struct MovieSettings {
    uint32_t introMovieId = 0;
    uint32_t outtroMovieId = 0;
    const char* GetIntroMovieName() const;
    const char* GetOuttroMovieName() const;
  };

  // Name CRC, the two numbers of "%d_%d", and the data folder "data\A\A_B" (its id
  // is the text's case-sensitive CRC; the text goes into kTextTable).
  void SetName(const char* name);

  // One field from a child element of the level's LEVEL element.
  void SetXmlField(Xml::LevelField field, const Xml::LevelFieldValue& value);

  const char* GetDisplayName() const;
  const char* GetDataPath() const;
  const char* GetMPAsyncFile() const;
  const char* GetMPAudioPath() const;
  const char* GetCampaignName() const;
  const char* GetMissionName() const;
  const char* GetPrimaryObjective() const;
  const MovieSettings& GetMovieSettings() const { return movieSettings; }

  // The level data record and the common data record of the level being played
  // (LevelData.cpp); the level data record is null outside InitClass .. Reset.
  static LevelDataRecord* GetLevelData();
  static CommonDataRecord* GetCommonData();
  // Creates the level data record and registers the stream handlers of the level
  // data and the drop tables. Reset destroys them and does the same again.
  static bool InitClass();
  static bool Reset();

  // Drop tables (DropTable.cpp). tableName is the CRC id of a side's name.
  static int32_t GetWeightedDropObject(uint32_t tableName);
  static int32_t GetRandomAmmo(uint32_t tableName, int32_t typeA, int32_t typeB);
  static uint32_t GetAmmoCRC(uint32_t tableName, int32_t index);

  int32_t type = kTypeNone;
  int32_t mapSize = 0;           // multiplayer map size class: 1 small .. 3 large
  uint32_t objectiveFlags = 0;   // bit mask of OBJECTIVE0..12 and 14
  uint32_t nameCrc = 0;          // 0: a free entry of the table
  uint32_t dataFolderId = 0;
  uint32_t nextLevel = kShellLevelCrc;
  uint32_t previousLevel = kShellLevelCrc;
  uint32_t displayNameId = 0;
  uint32_t mpAsyncFileId = 0;
  uint32_t mpAudioPathId = 0;
  float floatPairs[4][2] = {};
  int32_t nameNumbers[2] = {};   // campaign folder and level number of "%d_%d"
  uint32_t campaignNameId = 0;
  uint32_t missionNameId = 0;
  int32_t campaignIndex = -1;    // 0 to 4 in the file's order; -1: none
  int32_t missionIndex = -1;
  int32_t squadCount = 128;      // element 0x584C9B57
  int32_t objectiveCount = -1;
  uint32_t primaryObjectiveId = 0;
  uint32_t furtherTextIds[2] = {};
  MovieSettings movieSettings;
};
