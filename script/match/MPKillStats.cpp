// The kill messages of a multiplayer match: one line for every player but the victim,
// one for the victim.
#include <cstdio>

#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/services/ScriptSteps.h"

namespace {

using System::StringTable;

// The message type of both lines (white).
constexpr int32_t kKillMessageType = 0;
constexpr size_t kLineBytes = 256;

const char* NameOf(IAvatarContext* avatar) {
  const bool multiplayer = avatar != nullptr && avatar->IsPlayer() && avatar->IsMultiplayerPlayer();
  return multiplayer ? avatar->GetMultiplayerName() : "";
}

// The formatted text copied out of the shared format buffer into `line`; false (the
// line left empty) when the string table has no text for the id.
bool Format(char (&line)[kLineBytes], uint32_t id, const char* a1, const char* a2 = nullptr,
            const char* a3 = nullptr) {
  line[0] = '\0';
  const char* text = StringTable::FormatLocalizedString(id, a1, a2, a3);
  if (text == nullptr) return false;
  std::snprintf(line, sizeof line, "%s", text);
  return true;
}

uint32_t TeamVerb(IAvatarContext* victim, IAvatarContext* killer) {
  if (victim == killer) return MPUtilities::kTextKilledSelfVerb;
  return victim->GetTeamEnum() != killer->GetTeamEnum() ? MPUtilities::kTextKilledEnemyVerb
                                                        : MPUtilities::kTextKilledTeamMateVerb;
}

}  // namespace

void MPUtilities::UpdateKillStats(IAvatarContext* victim, IAvatarContext* killer) {
  if (victim == nullptr || killer == nullptr) return;
  const bool suicide = victim == killer;
  const char* killerName = NameOf(killer);
  const char* victimName = suicide ? "" : NameOf(victim);

  char line[kLineBytes];
  bool formatted = false;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    const char* verb = StringTable::Find(TeamVerb(victim, killer));
    formatted = Format(line, kTextTeamKillLine, killerName, verb != nullptr ? verb : "", victimName);
  } else if (suicide) {
    const char* self = StringTable::Find(kTextKilledSelfVerb);
    formatted = Format(line, kTextFreeForAllKillLine, killerName, self != nullptr ? self : "");
  } else {
    formatted = Format(line, kTextFreeForAllKillLine, killerName, victimName);
  }
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (formatted && steps.showAllPlayersMessage != nullptr) steps.showAllPlayersMessage(kKillMessageType, line, victim);
  if (steps.showPlayerMessage == nullptr) return;

  if (suicide) {
    const char* own = StringTable::Find(kTextYouKilledYourself);
    steps.showPlayerMessage(victim, kKillMessageType, own != nullptr ? own : kYouKilledYourselfFallback);
  } else if (Format(line, kTextKilledBy, killerName)) {
    steps.showPlayerMessage(victim, kKillMessageType, line);
  }
}
