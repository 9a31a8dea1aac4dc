/*
 * Ends a team round on points: the override hands both sides' round points and the limit to
 * TeamReachingScoreLimit and starts the round end for the side it names.
 */
#include "script/objectives/ObjectiveTeamDeathmatch.h"

#include "game/SCoreGameSettings.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/RoundStandings.h"
#include "scriptobjects/BSObjectClassInfo.h"

void ObjectiveTeamDeathmatch::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveTeamDeathmatchConstructor, 1); }

void ObjectiveTeamDeathmatch::ObjectiveTeamDeathmatchConstructor(BSObject* object, bool create) {
  CreateOrDeleteScoreLimitMode<ObjectiveTeamDeathmatch>(object, create, CGameSettings::kObjectiveTeamPoints, true);
}

void ObjectiveTeamDeathmatch::EndRoundAtScoreLimit(int32_t limit) {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return;
  const int winner = TeamReachingScoreLimit(core->mpTeamRoundPoints[0], core->mpTeamRoundPoints[1], limit);
  // 0 means no winner yet, and the round goes on; another result is used as the ETeam value as it
  // stands.
  if (winner == 0) return;
  MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(winner), nullptr);
}
