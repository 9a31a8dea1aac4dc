// The multiplayer handler's results: the round's and the match's statistics tables,
// the winner, and the way on to the next round or the match's final statistics.

#include <algorithm>
#include <cstdio>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "game/Services.h"
#include "ui/CMPUIHandler.h"
#include "ui/MPUIHandlerCommon.h"
#include "vui/Vyx.h"

using GameSettings::MapCycle;
using mpui::Core;
using mpui::PlayerCount;
using mpui::Reply;
using mpui::Rotation;
using mpui::ReplyValue;

namespace {

using StatsRow = CMPUIHandler::StatsRow;

bool TeamGame(const SCoreGameSettings& core) { return (core.mpGameFlags & SCoreGameSettings::kTeamGame) != 0; }


// The players' rows of the round (match = false) or of the match. In a team game a
// player's points are his team's.
int BuildRows(const SCoreGameSettings& core, bool match, StatsRow* rows) {
  // Both sources are picked by `match`, so the round and match tables share one path. `rows` must
  // hold PlayerCount() entries. Kills and deaths stay the player's own even in a team game.
  const SMPPlayerStats* stats = match ? core.mpMatchStats : core.mpRoundStats;
  const kestrel::be_i32* teamPoints = match ? core.mpTeamMatchPoints : core.mpTeamRoundPoints;
  const int count = PlayerCount();
  for (int i = 0; i < count; ++i) {
    const int team = core.mpPlayers[i].team == 1 ? 1 : 0;
    rows[i] = StatsRow{TeamGame(core) ? static_cast<int32_t>(teamPoints[team]) : static_cast<int32_t>(stats[i].points),
                       stats[i].kills, stats[i].deaths, i};
  }
  return count;
}

// The table as the statistics screen lists it, best first; m_iWinner becomes the top
// row's player.
URLEncoder StatsTable(const char* replyName, bool match) {
  URLEncoder reply = Reply(replyName);
  const SCoreGameSettings* core = Core();
  // Without core settings the reply carries its name and no rows, and m_iWinner keeps its old
  // value.
  if (core == nullptr) return reply;
  StatsRow rows[SCoreGameSettings::kLocalPlayers];
  const int count = BuildRows(*core, match, rows);
  // StatsSort raises this flag when it puts two rows in order, so it has to be cleared before the
  // sort. If every comparison ties, or there are fewer than two rows, the unsorted rows are shown.
  CMPUIHandler::m_bStatsSortingChangedData = false;
  StatsRow sorted[SCoreGameSettings::kLocalPlayers];
  std::copy(rows, rows + count, sorted);
  // The stable sort keeps tied players in player order. With points 5, 7, 5 for players 0, 1, 2
  // the table lists 1, 0, 2 and m_iWinner becomes 1.
  std::stable_sort(sorted, sorted + count,
                   [](const StatsRow& a, const StatsRow& b) { return CMPUIHandler::StatsSort(a, b) < 0; });
  const StatsRow* shown = CMPUIHandler::m_bStatsSortingChangedData ? sorted : rows;
  for (int i = 0; i < count; ++i) {
    const StatsRow& row = shown[i];
    // The sort has moved the rows, so slot and name are looked up by row.player and not by `i`.
    const SMPPlayerSlot& slot = core->mpPlayers[row.player];
    reply.AppendItem(!TeamGame(*core) ? "-----" : slot.team == 0 ? "$Allies" : "$Axis");
    reply.AppendItem(g_GameSettings.GetMPPlayerName(row.player));
    reply.AppendValue(row.points);
    reply.AppendValue(row.kills);
    reply.AppendValue(row.deaths);
  }
  if (count > 0) CMPUIHandler::m_iWinner = shown[0].player;
  return reply;
}

void FinishLevel() {
  if (auto* finish = kestrel::game::g_services.finishLevel) finish(true, false);
}

}  // namespace

