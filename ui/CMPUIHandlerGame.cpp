// The multiplayer handler's match set-up: the game type (a tug of war or one level),
// objectives, team play, friendly fire, the time and score limits, the custom levels,
// and the map rotation with its start, restart and between-rounds queries.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CRC32.h"
#include "core/Services.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "ui/CMPUIHandler.h"
#include "ui/MPUIHandlerCommon.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"

using GameSettings::MapCycle;
using mpui::Core;
using mpui::PlayerCount;
using mpui::Reply;
using mpui::Rotation;
using mpui::ReplyValue;

namespace {

// Time limits in minutes and scores to win, by 1-based position in the menus.
constexpr int32_t kTimeLimits[] = {5, 10, 15, 20, 25, 30, 45, 60, 75, 90};
// The order matters beyond this table: GetObjectiveScoreToWinLabelAndValues spells out the same
// numbers as text, and GetLevelSettings turns a score back into its position by arithmetic, so a
// change here has to be made in both.
constexpr int32_t kScoresToWin[] = {5, 10, 15, 20, 25, 50, 75, 100};
constexpr int32_t kTimeLimitCount = sizeof kTimeLimits / sizeof kTimeLimits[0];
constexpr int32_t kScoreCount = sizeof kScoresToWin / sizeof kScoresToWin[0];
// The time limit's position shown for a stored time not in the list.
constexpr int32_t kUnlistedTimePosition = 2;
// The friendly-fire modes: the team-mate, the attacker, no one takes the damage.
constexpr uint8_t kFriendlyFireTeamMate = 0;
constexpr uint8_t kFriendlyFireAttacker = 2;
constexpr uint8_t kFriendlyFireNone = 3;
// The mode sits in the top two bits of mpGameFlags, so GetFriendlyFire can read it with a plain
// right shift and no mask.
constexpr uint8_t kFriendlyFireMask = 0xC0;
// The score limit the respawn command stores is five times the menu's value.
constexpr int32_t kRespawnScoreStep = 5;
// The rotation entries whose maps the tug-of-war screen shows, in its order.
constexpr int kTowMapEntries[] = {8, 4, 0, 5, 7};
constexpr int32_t kTowImageBase = 50;

// Whether the menus chose one level (PreloadLevel) since the last start; otherwise a
// start plays the chosen tug of war.
bool s_levelPreloaded = false;


void ClearMatchTotals(SCoreGameSettings& core) {
  for (SMPPlayerStats& stats : core.mpMatchStats) stats = SMPPlayerStats();
  core.mpTeamMatchPoints[0] = 0;
  core.mpTeamMatchPoints[1] = 0;
}

// Ends the current level: the outer level loop then starts the rotation's current
// entry, which must be in the level table to be asked for.
void RequestRotationLevel(const MapCycle& cycle) {
  // A current entry past the end of the table falls back to entry 0, which keeps the index within
  // the rotation.
  const MapCycle::Entry& entry = cycle.GetEntry(cycle.GetCurrentEntry() < MapCycle::kMaxLevels ? cycle.GetCurrentEntry() : 0);
  // A zero nameCrc marks an entry without a level; nothing is requested then, though the callers'
  // other changes to the settings stay.
  if (entry.nameCrc == 0) {
    VyxAuxZQGLVESK_DebugPrint("CMPUIHandler: the map rotation holds no level to start\n");
    return;
  }
  // Both service hooks may be unset. Each is tested before its call, and the next level's CRC is
  // stored between them either way.
  if (auto* add = kestrel::core::g_services.levelTable.addLevel) add(entry.name);
  const uint32_t level = ZQ::CRC32::CalcIString(entry.name);
  g_GameSettings.SetNextLevelCrc(level);
  if (auto* change = kestrel::game::g_services.requestLevelChange) change(level);
}

// The number after "2_" at the start of a level name, less the image base; -1 for a
// name that does not follow the pattern.
int32_t TowImageId(const char* name) {
  int32_t number = 0;
  // For example "2_53" gives 3 and "2_50" gives 0. Text after the digits is ignored, since sscanf
  // stops at the first character that is not part of the number.
  if (std::sscanf(name, "2_%d", &number) != 1) return -1;
  return number - kTowImageBase;
}

}  // namespace

