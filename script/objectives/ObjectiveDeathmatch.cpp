/*
 * Ends a free-for-all round as soon as a player's round points reach the limit handed in, and
 * names that player, not a side, as the winner.
 */
#include "script/objectives/ObjectiveDeathmatch.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "game/SCoreGameSettings.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/RoundStandings.h"
#include "scriptobjects/BSObjectClassInfo.h"

void ObjectiveDeathmatch::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveDeathmatchConstructor, 1); }

void ObjectiveDeathmatch::ObjectiveDeathmatchConstructor(BSObject* object, bool create) {
  CreateOrDeleteScoreLimitMode<ObjectiveDeathmatch>(object, create, CGameSettings::kObjectiveIndividualPoints, false);
}

void ObjectiveDeathmatch::EndRoundAtScoreLimit(int32_t limit) {
  // Points by player index, so that the lowest index at the limit wins whichever
  // avatar slot holds it; an index without an avatar never reaches the limit.
  PlayerStanding standings[MPUtilities::kMaxStandings];
  IAvatarContext* avatars[MPUtilities::kMaxStandings] = {};
  const int count = MPUtilities::GetRoundStandings(standings, avatars);
  int32_t points[SCoreGameSettings::kLocalPlayers];
  std::fill(std::begin(points), std::end(points), std::numeric_limits<int32_t>::min());
  IAvatarContext* avatarOfIndex[SCoreGameSettings::kLocalPlayers] = {};
  // Standings come in avatar order and are re-sorted by player index. If slot 0 holds player 1 and
  // slot 1 player 0, both with 10 points at limit 10, player 0 wins and avatarOfIndex[0] gives the
  // avatar of slot 1.
  for (int i = 0; i < count; ++i) {
    points[standings[i].playerIndex] = standings[i].points;
    avatarOfIndex[standings[i].playerIndex] = avatars[i];
  }
  const int winner = PlayerReachingScoreLimit(points, limit);
  if (winner < 0) return;
  // Only an index filled from a standing can reach the limit, so the winner has an avatar entry
  // here.
  MultiPlayerLevelEnder::StartRoundEnd(ETEAM_NONE, avatarOfIndex[winner]->AsPlayer());
}
