/*
 * Connects the game's service hooks to the objective list, the announcer and the current mode
 * object. FillObjectiveServices only stores the functions; each one looks up its target when
 * called, so the hooks can be filled before any level or mode exists.
 */
#include "script/match/ObjectiveServices.h"

#include <cstdint>

#include "game/CGameSettings.h"
#include "game/Services.h"
#include "player/level/PlayerObjectives.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/match/ObjectiveBaseClass.h"

namespace {

bool PlayerObjective(int index, kestrel::game::ObjectiveInfo* info) {
  const PlayerObjectives* objectives = PlayerObjectives::Instance();
  // Objectives are numbered from 1: with three of them, 1 to 3 pass and 0 or 4 is refused with
  // info left untouched. The PlayerObjectives instance must exist, as it is used without a null
  // test.
  if (index < 1 || index > objectives->GetNumTotalObjectives()) return false;
  int total = 0;
  int completed = 0;
  objectives->GetSubObjectiveStatus(index, &total, &completed);
  info->type = static_cast<uint8_t>(objectives->GetObjectiveType(index));
  info->status = objectives->GetObjectiveStatus(index) ? 1 : 0;
  info->subObjectivesDone = static_cast<uint8_t>(completed);
  info->subObjectivesTotal = static_cast<uint8_t>(total);
  info->text = objectives->GetObjectiveText(index);
  return true;
}

void Announce(bool teamMessage, int teamOrPlayer, int32_t message) {
  if (teamMessage) {
    MultiPlayerNarrator::BroadcastTeamSpecificMessage(message, teamOrPlayer);
  } else {
    MultiPlayerNarrator::BroadcastPlayerSpecificMessage(message, teamOrPlayer);
  }
}

// The leader the scoring keeps on the level's mode object: the leading side in a team
// game, else the leading player; -1 (none) without a mode object.
int32_t GetLeader() {
  const ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
  if (mode == nullptr) return ObjectiveBaseClass::kNone;
  return g_GameSettings.IsMultiplayerTeamGame() ? mode->GetLeadingTeam() : mode->GetLeadingPlayer();
}

// Picks the field by the same team-game test as GetLeader, so a stored leader is read back from
// where it was written. Without a mode object the value is dropped.
void SetLeader(int32_t leader) {
  ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
  if (mode == nullptr) return;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    mode->SetLeadingTeam(leader);
  } else {
    mode->SetLeadingPlayer(leader);
  }
}

}  // namespace

void FillObjectiveServices() {
  kestrel::game::Services& game = kestrel::game::g_services;
  game.playerObjective = PlayerObjective;
  game.mpAnnounce = Announce;
  game.mpGetLeader = GetLeader;
  game.mpSetLeader = SetLeader;
}
