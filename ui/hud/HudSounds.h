#pragma once
// The HUD's own sounds (menu moves, notifications): an alias played at the scene's
// player, or at no node when the scene has none. Main thread.

#include <cstdint>

namespace hud {

void SendPlayerSound(uint32_t alias);

}  // namespace hud
