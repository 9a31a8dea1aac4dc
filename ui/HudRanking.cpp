#include "ui/HudRanking.h"

namespace hud {

void HudRanking::SetRanking(int) {}

}  // namespace hud
