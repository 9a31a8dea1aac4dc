/*
 * Holds the one step table, constant-initialized with every hook null.
 */
#include "player/interfaces/PlayerSteps.h"

constinit kestrel::player::Steps kestrel::player::g_steps;
