// The multiplayer handler's start and shutdown, its command table and the data file's
// tables.

#include "ui/CMPUIHandler.h"

#include "core/NameCrc.h"
#include "core/VOP.h"
#include "core/XmlReader.h"
#include "ui/MultiPlayerUIHandler.h"
#include "ui/frontend/MovieCommandMaps.h"

// Neither Initialize nor Shutdown writes the scalar settings from here to m_bAreMiniProfilesDirty,
// so a value set during one session is still there when the handler starts again.
int32_t CMPUIHandler::m_iTOW = 1;
int32_t CMPUIHandler::m_iObjective = 1;
CMPUIHandler::LevelSettings CMPUIHandler::m_levelSettings = {"zzz", -1};
bool CMPUIHandler::m_bShowWinner = true;
int32_t CMPUIHandler::m_iWinner = 0;
bool CMPUIHandler::m_bShowFinalStatsOnly = false;
bool CMPUIHandler::m_bStatsSortingChangedData = false;
bool CMPUIHandler::m_bIsMPShell = false;
int32_t CMPUIHandler::m_iPauseCtrlID = 0;
bool CMPUIHandler::m_bAreMiniProfilesDirty = false;
// Null means that Initialize has yet to make the table. Its size is fixed at kCustomLevelSlots, so
// unlike the tables below it has no count.
CMPUIHandler::UICustomLevel* CMPUIHandler::m_pCustomMaps = nullptr;
// From here on each pointer is paired with a count, and the two change together through TakeTable
// and FreeTable: a null pointer goes with a count of 0.
CMPUIHandler::UITowCycle* CMPUIHandler::m_pTowCycles = nullptr;
uint32_t CMPUIHandler::m_nbTowCycles = 0;
CMPUIHandler::UIObjectivesCycle* CMPUIHandler::m_pAxisAlliesCycles = nullptr;
uint32_t CMPUIHandler::m_nbAxisAlliesCycles = 0;
CMPUIHandler::UIObjectivesCycle* CMPUIHandler::m_pLightEncountersCycles = nullptr;
uint32_t CMPUIHandler::m_nbLightEncountersCycles = 0;
CMPUIHandler::UICustomObjectiveType* CMPUIHandler::m_pCustomAxisAllies = nullptr;
uint32_t CMPUIHandler::m_nbCustomAxisAllies = 0;
CMPUIHandler::UICustomObjectiveType* CMPUIHandler::m_pCustomLightEncounters = nullptr;
uint32_t CMPUIHandler::m_nbCustomLightEncounters = 0;