// Negative puts `a` first. Points decide; on a tie the kills minus deaths do, except for the two
// objective types tested below, where the tie stands. At equal points 10 kills and 4 deaths (6)
// rank below 8 and 1 (7), giving 1.
int CMPUIHandler::StatsSort(const StatsRow& a, const StatsRow& b) {
  int result = 0;
  if (a.points != b.points) {
    result = a.points > b.points ? -1 : 1;
  } else {
    const int32_t type = g_GameSettings.GetMPLevelObjectiveType();
    // Widening to 64 bits keeps the subtraction from overflowing.
    const int64_t aDifference = static_cast<int64_t>(a.kills) - a.deaths;
    const int64_t bDifference = static_cast<int64_t>(b.kills) - b.deaths;
    if (type != CGameSettings::kObjectiveIndividualPoints && type != CGameSettings::kObjectiveTeamPoints &&
        aDifference != bDifference) {
      result = aDifference > bDifference ? -1 : 1;
    }
  }
  if (result != 0) m_bStatsSortingChangedData = true;
  return result;
}

URLEncoder CMPUIHandler::GetWinningTeam(URLDecoder&) {
  const SCoreGameSettings* core = Core();
  return ReplyValue("VYX_LOADVAR_GetWinningTeam", core != nullptr ? core->GetWinningTeam() : 0);
}

// The name comes from m_iWinner, which the last statistics table set, so a table must be requested
// first. A draw is tested before the teams, because the team branch names Allies for any result
// but 2.
URLEncoder CMPUIHandler::GetWinner(URLDecoder&) {
  URLEncoder reply = Reply("VYX_LOADVAR_GetWinner");
  const SCoreGameSettings* core = Core();
  if (!m_bShowWinner || core == nullptr) {
    reply.AppendItem("");
  } else if (g_GameSettings.IsMPRoundDrawn()) {
    reply.AppendItem("$MP_Tied");
  } else if (TeamGame(*core)) {
    reply.AppendItem(core->GetWinningTeam() == 2 ? "$MP_Axis_Wins" : "$MP_Allies_Wins");
  } else {
    const char* wins = System::StringTable::Find(ZQ::CRC32::CalcString("MP_Wins"));
    char text[96];
    std::snprintf(text, sizeof text, "%s %s", g_GameSettings.GetMPPlayerName(m_iWinner), wins != nullptr ? wins : "");
    reply.AppendItem(text);
  }
  return reply;
}

URLEncoder CMPUIHandler::GetStats(URLDecoder& query) {
  m_bShowWinner = true;
  // This one-time request skips the round's table: it proceeds at once and answers with no rows.
  if (m_bShowFinalStatsOnly) {
    StatsProceed(query);
    m_bShowFinalStatsOnly = false;
    return Reply("VYX_LOADVAR_GetStats");
  }
  return StatsTable("VYX_LOADVAR_GetStats", false);
}

URLEncoder CMPUIHandler::GetFinalStats(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  // In a rotation of several levels the match table suppresses the winner text, and GetWinner
  // answers with an empty item until GetStats turns it on again.
  if (cycle != nullptr && cycle->GetLevelCount() > 1) m_bShowWinner = false;
  return StatsTable("VYX_LOADVAR_GetFinalStats", true);
}

void CMPUIHandler::StatsProceed(URLDecoder&) {
  const MapCycle* cycle = Rotation();
  // With 3 levels and 2 played the difference is 1, so the final statistics come first and
  // FinalStatsProceed finishes the level. Any other difference, or no rotation, finishes it here.
  if (cycle != nullptr && cycle->GetLevelCount() - cycle->GetLevelsPlayed() == 1) {
    VyxCallFunction("MP_ShowFinalMatchStats", nullptr, 0, nullptr, 0, nullptr);
    return;
  }
  FinishLevel();
}

void CMPUIHandler::FinalStatsProceed(URLDecoder&) { FinishLevel(); }
