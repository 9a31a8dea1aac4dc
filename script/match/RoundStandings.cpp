/*
 * Decides rounds from the numbers passed in and keeps no state between calls. The clock decision
 * comes first, and the tie-break is meant for a tie it leaves; the score limit functions are
 * separate tests on running scores.
 */
#include "script/match/RoundStandings.h"

RoundDecision DecideClockWinner(bool teamGame, bool deathmatch, int32_t team1Score, int32_t team2Score,
                                std::span<const PlayerStanding> standings) {
  RoundDecision decision;
  if (teamGame) {
    if (team1Score > team2Score) decision.team = 1;
    if (team1Score < team2Score) decision.team = 2;
    return decision;
  }
  if (standings.empty()) return decision;
  int leader = 0;
  bool tie = false;
  for (int i = 1; i < static_cast<int>(standings.size()); ++i) {
    const PlayerStanding& player = standings[i];
    const PlayerStanding& best = standings[leader];
    if (player.points > best.points) {
      leader = i;
      // A new leader cancels a tie among those he passed: points 5, 5, 7 tie at the second player
      // and are won by the third.
      tie = false;
    } else if (player.points == best.points) {
      // With 10 points each and 3 against 5 kills, the second player takes the lead, but in
      // deathmatch the two are tied.
      if (deathmatch || player.kills == best.kills) {
        tie = true;
      } else if (player.kills > best.kills) {
        leader = i;
        tie = false;
      }
    }
  }
  if (!tie) decision.standing = leader;
  return decision;
}

RoundDecision DecideTieBreak(bool teamGame, std::span<const PlayerStanding> standings) {
  RoundDecision decision;
  if (teamGame) {
    int32_t kills[2] = {0, 0};
    for (const PlayerStanding& player : standings) {
      // Players on no side are skipped, as team 0 would index before the array.
      if (player.team == 1 || player.team == 2) kills[player.team - 1] += player.kills;
    }
    if (kills[0] > kills[1]) decision.team = 1;
    if (kills[0] < kills[1]) decision.team = 2;
    return decision;
  }
  if (standings.empty()) return decision;
  int32_t topPoints = standings[0].points;
  for (const PlayerStanding& player : standings) topPoints = player.points > topPoints ? player.points : topPoints;
  int best = -1;
  bool tie = false;
  for (int i = 0; i < static_cast<int>(standings.size()); ++i) {
    // The top score is found first so that kills count only among those holding it: points 8, 8, 6
    // with kills 2, 4, 9 go to the second player.
    if (standings[i].points != topPoints) continue;
    if (best < 0 || standings[i].kills > standings[best].kills) {
      best = i;
      tie = false;
    } else if (standings[i].kills == standings[best].kills) {
      tie = true;
    }
  }
  if (!tie) decision.standing = best;
  return decision;
}

int TeamReachingScoreLimit(int32_t team1Score, int32_t team2Score, int32_t limit) {
  // Only a negative limit means none; a limit of 0 is already reached by a score of 0.
  if (limit < 0) return 0;
  if (team1Score >= limit) return 1;
  if (team2Score >= limit) return 2;
  return 0;
}

int PlayerReachingScoreLimit(std::span<const int32_t> points, int32_t limit) {
  if (limit < 0) return -1;
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    if (points[i] >= limit) return i;
  }
  return -1;
}