namespace {

// Set at the end of registration and cleared at the end of unregistration. It says nothing about
// whether the data file was read or the custom-level table could be allocated.
bool s_registered = false;

// A command's key is the CRC-32 of "VYX_FSCOMMAND_" and its name, a query's of
// "VYX_LOADVAR_" and its name; two use fixed keys.
struct MPCommand {
  // The key is what the command maps file the handler under, and the same value is needed again to
  // unregister it.
  uint32_t key;
  MovieCommandMaps::CommandHandler handler;
};
// Kept apart from MPCommand because the handler types differ: a command only consumes its items,
// while a query also returns a URLEncoder with the answer.
struct MPQuery {
  uint32_t key;
  MovieCommandMaps::QueryHandler handler;
};

// Initialize and Shutdown both loop over this table, so a row added here is registered and
// unregistered with no other change than the count asserted below.
const MPCommand kMPCommands[] = {
    {NameCrc("VYX_FSCOMMAND_AddPlayer"), CMPUIHandler::AddPlayer},
    {NameCrc("VYX_FSCOMMAND_RemovePlayer"), CMPUIHandler::RemovePlayer},
    {NameCrc("VYX_FSCOMMAND_RemoveAllPlayers"), CMPUIHandler::RemoveAllPlayers},
    {NameCrc("VYX_FSCOMMAND_SetPlayerProfile"), CMPUIHandler::SetPlayerProfile},
    {NameCrc("VYX_FSCOMMAND_SetPlayerName"), CMPUIHandler::SetPlayerName},
    {NameCrc("VYX_FSCOMMAND_SetPlayerCtrlConfig"), CMPUIHandler::SetPlayerCtrlConfig},
    {NameCrc("VYX_FSCOMMAND_SetPlayerCtrlOptions"), CMPUIHandler::SetPlayerCtrlOptions},
    {NameCrc("VYX_FSCOMMAND_SetPlayerTeam"), CMPUIHandler::SetPlayerTeam},
    {NameCrc("VYX_FSCOMMAND_SetPlayerSkin"), CMPUIHandler::SetPlayerSkin},
    {NameCrc("VYX_FSCOMMAND_LockMPControllers"), CMPUIHandler::LockMPControllers},
    {NameCrc("VYX_FSCOMMAND_UnlockMPControllers"), CMPUIHandler::UnlockMPControllers},
    {NameCrc("VYX_FSCOMMAND_SetTOW"), CMPUIHandler::SetTOW},
    {NameCrc("VYX_FSCOMMAND_SetObjective"), CMPUIHandler::SetObjective},
    {NameCrc("VYX_FSCOMMAND_SetCustomLevel"), CMPUIHandler::SetCustomLevel},
    {NameCrc("VYX_FSCOMMAND_SetTeamBasedGame"), CMPUIHandler::SetTeamBasedGame},
    {NameCrc("VYX_FSCOMMAND_SetFriendlyFire"), CMPUIHandler::SetFriendlyFire},
    {NameCrc("VYX_FSCOMMAND_SetMaxTime"), CMPUIHandler::SetMaxTime},
    {NameCrc("VYX_FSCOMMAND_SetMaxRespawns"), CMPUIHandler::SetMaxRespawns},
    {NameCrc("VYX_FSCOMMAND_SetLevelSettings"), CMPUIHandler::SetLevelSettings},
    {NameCrc("VYX_FSCOMMAND_PreloadLevel"), CMPUIHandler::PreloadLevel},
    {CMPUIHandler::kStartLevelKey, CMPUIHandler::StartLevel},
    {NameCrc("VYX_FSCOMMAND_RestartMapCycle"), CMPUIHandler::RestartMapCycle},
    {NameCrc("VYX_FSCOMMAND_StatsProceed"), CMPUIHandler::StatsProceed},
    {NameCrc("VYX_FSCOMMAND_FinalStatsProceed"), CMPUIHandler::FinalStatsProceed},
};
// Adding or dropping a row stops the build until this number is changed too, which catches a
// command lost by accident.
static_assert(sizeof kMPCommands / sizeof kMPCommands[0] == 24);
// Proves at compile time that the whole command string, suffix included, hashes to the fixed key
// used in the table. Changing the string or the key alone stops the build, where otherwise a movie
// sending that name would reach no handler.
static_assert(NameCrc(CMPUIHandler::kStartLevelCommand) == CMPUIHandler::kStartLevelKey);
static_assert(NameCrc(CMPUIHandler::kGetTOWListQuery) == CMPUIHandler::kGetTOWListKey);

// Queries are registered through a different call from commands, so a query placed in the table
// above would not match the handler type and would not compile.
const MPQuery kMPQueries[] = {
    {NameCrc("VYX_LOADVAR_GetNumPlayers"), CMPUIHandler::GetNumPlayers},
    {NameCrc("VYX_LOADVAR_GetPlayerCtrlID"), CMPUIHandler::GetPlayerCtrlID},
    {NameCrc("VYX_LOADVAR_GetPlayerScreenID"), CMPUIHandler::GetPlayerScreenID},
    {NameCrc("VYX_LOADVAR_GetPlayerIDFromCtrlID"), CMPUIHandler::GetPlayerIDFromCtrlID},
    {NameCrc("VYX_LOADVAR_GetPlayerIDFromScreenID"), CMPUIHandler::GetPlayerIDFromScreenID},
    {NameCrc("VYX_LOADVAR_GetPauseCtrlID"), CMPUIHandler::GetPauseCtrlID},
    {NameCrc("VYX_LOADVAR_GetPlayerProfile"), CMPUIHandler::GetPlayerProfile},
    {NameCrc("VYX_LOADVAR_GetMiniProfileList"), CMPUIHandler::GetMiniProfileList},
    {NameCrc("VYX_LOADVAR_IsMiniProfileAvailable"), CMPUIHandler::IsMiniProfileAvailable},
    {NameCrc("VYX_LOADVAR_AreMiniProfilesDirty"), CMPUIHandler::AreMiniProfilesDirty},
    {NameCrc("VYX_LOADVAR_GetPlayerName"), CMPUIHandler::GetPlayerName},
    {NameCrc("VYX_LOADVAR_GetCtrlConfigs"), CMPUIHandler::GetCtrlConfigs},
    {NameCrc("VYX_LOADVAR_GetPlayerCtrlConfig"), CMPUIHandler::GetPlayerCtrlConfig},
    {NameCrc("VYX_LOADVAR_GetPlayerCtrlOptions"), CMPUIHandler::GetPlayerCtrlOptions},
    {NameCrc("VYX_LOADVAR_GetPlayerTeam"), CMPUIHandler::GetPlayerTeam},
    {NameCrc("VYX_LOADVAR_GetSkinList"), CMPUIHandler::GetSkinList},
    {NameCrc("VYX_LOADVAR_GetPlayerSkin"), CMPUIHandler::GetPlayerSkin},
    {CMPUIHandler::kGetTOWListKey, CMPUIHandler::GetTOWList},
    {NameCrc("VYX_LOADVAR_GetTOWDescription"), CMPUIHandler::GetTOWDescription},
    {NameCrc("VYX_LOADVAR_GetTOW"), CMPUIHandler::GetTOW},
    {NameCrc("VYX_LOADVAR_GetObjective"), CMPUIHandler::GetObjective},
    {NameCrc("VYX_LOADVAR_GetIsTeamBasedGame"), CMPUIHandler::GetIsTeamBasedGame},
    {NameCrc("VYX_LOADVAR_GetFriendlyFire"), CMPUIHandler::GetFriendlyFire},
    {NameCrc("VYX_LOADVAR_GetMaxTime"), CMPUIHandler::GetMaxTime},
    {NameCrc("VYX_LOADVAR_GetMaxRespawns"), CMPUIHandler::GetMaxRespawns},
    {NameCrc("VYX_LOADVAR_GetLevelSettings"), CMPUIHandler::GetLevelSettings},
    {NameCrc("VYX_LOADVAR_GetObjectiveScoreToWinLabelAndValues"), CMPUIHandler::GetObjectiveScoreToWinLabelAndValues},
    {NameCrc("VYX_LOADVAR_GetObjectiveDefaultScoreToWin"), CMPUIHandler::GetObjectiveDefaultScoreToWin},
    {NameCrc("VYX_LOADVAR_GetLevelName"), CMPUIHandler::GetLevelName},
    {NameCrc("VYX_LOADVAR_GetTowMapsImageIDs"), CMPUIHandler::GetTowMapsImageIDs},
    {NameCrc("VYX_LOADVAR_GetTowMapsImageNames"), CMPUIHandler::GetTowMapsImageNames},
    {NameCrc("VYX_LOADVAR_GetTowNextTransitionID"), CMPUIHandler::GetTowNextTransitionID},
    {NameCrc("VYX_LOADVAR_GetTowRoundsCounter"), CMPUIHandler::GetTowRoundsCounter},
    {NameCrc("VYX_LOADVAR_GetWinningTeam"), CMPUIHandler::GetWinningTeam},
    {NameCrc("VYX_LOADVAR_GetWinner"), CMPUIHandler::GetWinner},
    {NameCrc("VYX_LOADVAR_GetStats"), CMPUIHandler::GetStats},
    {NameCrc("VYX_LOADVAR_GetFinalStats"), CMPUIHandler::GetFinalStats},
};
static_assert(sizeof kMPQueries / sizeof kMPQueries[0] == 37);

// Takes ownership of a table. The pointer and count come in by reference, so one body serves the
// five setters whatever their record type.
template <class Record>
void TakeTable(Record*& held, uint32_t& heldCount, Record* table, uint32_t count) {
  // An empty result leaves the held table and its count as they were. With 3 records held, a call
  // with a count of 0 keeps those 3, and the caller still owns any block it passed.
  if (table == nullptr || count == 0) return;
  // Passing the block already held must not free it, since the next line stores that same pointer;
  // such a call only updates the count.
  if (held != nullptr && held != table) VOP_free(held);
  held = table;
  heldCount = count;
}

// Resetting both values makes a second call harmless and lets a later TakeTable start from nothing
// without freeing the old block again.
template <class Record>
void FreeTable(Record*& held, uint32_t& heldCount) {
  if (held != nullptr) VOP_free(held);
  held = nullptr;
  heldCount = 0;
}

}  // namespace

