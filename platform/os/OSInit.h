#pragma once
// Brings up the OS layer: its interrupt lock becomes the guard of the clock's
// events. Every program's start-up calls it before starting the clock; the memory
// start-up calls it again, which does nothing.

void OSInit();
