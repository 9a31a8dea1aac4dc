#pragma once
// The multiplayer menus' side of the game: the commands and queries the multiplayer
// movies send through the movie manager's command channel. They assemble the local
// players (controllers, screens, mini-profiles, teams, skins), choose the kind of
// match (tug of war or one level with its objective, team play, friendly fire, time
// and score limits), turn the choice into the settings' map rotation and start it,
// and after each round give the statistics, the winner and the way on. The match
// set-up lives in the core settings block and the rotation; the handler keeps a few
// choices of its own, which outlive its shutdown at the end of the shell level so
// that the match and the menus after it see them. Started by the UI manager on the
// shell level and on multiplayer levels. Main thread, inside the movie player's update.

#include <cstdint>

#include "ui/MultiPlayerUINames.h"

class URLDecoder;
class URLEncoder;
struct SPlayerProfile;

class CMPUIHandler {
 public:
  // ---- the multiplayer menus' data file (ui/MultiPlayerUIHandler.h) ----
  static constexpr int kNameBytes = mpuixml::kNameLength + 1;
  static constexpr int kTextBytes = mpuixml::kTextLength + 1;
  static constexpr int kShortTextBytes = mpuixml::kShortTextLength + 1;
  static constexpr int kCustomLevels = mpuixml::kLevelsPerType;
  static constexpr int kLevelNameBytes = mpuixml::kLevelNameLength + 1;

  struct UITowCycle {
    char name[kNameBytes];
    char text[kTextBytes];
    char shortText[kShortTextBytes];
  };
  // One type serves both objective families.
  using UIObjectivesCycle = UITowCycle;
  struct UICustomObjectiveType {
    char name[kNameBytes];
    char text[kTextBytes];
    uint32_t objective;  // the map variation the type plays
    char levels[kCustomLevels][kLevelNameBytes];
  };
  // A custom-level choice; an empty slot holds 255, 255, -1.
  struct UICustomLevel {
    int32_t map;
    int32_t objective;
    int32_t value;
  };
  static constexpr int kCustomLevelSlots = 5;

  static UITowCycle* GetTOWCyclesData() { return m_pTowCycles; }
  static UIObjectivesCycle* GetAxisAlliesCyclesData() { return m_pAxisAlliesCycles; }
  static UIObjectivesCycle* GetLightEncountersCyclesData() { return m_pLightEncountersCycles; }
  static UICustomObjectiveType* GetCustomAxisAlliesData() { return m_pCustomAxisAllies; }
  static UICustomObjectiveType* GetCustomLightEncountersData() { return m_pCustomLightEncounters; }
  static uint32_t GetTOWCyclesCount() { return m_nbTowCycles; }
  static uint32_t GetAxisAlliesCyclesCount() { return m_nbAxisAlliesCycles; }
  static uint32_t GetLightEncountersCyclesCount() { return m_nbLightEncountersCycles; }
  static uint32_t GetCustomAxisAlliesCount() { return m_nbCustomAxisAllies; }
  static uint32_t GetCustomLightEncountersCount() { return m_nbCustomLightEncounters; }
  // Take the table (a VOP_alloc block) and its count; nothing for a null table or a
  // count of 0. A table already held is freed first.
  static void SetTOWCyclesData(UITowCycle* table, uint32_t count);
  static void SetAxisAlliesCyclesData(UIObjectivesCycle* table, uint32_t count);
  static void SetLightEncountersCyclesData(UIObjectivesCycle* table, uint32_t count);
  static void SetCustomAxisAlliesData(UICustomObjectiveType* table, uint32_t count);
  static void SetCustomLightEncountersData(UICustomObjectiveType* table, uint32_t count);
  // Frees the five tables.
  static void Cleanup();

  // ---- start and shutdown ----
  static constexpr const char* kDataFile = "data/shared/ui/fe/mp_fe.xml";
  // The two entries registered under fixed keys rather than their names', and names
  // made to have those keys, for the movies to send.
  static constexpr uint32_t kGetTOWListKey = 0x8774712Fu;
  static constexpr uint32_t kStartLevelKey = 0x1E9AB593u;
  static constexpr const char* kGetTOWListQuery = "VYX_LOADVAR_GetTOWList_omhminimhhjjhh";
  static constexpr const char* kStartLevelCommand = "VYX_FSCOMMAND_StartLevel_kmnmhnlommjjhh";
  // Registers the commands and queries, makes the custom-level table and reads the
  // data file.
  static void Initialize();
  // Releases the data file's reader, unregisters everything, frees the tables.
  static void Shutdown();
  // Whether the commands and queries are registered.
  static bool IsInitialized();