// This and the four setters below differ only in the pair of statics they hand to TakeTable. Each
// pointer must go with its own count, as a mismatch between pairs would still compile wherever the
// record types agree.
void CMPUIHandler::SetTOWCyclesData(UITowCycle* table, uint32_t count) {
  TakeTable(m_pTowCycles, m_nbTowCycles, table, count);
}
void CMPUIHandler::SetAxisAlliesCyclesData(UIObjectivesCycle* table, uint32_t count) {
  TakeTable(m_pAxisAlliesCycles, m_nbAxisAlliesCycles, table, count);
}
void CMPUIHandler::SetLightEncountersCyclesData(UIObjectivesCycle* table, uint32_t count) {
  TakeTable(m_pLightEncountersCycles, m_nbLightEncountersCycles, table, count);
}
void CMPUIHandler::SetCustomAxisAlliesData(UICustomObjectiveType* table, uint32_t count) {
  TakeTable(m_pCustomAxisAllies, m_nbCustomAxisAllies, table, count);
}
void CMPUIHandler::SetCustomLightEncountersData(UICustomObjectiveType* table, uint32_t count) {
  TakeTable(m_pCustomLightEncounters, m_nbCustomLightEncounters, table, count);
}

// Leaves m_pCustomMaps alone, since that table holds choices rather than data file records;
// Shutdown frees it separately.
void CMPUIHandler::Cleanup() {
  FreeTable(m_pTowCycles, m_nbTowCycles);
  FreeTable(m_pAxisAlliesCycles, m_nbAxisAlliesCycles);
  FreeTable(m_pLightEncountersCycles, m_nbLightEncountersCycles);
  FreeTable(m_pCustomAxisAllies, m_nbCustomAxisAllies);
  FreeTable(m_pCustomLightEncounters, m_nbCustomLightEncounters);
}

