// The team and player colours of a multiplayer match, set by the HUD definition.
#include "script/match/MPUtilities.h"

namespace {

CColor teamColors[MPUtilities::kTeamColors];
CColor playerColors[MPUtilities::kPlayerColors];

}  // namespace

void MPUtilities::InitClass() {
  // The entry of ETEAM_2 is not written here and keeps its colour from before until SetTeamColor
  // replaces it.
  teamColors[ETEAM_NONE] = teamColors[ETEAM_1] = CColor{0, 0, 0, 0};
  for (CColor& color : playerColors) color = CColor{0, 0, 0, 0};
}

void MPUtilities::SetTeamColor(int team, CColor color) {
  if (team >= 0 && team < kTeamColors) teamColors[team] = color;
}

CColor MPUtilities::GetTeamColor(int team) { return team >= 0 && team < kTeamColors ? teamColors[team] : CColor{}; }

void MPUtilities::SetPlayerColor(int player, CColor color) {
  if (player >= 0 && player < kPlayerColors) playerColors[player] = color;
}

CColor MPUtilities::GetPlayerColor(int player) {
  return player >= 0 && player < kPlayerColors ? playerColors[player] : CColor{};
}

uint32_t MPUtilities::PackColor(CColor color) {
  // Red, green and blue are widened to unsigned first; left to promote to int, a red of 128 or
  // more would land in the sign bit. Red 1, green 2, blue 3, alpha 4 gives 0x01020304.
  return static_cast<uint32_t>(color.r) << 24 | static_cast<uint32_t>(color.g) << 16 |
         static_cast<uint32_t>(color.b) << 8 | color.a;
}
