/*
 * Writes a split-screen match into the caller's core settings block in two independent steps, both
 * of which do nothing below two players. The first sets the match flags, the player slots and, if
 * asked, the map rotation. The second replaces just the rules for which the options give a usable
 * value.
 */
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
    // Players 0 and 2 get team 0, and players 1 and 3 get team 1.
    slot.team = static_cast<int8_t>(index % 2);
    slot.playerClass = 0;
    slot.controllerId = static_cast<uint8_t>(index);
    slot.screenId = static_cast<uint8_t>(index);
    slot.indexByte = static_cast<uint8_t>(index);
  }
  if (rotation < 0) return;
  GameSettings::MapCycle::Flow flow = GameSettings::MapCycle::kTugOfWar;
  // The range test comes before the cast, which would otherwise turn 256 into rotation 0.
  if (rotation > 0xFF || !GameSettings::MapCycle::FlowOfPreset(static_cast<uint8_t>(rotation), &flow)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SplitScreenMatch: no map rotation file has the number %d; the start level is "
                 "played alone\n", rotation);
    return;
  }
  core.mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
  core.mpObjective = flow;
  core.mpMapCycleFileType = static_cast<uint8_t>(rotation);
}

void SetSplitScreenMatchRules(SCoreGameSettings& core, int players, int variation, int minutes, int scoreLimit) {
  if (players < 2) return;
  // The variation is the high four bits of the checkpoint flags.
  if (variation >= 0 && variation <= 15) {
    // Variation 3 on flags of 0x25 gives 0x35.
    core.checkpoint.checkpointFlags =
        static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | static_cast<uint8_t>(variation << 4));
  }
  if (minutes > 0) core.mpMaxTime = static_cast<uint8_t>(std::min(minutes, 99));
  // The limit is stored in one byte, so 300 is held at 255 instead of wrapping to 44.
  if (scoreLimit > 0) core.mpFragLimit = static_cast<uint8_t>(std::min(scoreLimit, 255));
}
