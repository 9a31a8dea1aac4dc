/*
 * Holds the game-flow hooks; an empty level hook answers false.
 */
#include "input/InputServices.h"

namespace kestrel::input {

constinit Services g_services;

bool LevelPlaying() { return g_services.levelPlaying != nullptr && g_services.levelPlaying(); }

}  // namespace kestrel::input
