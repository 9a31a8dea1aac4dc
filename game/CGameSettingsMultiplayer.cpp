// Multiplayer score: kills, deaths, frags and points per local player and per team,
// the narrator's score announcements, the leader and the HUD rankings; and the
// gameplay statistics with the rally queue.

#include <algorithm>

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/Services.h"

using kestrel::game::g_services;

namespace {

// Narrator messages.
constexpr int32_t kTeamScored = 20, kPlayerScored = 0;
// Indexed in step with kToGo in UpdateMPPlayerPoints, as is the player table below; the order of
// all three must match.
constexpr int32_t kTeamLimitIn[3] = {9, 10, 11};    // 10, 5 and 1 points to go
constexpr int32_t kPlayerLimitIn[3] = {5, 6, 7};
constexpr int32_t kTeamLeads = 17, kPlayerLeads = 10;

// Rally queue categories and statistics categories.
constexpr int kStatHits = 1, kStatKills = 2;
constexpr int kKillsTank = 30, kKillsStickGrenades = 27;
constexpr int32_t kDamageExplosion = 3;

struct NodePlayer {
  int team = 0;
  int player = 0;
};

// Turns a scene node into a team and player. After true, both numbers can index the score arrays
// without further checks; after false, out may still hold values that are out of range.
bool Resolve(const void* node, NodePlayer* out) {
  if (g_services.mpNodePlayer == nullptr || !g_services.mpNodePlayer(node, &out->team, &out->player)) {
    return false;
  }
  return out->team >= 0 && out->team < 2 && out->player >= 0 &&
         out->player < SCoreGameSettings::kLocalPlayers;
}

void Announce(bool team, int who, int32_t message) {
  if (g_services.mpAnnounce != nullptr) g_services.mpAnnounce(team, who, message);
}

// Adds as unsigned because signed overflow is undefined; a counter at its limit wraps instead. The
// sum is made on native values and converted back to the big-endian field on assignment.
void Add(kestrel::be_i32& counter, int32_t amount) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

}  // namespace

bool CGameSettings::TeamGame() const { return (m_core->mpGameFlags & SCoreGameSettings::kTeamGame) != 0; }

// IsMultiplayer comes first because it checks m_core for null, which TeamGame does not.
bool CGameSettings::IsMultiplayerTeamGame() const { return IsMultiplayer() && TeamGame(); }

bool CGameSettings::IsVerticalSplit() const {
  return m_core != nullptr && (m_core->mpGameFlags & SCoreGameSettings::kVerticalSplit) != 0;
}

void CGameSettings::SetMultiplayerTeamGame(bool team) {
  if (m_core == nullptr) return;
  m_core->mpGameFlags = static_cast<uint8_t>(team ? m_core->mpGameFlags | SCoreGameSettings::kTeamGame
                                                  : m_core->mpGameFlags & ~SCoreGameSettings::kTeamGame);
}

int CGameSettings::GetFriendlyFireMode() const {
  // The shift binds tighter than the &, so this extracts a two-bit field with values 0 to 3.
  return m_core != nullptr ? m_core->mpGameFlags >> SCoreGameSettings::kFriendlyFireShift & 3 : 0;
}

int32_t CGameSettings::GetMPScore(int player, int team) const {
  if (m_core == nullptr) return 0;
  if (TeamGame()) return team >= 0 && team < 2 ? static_cast<int32_t>(m_core->mpTeamRoundPoints[team]) : 0;
  return player >= 0 && player < SCoreGameSettings::kLocalPlayers ? static_cast<int32_t>(m_core->mpRoundStats[player].points)
                                                                   : 0;
}

// Unlike GetMPScore this checks neither m_core nor the index it uses, so callers must have
// validated them.
int32_t CGameSettings::PointsOf(int player, int team) const {
  return TeamGame() ? m_core->mpTeamRoundPoints[team] : m_core->mpRoundStats[player].points;
}

// Updates the round and match totals side by side. A kill of one's own side, by team in team games
// and otherwise of oneself, costs the attacker a frag and adds no kill, while the victim's death
// still counts.
void CGameSettings::AddMPPlayerKilled(const void* attacker, const void* victim, int32_t damageType) {
  if (g_services.mpMatchEnded != nullptr && g_services.mpMatchEnded()) return;
  NodePlayer a, v;
  if (!Resolve(attacker, &a) || !Resolve(victim, &v)) return;
  PRINT_string(PRINT_CHANNEL_ALERT, "Team %d killed Team %d \n", a.team, v.team);
  SMPPlayerStats* round = m_core->mpRoundStats;
  SMPPlayerStats* match = m_core->mpMatchStats;
  const bool own = TeamGame() ? a.team == v.team : a.player == v.player;
  const int32_t step = own ? -1 : 1;
  const int32_t objective = TeamGame() ? kObjectiveTeamPoints : kObjectiveIndividualPoints;
  Add(round[a.player].frags, step);
  Add(round[v.player].deaths, 1);
  if (!own) Add(round[a.player].kills, 1);
  // Kills change points only when the level's objective is the points objective of the current
  // mode. Round points go through AddMPPlayerPoints for its announcements and rankings; match
  // points are added directly.
  if (m_mpLevelObjectiveType == objective) {
    AddMPPlayerPoints(attacker, step);
    if (TeamGame()) Add(m_core->mpTeamMatchPoints[a.team], step);
    else Add(match[a.player].points, step);
  }
  Add(match[a.player].frags, step);
  if (!own) Add(match[a.player].kills, 1);
  Add(match[v.player].deaths, 1);
  if (!own && a.player != v.player && damageType == kDamageExplosion) {
    NotifyStatAndRally(a.player, kStatKills, kKillsStickGrenades, 1);
  }
}

