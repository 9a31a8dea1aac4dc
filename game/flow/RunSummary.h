#pragma once
// The one summary the program prints at exit: frames run, levels loaded, host time
// per frame, and the free space of each heap.

#include <cstdint>

void RecordFrameHostTime(int64_t nanoseconds);
void RecordLevelLoaded();
void PrintRunSummary();
