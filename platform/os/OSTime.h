#pragma once
// The time base: a 64-bit tick count from the start of the run, at the console's
// time-base rate. Headless it is the virtual clock of platform/host.

#include <cstdint>

using OSTime = int64_t;
using OSTick = uint32_t;

inline constexpr int64_t OS_TIMER_CLOCK = 60'750'000;  // ticks per second

OSTime OSGetTime();
OSTick OSGetTick();  // the low 32 bits of OSGetTime

constexpr OSTime OSMillisecondsToTicks(int64_t ms) { return ms * (OS_TIMER_CLOCK / 1000); }
constexpr OSTime OSMicrosecondsToTicks(int64_t us) { return us * OS_TIMER_CLOCK / 1'000'000; }
constexpr int64_t OSTicksToMilliseconds(OSTime ticks) { return ticks / (OS_TIMER_CLOCK / 1000); }
