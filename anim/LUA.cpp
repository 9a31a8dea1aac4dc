#include "anim/LUA.h"

void LUAInit() {}
void LUAShutdown() {}