URLEncoder CMPUIHandler::GetTOWList(URLDecoder&) {
  URLEncoder reply = Reply("MP_TOWs");
  for (uint32_t i = 0; i < m_nbTowCycles && m_pTowCycles != nullptr; ++i) reply.AppendItem(m_pTowCycles[i].name);
  return reply;
}

URLEncoder CMPUIHandler::GetTOWDescription(URLDecoder&) {
  URLEncoder reply = Reply("mpTOWDescription");
  // The choice is 1-based, so 1 reads element 0. Testing for at least 1 first keeps a negative
  // choice from turning into a huge unsigned number in the comparison that follows.
  const bool listed = m_pTowCycles != nullptr && m_iTOW >= 1 && static_cast<uint32_t>(m_iTOW) <= m_nbTowCycles;
  reply.AppendItem(listed ? m_pTowCycles[m_iTOW - 1].text : "");
  return reply;
}

// The position is stored as sent, without a range check; GetTOWDescription checks it on reading,
// and StartLevel hands it on less one as the preset.
void CMPUIHandler::SetTOW(URLDecoder& items) { m_iTOW = items.Int(0); }
URLEncoder CMPUIHandler::GetTOW(URLDecoder&) { return ReplyValue("mpTOW", m_iTOW); }
void CMPUIHandler::SetObjective(URLDecoder& items) { m_iObjective = items.Int(0); }
URLEncoder CMPUIHandler::GetObjective(URLDecoder&) { return ReplyValue("mpObjective", m_iObjective); }

// Takes exactly four items: slot, map, objective and a last value stored as it comes. Slot and map
// count from 1 and objectives from 2, so the items 3, 5, 4, 20 put {4, 2, 20} into slot index 2.
void CMPUIHandler::SetCustomLevel(URLDecoder& items) {
  if (items.GetCount() != 4 || m_pCustomMaps == nullptr) return;
  const int32_t slot = items.Int(0) - 1;
  if (slot < 0 || slot >= kCustomLevelSlots) {
    VyxAuxZQGLVESK_DebugPrint("CMPUIHandler: SetCustomLevel: no slot %d\n", slot + 1);
    return;
  }
  const int32_t objective = items.Int(2);
  // Objective 1 empties the slot: the map and objective become 255 and the last value -1, whatever
  // the other items hold.
  m_pCustomMaps[slot] = objective == 1 ? UICustomLevel{255, 255, -1}
                                       : UICustomLevel{items.Int(1) - 1, objective - 2, items.Int(3)};
}

void CMPUIHandler::SetTeamBasedGame(URLDecoder& items) {
  SCoreGameSettings* core = Core();
  if (core == nullptr) return;
  if (items.Int(0) == 1) {
    core->mpGameFlags |= SCoreGameSettings::kTeamGame;
  } else {
    // The complement is computed as an int, so the cast brings it back to the byte width of the
    // flags. Any item other than 1 ends up here.
    core->mpGameFlags &= static_cast<uint8_t>(~SCoreGameSettings::kTeamGame);
  }
}

URLEncoder CMPUIHandler::GetIsTeamBasedGame(URLDecoder&) {
  const SCoreGameSettings* core = Core();
  return ReplyValue("mpIsTeamBasedGame", core != nullptr && (core->mpGameFlags & SCoreGameSettings::kTeamGame) ? 1 : 0);
}