void CGameSettings::AddMPPlayerPoints(const void* node, int32_t points) {
  NodePlayer p;
  if (!Resolve(node, &p)) return;
  const bool team = TeamGame();
  // A reference, so the tests after Add see the new total. In team games the points go to the team
  // and the player's own points stay unchanged.
  kestrel::be_i32& total = team ? m_core->mpTeamRoundPoints[p.team] : m_core->mpRoundStats[p.player].points;
  Add(total, points);
  // Losing points announces nothing and moves no leader, but the rankings below are still
  // refreshed.
  if (points > 0 && total > 0) UpdateMPPlayerPoints(p.player, m_mpPointLimit);
  if (points > 0 && total < m_mpPointLimit) {
    Announce(team, team ? p.team : p.player, team ? kTeamScored : kPlayerScored);
  }
  UpdateRankings();
}

void CGameSettings::UpdateMPPlayerPoints(int player, int32_t limit) {
  if (player < 0 || player >= SCoreGameSettings::kLocalPlayers) return;
  const bool team = TeamGame();
  const int who = team ? m_core->mpPlayers[player].team : player;
  if (team && (who < 0 || who > 1)) return;
  const int32_t total = PointsOf(player, who);
  // The point that reaches the limit gets neither a points-to-go nor a lead message.
  if (total == limit) return;
  static constexpr int32_t kToGo[3] = {10, 5, 1};
  for (int i = 0; i < 3; ++i) {
    // Matches exact totals: with a limit of 50 it speaks at 40, 45 and 49, while a step from 44 to
    // 46 passes 45 silently.
    if (total == limit - kToGo[i]) Announce(team, who, team ? kTeamLimitIn[i] : kPlayerLimitIn[i]);
  }
  const int32_t leader = g_services.mpGetLeader != nullptr ? g_services.mpGetLeader() : -1;
  const bool leaderValid = leader >= 0 && leader < (team ? 2 : SCoreGameSettings::kLocalPlayers);
  // A lead must be strictly greater, so a tie keeps the old leader. PointsOf can take leader as
  // both arguments because it reads the team in team games and the player otherwise; leaderValid
  // is tested first to keep that index in range.
  if (leader == -1 || (leader != who && leaderValid && total > PointsOf(leader, leader))) {
    if (g_services.mpSetLeader != nullptr) g_services.mpSetLeader(who);
    Announce(team, who, team ? kTeamLeads : kPlayerLeads);
  }
}

void CGameSettings::UpdateRankings() {
  const int players = std::min<int>(m_core->mpPlayerCount, SCoreGameSettings::kLocalPlayers);
  for (int player = 0; player < players; ++player) {
    int rank = 1;
    if (TeamGame()) {
      // The & 1 forces the team to 0 or 1, and ^ 1 gives the opposing team. Tied teams both rank
      // 1.
      const int32_t mine = m_core->mpTeamRoundPoints[m_core->mpPlayers[player].team & 1];
      const int32_t other = m_core->mpTeamRoundPoints[(m_core->mpPlayers[player].team & 1) ^ 1];
      rank = mine >= other ? 1 : 2;
    } else {
      // 1 + the number of distinct totals above this player's.
      const int32_t mine = m_core->mpRoundStats[player].points;
      for (int other = 0; other < players; ++other) {
        const int32_t theirs = m_core->mpRoundStats[other].points;
        bool counted = false;
        for (int earlier = 0; earlier < other; ++earlier) {
          counted = counted || m_core->mpRoundStats[earlier].points == theirs;
        }
        // Equal totals count once: points of 10, 10 and 7 give ranks 1, 1 and 2, as the second 10
        // is skipped for the third player.
        if (theirs > mine && !counted) ++rank;
      }
    }
    if (g_services.hudSetRanking != nullptr) g_services.hudSetRanking(player, rank);
  }
}

// Without a statistics object for the player nothing happens at all, not even the head shot count.
void CGameSettings::NotifyStatAndRally(int player, int category, int subCategory, int amount) {
  GameplayStatManager* stats = GetLevelStats(player);
  if (stats == nullptr) return;
  stats->Notify(category, subCategory, amount);
  const bool headshot = category == kStatHits && subCategory == 0;
  int32_t queued = -1;
  if (headshot) queued = 1;
  else if (category == kStatKills) queued = subCategory == 0 ? 6 : subCategory == kKillsTank ? 16 : 2;
  else if (category == 3 || category == 4) queued = category;
  const bool rallyIdle = g_services.rallyState == nullptr || g_services.rallyState(player) == 0;
  // Entries are dropped while the player's rally is busy, except head shots. A missing state
  // service counts as idle.
  if (queued >= 0 && (rallyIdle || headshot) && g_services.rallyQueue != nullptr) {
    g_services.rallyQueue(player, queued);
  }
  // Independent of the rally queue; it updates the current mission's entry in the profile and may
  // award the head shot medal.
  if (headshot) CountHeadshot();
}
