#pragma once
// The player class of the local player a port drives (input/PortPlayer.h finds its
// avatar), for tests that look inside the player.

#include "input/PortPlayer.h"
#include "player/Player/Player.h"
#include "scene/IAvatarContext.h"

namespace kestrel::test {

// Null when no avatar of the scene is driven by the port.
inline Player* LocalPlayerOfPort(int port) {
  IAvatarContext* avatar = PlayerOfPort(port).avatar;
  return avatar != nullptr ? avatar->AsPlayer() : nullptr;
}

}  // namespace kestrel::test