  // ---- players, controllers, profiles, teams and skins ----
  static void AddPlayer(URLDecoder& items);
  static void RemovePlayer(URLDecoder& items);
  static void RemoveAllPlayers(URLDecoder& items);
  static void SetPlayerProfile(URLDecoder& items);
  static void SetPlayerName(URLDecoder& items);
  static void SetPlayerCtrlConfig(URLDecoder& items);
  static void SetPlayerCtrlOptions(URLDecoder& items);
  static void SetPlayerTeam(URLDecoder& items);
  static void SetPlayerSkin(URLDecoder& items);
  static void LockMPControllers(URLDecoder& items);
  static void UnlockMPControllers(URLDecoder& items);
  static URLEncoder GetNumPlayers(URLDecoder& query);
  static URLEncoder GetPlayerCtrlID(URLDecoder& query);
  static URLEncoder GetPlayerScreenID(URLDecoder& query);
  static URLEncoder GetPlayerIDFromCtrlID(URLDecoder& query);
  static URLEncoder GetPlayerIDFromScreenID(URLDecoder& query);
  static URLEncoder GetPauseCtrlID(URLDecoder& query);
  static URLEncoder GetPlayerProfile(URLDecoder& query);
  static URLEncoder GetMiniProfileList(URLDecoder& query);
  static URLEncoder IsMiniProfileAvailable(URLDecoder& query);
  static URLEncoder AreMiniProfilesDirty(URLDecoder& query);
  static URLEncoder GetPlayerName(URLDecoder& query);
  static URLEncoder GetCtrlConfigs(URLDecoder& query);
  static URLEncoder GetPlayerCtrlConfig(URLDecoder& query);
  static URLEncoder GetPlayerCtrlOptions(URLDecoder& query);
  static URLEncoder GetPlayerTeam(URLDecoder& query);
  static URLEncoder GetSkinList(URLDecoder& query);
  static URLEncoder GetPlayerSkin(URLDecoder& query);
  // The eight mini-profile names from the string tables ("MP_Player_Name_0" to 7);
  // a name without a text stays as it was.
  static void InitMiniProfileNames(SPlayerProfile& profile);
  // The character key of a skin number (1 to 4; any other counts as 1) for a team
  // (0 Allies, 1 Axis).
  static uint32_t SkinKey(int32_t skinNumber, int32_t team);

  // ---- game type, objectives, level settings, map rotation and start ----
  static void SetTOW(URLDecoder& items);
  static void SetObjective(URLDecoder& items);
  static void SetCustomLevel(URLDecoder& items);
  static void SetTeamBasedGame(URLDecoder& items);
  static void SetFriendlyFire(URLDecoder& items);
  static void SetMaxTime(URLDecoder& items);
  static void SetMaxRespawns(URLDecoder& items);
  static void SetLevelSettings(URLDecoder& items);
  static void PreloadLevel(URLDecoder& items);
  static void StartLevel(URLDecoder& items);
  static void RestartMapCycle(URLDecoder& items);
  static URLEncoder GetTOWList(URLDecoder& query);
  static URLEncoder GetTOWDescription(URLDecoder& query);
  static URLEncoder GetTOW(URLDecoder& query);
  static URLEncoder GetObjective(URLDecoder& query);
  static URLEncoder GetIsTeamBasedGame(URLDecoder& query);
  static URLEncoder GetFriendlyFire(URLDecoder& query);
  static URLEncoder GetMaxTime(URLDecoder& query);
  static URLEncoder GetMaxRespawns(URLDecoder& query);
  static URLEncoder GetLevelSettings(URLDecoder& query);
  static URLEncoder GetObjectiveScoreToWinLabelAndValues(URLDecoder& query);
  static URLEncoder GetObjectiveDefaultScoreToWin(URLDecoder& query);
  static URLEncoder GetLevelName(URLDecoder& query);
  static URLEncoder GetTowMapsImageIDs(URLDecoder& query);
  static URLEncoder GetTowMapsImageNames(URLDecoder& query);
  static URLEncoder GetTowNextTransitionID(URLDecoder& query);
  static URLEncoder GetTowRoundsCounter(URLDecoder& query);

  // ---- results ----
  static void StatsProceed(URLDecoder& items);
  static void FinalStatsProceed(URLDecoder& items);
  static URLEncoder GetWinningTeam(URLDecoder& query);
  static URLEncoder GetWinner(URLDecoder& query);
  static URLEncoder GetStats(URLDecoder& query);
  static URLEncoder GetFinalStats(URLDecoder& query);
  // One player's line of a statistics table.
  struct StatsRow {
    int32_t points;
    int32_t kills;
    int32_t deaths;
    int32_t player;
  };
  // Negative when a goes first, positive when b does, 0 when they rank alike; any
  // other result sets m_bStatsSortingChangedData.
  static int StatsSort(const StatsRow& a, const StatsRow& b);

  // ---- state (initial values as at program start) ----
  struct LevelSettings {
    char name[kNameBytes];
    int32_t scoreToWin;
  };
  static int32_t m_iTOW;
  static int32_t m_iObjective;
  static LevelSettings m_levelSettings;
  static bool m_bShowWinner;
  static int32_t m_iWinner;
  // The statistics screen shows only the final statistics (a match of one round).
  static bool m_bShowFinalStatsOnly;
  static bool m_bStatsSortingChangedData;
  // Players are being assembled in the front end.
  static bool m_bIsMPShell;
  static int32_t m_iPauseCtrlID;
  static bool m_bAreMiniProfilesDirty;
  static UICustomLevel* m_pCustomMaps;

 private:
  static UITowCycle* m_pTowCycles;
  static uint32_t m_nbTowCycles;
  static UIObjectivesCycle* m_pAxisAlliesCycles;
  static uint32_t m_nbAxisAlliesCycles;
  static UIObjectivesCycle* m_pLightEncountersCycles;
  static uint32_t m_nbLightEncountersCycles;
  static UICustomObjectiveType* m_pCustomAxisAllies;
  static uint32_t m_nbCustomAxisAllies;
  static UICustomObjectiveType* m_pCustomLightEncounters;
  static uint32_t m_nbCustomLightEncounters;
};
