/*
 * Supplies the functions behind two of the game's service hooks: one copies an objective entry
 * into the caller's record, the other passes an announcement to the narrator.
 * FillObjectiveServices stores both in the shared services table.
 */
#include "script/ObjectiveServices.h"

#include <cstdint>

#include "game/Services.h"
#include "script/MultiPlayerNarrator.h"
#include "script/PlayerObjectives.h"

namespace {

bool PlayerObjective(int index, kestrel::game::ObjectiveInfo* info) {
  const PlayerObjectives* objectives = PlayerObjectives::Instance();
  // Entries count from 1, so 0 is refused as well as anything past the total. On false, info is
  // left untouched.
  if (index < 1 || index > objectives->GetNumTotalObjectives()) return false;
  const unsigned entry = static_cast<unsigned>(index);
  int total = 0;
  int completed = 0;
  objectives->GetSubObjectiveStatus(entry, &total, &completed);
  info->type = objectives->GetObjectiveType(entry);
  info->status = objectives->GetObjectiveStatus(entry) ? 1 : 0;
  info->subObjectivesDone = static_cast<uint8_t>(completed);
  info->subObjectivesTotal = static_cast<uint8_t>(total);
  info->text = objectives->GetObjectiveText(entry);
  return true;
}

// The flag decides whether teamOrPlayer is read as a team or as a player.
void Announce(bool teamMessage, int teamOrPlayer, int32_t message) {
  if (teamMessage) {
    MultiPlayerNarrator::BroadcastTeamSpecificMessage(message, teamOrPlayer);
  } else {
    MultiPlayerNarrator::BroadcastPlayerSpecificMessage(message, teamOrPlayer);
  }
}

}  // namespace

void FillObjectiveServices() {
  kestrel::game::Services& game = kestrel::game::g_services;
  game.playerObjective = PlayerObjective;
  game.mpAnnounce = Announce;
}
