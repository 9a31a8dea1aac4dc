#pragma once
// How a multiplayer round is decided from the players' standings: the winner when the
// match clock runs out, and the tie-break that settles a tie it leaves. Plain
// decisions over the players' round points and kills, so that the game loop's clock,
// the round end and their tests share them. Main thread.

#include <cstdint>
#include <span>

struct PlayerStanding {
  int playerIndex = 0;  // 0 to 3
  int team = 0;         // ETeam: 0 none, 1 Allies, 2 Axis
  int32_t points = 0;   // round points
  int32_t kills = 0;    // round kills
};

// The outcome of a decision: a side, or one of the standings (its position in the
// list given), or neither for a tie.
struct RoundDecision {
  int team = 0;
  int standing = -1;
  bool IsTie() const { return team == 0 && standing < 0; }
};

// The clock's winner. A team game compares the two team scores. A free-for-all walks
// the standings in order: more points lead; equal points go to more kills, except in
// deathmatch, where equal points are a tie without looking at kills. No standings: a
// tie.
RoundDecision DecideClockWinner(bool teamGame, bool deathmatch, int32_t team1Score, int32_t team2Score,
                                std::span<const PlayerStanding> standings);

// The tie-break. A team game: the side whose players made more kills (sides 1 and 2
// only). A free-for-all: among the players tied on the best points only, the one with
// strictly more kills than every other of them; equal kills stay tied. (A player off
// the top score never wins the tie-break, whatever his kills.)
RoundDecision DecideTieBreak(bool teamGame, std::span<const PlayerStanding> standings);

// The side whose round score reached the score limit, side 1 looked at first (both in
// the same frame: side 1); 0 for none. A limit below 0 is "none" and is never
// reached.
int TeamReachingScoreLimit(int32_t team1Score, int32_t team2Score, int32_t limit);
// The lowest player index whose round points reached the score limit; -1 for none
// (always for a limit below 0).
int PlayerReachingScoreLimit(std::span<const int32_t> points, int32_t limit);