void CMPUIHandler::Initialize() {
  for (const MPCommand& command : kMPCommands) MovieCommandMaps::RegisterFSCommandHandler(command.key, command.handler);
  for (const MPQuery& query : kMPQueries) MovieCommandMaps::RegisterLoadVariablesHandler(query.key, query.handler);
  s_registered = true;
  // The table is made only when none is held, so calling Initialize again without a Shutdown keeps
  // the custom levels already chosen.
  if (m_pCustomMaps == nullptr) {
    // Three 32-bit fields a slot and 5 slots make 5 * 12 = 60 bytes.
    m_pCustomMaps = static_cast<UICustomLevel*>(
        VOP_alloc("CMPUIHandler", static_cast<int32_t>(sizeof(UICustomLevel) * kCustomLevelSlots), 0x400));
    // The null test sits in the loop condition, so a failed allocation skips the filling. The
    // pointer then stays null, and the next Initialize tries again. The memory is raw, so every
    // slot has to be written before it is read.
    for (int slot = 0; m_pCustomMaps != nullptr && slot < kCustomLevelSlots; ++slot) {
      m_pCustomMaps[slot] = UICustomLevel{255, 255, -1};
    }
  }
  // The returned instance is not needed here. The call comes before the file is read and is
  // matched by ReleaseInstance in Shutdown.
  Xml::MultiPlayerUIHandler::GetInstance();
  Xml::FileReader(kDataFile);
}

// Unregistering comes before the freeing, so by the time the tables go the maps no longer lead to
// handlers that could use them.
void CMPUIHandler::Shutdown() {
  Xml::MultiPlayerUIHandler::ReleaseInstance();
  for (const MPCommand& command : kMPCommands) MovieCommandMaps::UnregisterFSCommandHandler(command.key);
  for (const MPQuery& query : kMPQueries) MovieCommandMaps::UnregisterLoadVariablesHandler(query.key);
  s_registered = false;
  Cleanup();
  // Clearing the pointer afterwards matters: Initialize makes a new table only when it finds null,
  // and would otherwise go on using the freed block.
  if (m_pCustomMaps != nullptr) VOP_free(m_pCustomMaps);
  m_pCustomMaps = nullptr;
}

bool CMPUIHandler::IsInitialized() { return s_registered; }
