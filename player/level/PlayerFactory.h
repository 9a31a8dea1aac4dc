#pragma once
// Makes the local players the level load owns, and the class-wide clean-ups of the
// players the level's restart and shutdown run. A player made here is destroyed
// through its interface (the scene's shutdown destroys its avatars).

#include "player/interfaces/ILocalPlayer.h"

namespace PlayerFactory {

// A new single-player or multiplayer player; null when memory is short.
ILocalPlayer* CreateSinglePlayer();
ILocalPlayer* CreateMultiplayerPlayer();

// Releases the avatar models the multiplayer players hold (a restart or shutdown).
void ReleaseEveryAvatarModel();
// The player interactive sequences' controllers: cleared at a restart, freed at the
// level's shutdown.
void PICSCleanup();
void PICSShutdown();

}  // namespace PlayerFactory
