/*
 * Holds the one shared table, constant-initialised with every step empty.
 */
#include "script/services/ScriptSteps.h"

constinit kestrel::script::Steps kestrel::script::g_steps;
