#pragma once
// A local player's rank widget (1 to 4, from the string table). The HUD draws nothing
// (ui/hud/CHeadsUpDisplay.h), so the rank is not shown.

namespace hud {

class HudRanking {
 public:
  static void SetRanking(int rank);
};

}  // namespace hud