void CMPUIHandler::SetFriendlyFire(URLDecoder& items) {
  SCoreGameSettings* core = Core();
  if (core == nullptr) return;
  const int32_t value = items.Int(0);
  // The menu's numbers are not the stored modes: 1 stores 0, 3 stores 2, and any other value
  // stores 3.
  const uint8_t mode = value == 1 ? kFriendlyFireTeamMate : value == 3 ? kFriendlyFireAttacker : kFriendlyFireNone;
  // The old mode's bits are cleared before the new ones go in, otherwise the two modes would be
  // merged. The remaining six bits, team play among them, are kept.
  core->mpGameFlags = static_cast<uint8_t>((core->mpGameFlags & ~kFriendlyFireMask) |
                                           (mode << SCoreGameSettings::kFriendlyFireShift));
}

URLEncoder CMPUIHandler::GetFriendlyFire(URLDecoder&) {
  const SCoreGameSettings* core = Core();
  const int mode = core != nullptr ? core->mpGameFlags >> SCoreGameSettings::kFriendlyFireShift : kFriendlyFireNone;
  // The reverse of SetFriendlyFire's mapping. Missing settings and any mode other than 0 or 2 are
  // reported as 2, no damage.
  return ReplyValue("mpFriendlyFire", mode == kFriendlyFireTeamMate ? 1 : mode == kFriendlyFireAttacker ? 3 : 2);
}

void CMPUIHandler::SetMaxTime(URLDecoder& items) {
  SCoreGameSettings* core = Core();
  const int32_t position = items.Int(0);
  // Missing settings and a bad position share this exit, so the message can also appear for a
  // valid position. Position 3 would store 15 minutes.
  if (core == nullptr || position < 1 || position > kTimeLimitCount) {
    VyxAuxZQGLVESK_DebugPrint("CMPUIHandler: SetMaxTime: no time limit at %d\n", position);
    return;
  }
  core->mpMaxTime = static_cast<uint8_t>(kTimeLimits[position - 1]);
}

URLEncoder CMPUIHandler::GetMaxTime(URLDecoder&) {
  const SCoreGameSettings* core = Core();
  // This default stands unless the loop finds the stored time: 20 minutes is at index 3 and
  // replies 4, while an unlisted 12 replies 2.
  int32_t position = kUnlistedTimePosition;
  for (int32_t i = 0; core != nullptr && i < kTimeLimitCount; ++i) {
    if (kTimeLimits[i] == core->mpMaxTime) position = i + 1;
  }
  return ReplyValue("mpMaxTime", position);
}

void CMPUIHandler::SetMaxRespawns(URLDecoder& items) {
  // Stored as a byte: values above 51 wrap, as the settings field has always held it.
  if (SCoreGameSettings* core = Core()) core->mpFragLimit = static_cast<uint8_t>(items.Int(0) * kRespawnScoreStep);
}

URLEncoder CMPUIHandler::GetMaxRespawns(URLDecoder&) {
  const SCoreGameSettings* core = Core();
  const int32_t value = core != nullptr ? core->mpFragLimit / kRespawnScoreStep : 0;
  // The division drops the remainder, so 50 gives 10 and 53 gives 10 too. A limit below 5, or
  // missing settings, gives 0, which is shown as 1.
  return ReplyValue("mpMaxRespawns", value == 0 ? 1 : value);
}

void CMPUIHandler::SetLevelSettings(URLDecoder& items) {
  const int32_t position = items.Int(1);
  // The position is checked before anything is written, so a refused command leaves both the old
  // name and the old score in place.
  if (position < 1 || position > kScoreCount) {
    VyxAuxZQGLVESK_DebugPrint("CMPUIHandler: SetLevelSettings: no score to win at %d\n", position);
    return;
  }
  // Clearing the whole field and copying at most one character less than its size guarantees a
  // terminator, even for a name that is too long.
  std::memset(m_levelSettings.name, 0, sizeof m_levelSettings.name);
  std::strncpy(m_levelSettings.name, items.Text(0), sizeof m_levelSettings.name - 1);
  m_levelSettings.scoreToWin = kScoresToWin[position - 1];
}

