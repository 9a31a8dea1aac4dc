/*
 * Gives each debug-movie query a fixed answer and ignores its arguments.
 */
#include "ui/VyxDebug.h"

int32_t VyxDebugIsPlaying(int32_t) { return -1; }

bool VyxCallFunction(const char*, const char*) { return false; }
