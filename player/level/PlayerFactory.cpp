/*
 * Creates both kinds of local player behind ILocalPlayer and forwards restart and shutdown
 * clean-up to class-wide functions, so callers need none of the concrete player headers.
 */
#include "player/level/PlayerFactory.h"

#include "player/Player/PlayerSP.h"
#include "player/control/PlayerICSController.h"
#include "player/PlayerMP/PlayerMP.h"

namespace PlayerFactory {

ILocalPlayer* CreateSinglePlayer() { return new PlayerSP; }

ILocalPlayer* CreateMultiplayerPlayer() { return new PlayerMP; }

void ReleaseEveryAvatarModel() { PlayerMP::ReleaseEveryAvatarModel(); }

void PICSCleanup() { CinematicTools::PlayerICSController::CleanUpForRestart(); }

void PICSShutdown() { CinematicTools::PlayerICSController::ShutDownAll(); }

}  // namespace PlayerFactory
