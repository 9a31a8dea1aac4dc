/*
 * Defines the shared tuning record, constant-initialised so that other static initialisers can
 * already read its defaults.
 */
#include "input/ControllerTuning.h"

constinit ControllerTuning g_controllerTuning;
