#include "ui/hud/HudRanking.h"

namespace hud {

void HudRanking::SetRanking(int) {}

}  // namespace hud