URLEncoder CMPUIHandler::GetLevelSettings(URLDecoder&) {
  const int32_t v = m_levelSettings.scoreToWin;
  // Works back from the score to its position in kScoresToWin: up to 25 the steps are 5, so 15
  // gives 3; above that they are 25, so 50 gives 6 and 100 gives 8. A negative score gives 0.
  const int32_t position = v < 0 ? 0 : v <= 25 ? v / 5 : v / 25 + 4;
  URLEncoder reply = Reply("VYX_LOADVAR_GetLevelSettings");
  reply.AppendItem(m_levelSettings.name);
  reply.AppendValue(position);
  return reply;
}

URLEncoder CMPUIHandler::GetObjectiveScoreToWinLabelAndValues(URLDecoder& query) {
  const int32_t objective = query.Int(1);
  const bool kills = objective == 11 || objective == 12;
  URLEncoder reply = Reply("VYX_LOADVAR_GetObjectiveScoreToWinLabelAndValues");
  reply.AppendItem(objective == 5 ? "$MP_FlagCaptures" : kills ? "$MP_Kills" : "$MP_ScoreLimit");
  // Positions in these lists must match kScoresToWin, because SetLevelSettings looks up the score
  // by position. The short list is the table's first four entries, so position 3 means 15 in both.
  reply.AppendItem(kills ? "5,10,15,20,25,50,75,100" : "5,10,15,20");
  return reply;
}

URLEncoder CMPUIHandler::GetObjectiveDefaultScoreToWin(URLDecoder& query) {
  const int32_t objective = query.Int(1);
  return ReplyValue("VYX_LOADVAR_GetObjectiveDefaultScoreToWin", objective == 11 || objective == 12 ? 3 : 2);
}

// Builds a rotation of one level from the stored level settings and objective, so SetLevelSettings
// and SetObjective have to come before it. StartLevel then uses this rotation as it is.
void CMPUIHandler::PreloadLevel(URLDecoder&) {
  SCoreGameSettings* core = Core();
  MapCycle* cycle = Rotation();
  if (core == nullptr || cycle == nullptr) return;
  core->mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
  cycle->Clear();
  core->SetWinningTeam(0);
  cycle->AddLevel(m_levelSettings.name, static_cast<uint8_t>(m_iObjective), m_levelSettings.scoreToWin);
  s_levelPreloaded = true;
}

// Starts either the level PreloadLevel has set up or the tug of war chosen with SetTOW, then
// resets the match totals, leaves the menu state, applies the players' vibration settings and
// requests the level.
void CMPUIHandler::StartLevel(URLDecoder&) {
  SCoreGameSettings* core = Core();
  MapCycle* cycle = Rotation();
  if (core == nullptr || cycle == nullptr) return;
  if (!s_levelPreloaded) {
    // A tug of war: the rotation file of the chosen cycle.
    core->mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
    core->SetWinningTeam(0);
    cycle->SetFlow(MapCycle::kTugOfWar);
    cycle->SetPreset(static_cast<uint8_t>(m_iTOW - 1));
    // The flow and preset are set before this call, which loads by the current settings. If the
    // load fails, the start is abandoned with the old match totals and the menu state untouched.
    if (!cycle->LoadCycleWithCurrentSettings()) return;
  }
  // The preloaded level counts for one start; without another PreloadLevel the next start takes
  // the tug-of-war path.
  s_levelPreloaded = false;
  ClearMatchTotals(*core);
  core->mpGameFlags |= SCoreGameSettings::kMultiplayer;
  m_bIsMPShell = false;
  for (int32_t p = 0; p < PlayerCount(); ++p) {
    const SControllerOptions* options = g_GameSettings.PeekControllerOptions(p);
    // The flag means "blocked", hence the inverted test: a player without options, or with
    // vibration off, gets no vibration.
    g_inputMgr.SetMasterBlockVibrations(options == nullptr || options->vibration == 0, static_cast<uint8_t>(p));
  }
  RequestRotationLevel(*cycle);
}

