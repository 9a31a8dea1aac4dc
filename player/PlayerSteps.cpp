/*
 * Defines the one step table, constant-initialised before any run-time initialiser reads it.
 */
#include "player/PlayerSteps.h"

constinit kestrel::player::Steps kestrel::player::g_steps;
