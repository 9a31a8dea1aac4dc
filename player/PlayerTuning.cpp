/*
 * Defines the shared tuning record, which PlayerRegistrations::StartUp sets to its defaults.
 */
#include "player/PlayerTuning.h"

SPlayerTuning g_playerTuning;
