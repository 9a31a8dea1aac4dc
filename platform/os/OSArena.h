#pragma once
// The free memory of the two banks that the program may lay its heaps over. The
// second bank's free memory starts after the persistent block (OSRestart.h).

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
