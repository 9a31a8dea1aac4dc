#include "game/flow/SplitScreenMatch.h"

#include <algorithm>

#include "core/Print.h"
#include "game/SCoreGameSettings.h"
#include "script/match/MapCycle.h"

void SetUpSplitScreenMatch(SCoreGameSettings& core, int players, int rotation) {
  if (players < 2) return;
  const int count = std::min(players, SCoreGameSettings::kLocalPlayers);
  core.mpGameFlags |= SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
  core.mpPlayerCount = static_cast<uint8_t>(count);
  for (int index = 0; index < count; ++index) {
    SMPPlayerSlot& slot = core.mpPlayers[index];
    slot.team = static_cast<int8_t>(index % 2);
    slot.playerClass = 0;
    slot.controllerId = static_cast<uint8_t>(index);
    slot.screenId = static_cast<uint8_t>(index);
    slot.indexByte = static_cast<uint8_t>(index);
  }
  if (rotation < 0) return;
  GameSettings::MapCycle::Flow flow = GameSettings::MapCycle::kTugOfWar;
  if (rotation > 0xFF || !GameSettings::MapCycle::FlowOfPreset(static_cast<uint8_t>(rotation), &flow)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SplitScreenMatch: no map rotation file has the number %d; the start level is "
                 "played alone\n", rotation);
    return;
  }
  core.mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
  core.mpObjective = flow;
  core.mpMapCycleFileType = static_cast<uint8_t>(rotation);
}