void CMPUIHandler::RestartMapCycle(URLDecoder&) {
  SCoreGameSettings* core = Core();
  MapCycle* cycle = Rotation();
  if (core == nullptr || cycle == nullptr) return;
  // The rotation has to be restarted before the request, because RequestRotationLevel reads the
  // current entry.
  cycle->RestartInGame();
  RequestRotationLevel(*cycle);
  ClearMatchTotals(*core);
}

URLEncoder CMPUIHandler::GetLevelName(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  URLEncoder reply = Reply("VYX_LOADVAR_GetLevelName");
  // The index is checked before GetEntry is called; without a rotation or a valid entry the reply
  // still carries one item, an empty name.
  const bool inRange = cycle != nullptr && cycle->GetCurrentEntry() < MapCycle::kMaxLevels;
  reply.AppendItem(inRange ? cycle->GetEntry(cycle->GetCurrentEntry()).name : "");
  return reply;
}

URLEncoder CMPUIHandler::GetTowMapsImageIDs(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  URLEncoder reply = Reply("VYX_LOADVAR_GetTowMapsImageIDs");
  // The reply holds one value for each listed entry even without a rotation, so the screen's
  // positions stay aligned; -1 stands for no image.
  for (const int entry : kTowMapEntries) reply.AppendValue(cycle != nullptr ? TowImageId(cycle->GetEntry(entry).name) : -1);
  return reply;
}

URLEncoder CMPUIHandler::GetTowMapsImageNames(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  URLEncoder reply = Reply("VYX_LOADVAR_GetTowMapsImageNames");
  for (const int entry : kTowMapEntries) {
    // The 32 extra characters hold the fixed text around the name and the terminator. A level
    // "2_53" becomes "$MP_Level_2_53_Name".
    char id[MapCycle::kNameLength + 32];
    std::snprintf(id, sizeof id, "$MP_Level_%s_Name", cycle != nullptr ? cycle->GetEntry(entry).name : "");
    reply.AppendItem(id);
  }
  return reply;
}

URLEncoder CMPUIHandler::GetTowNextTransitionID(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  const SCoreGameSettings* core = Core();
  URLEncoder reply = Reply("VYX_LOADVAR_GetTowNextTransitionID");
  const int winner = core != nullptr ? core->GetWinningTeam() : 0;
  // Without a winner there is no branch to follow: only team 1 (Allies) and team 2 (Axis) lead to
  // a next entry, and everything else replies "0".
  if (cycle == nullptr || cycle->GetCurrentEntry() >= MapCycle::kMaxLevels || (winner != 1 && winner != 2)) {
    reply.AppendItem("0");
    return reply;
  }
  const MapCycle::Entry& entry = cycle->GetEntry(cycle->GetCurrentEntry());
  reply.AppendValue(static_cast<int32_t>(winner == 1 ? entry.nextAfterAlliedWin : entry.nextAfterAxisWin));
  return reply;
}

URLEncoder CMPUIHandler::GetTowRoundsCounter(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  const SCoreGameSettings* core = Core();
  const int played = cycle != nullptr ? cycle->GetLevelsPlayed() : 0;
  // A set winner moves the display on by one round: with one level played it shows round 2 while
  // no team has won, and round 3 once one has.
  const int round = played + (core != nullptr && core->GetWinningTeam() != 0 ? 2 : 1);
  char text[32];
  std::snprintf(text, sizeof text, "Round %d of %d", round, MapCycle::MAX_NUM_LEVELS_PLAYED_IN_CYCLE);
  URLEncoder reply = Reply("VYX_LOADVAR_GetTowRoundsCounter");
  reply.AppendItem(text);
  return reply;
}
