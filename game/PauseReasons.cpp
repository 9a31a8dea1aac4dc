/*
 * Defines the shared pause bits, constant-initialised so start-up code already reads 0.
 */
#include "game/PauseReasons.h"

constinit uint16_t kestrel::game::g_pauseReasons = 0;
