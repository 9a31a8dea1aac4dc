#pragma once
// The periodic tick timer. An alarm posts a tick to the timer thread at the rate
// given, and the thread counts it, so ticks are never counted at interrupt level.
// `libticks` schedules the synchronous tasks and moves with `ticks`.

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> TIMERhz;
extern std::atomic<uint32_t> ticks;
extern std::atomic<uint32_t> libticks;

// Once: starts the timer at the rate (0 means 100) and returns it; a second call
// returns the stored rate and changes nothing.
int32_t TIMER_init(int32_t rate);
// Moves the ticks to fall at `origin` plus whole periods, from the next one after now;
// the counts go on. Nothing when the timer is not running.
void TIMER_rephase(int64_t origin);
// Cancels the alarm and stops the timer thread (on the exit chain).
void TIMER_restore();
uint32_t TIMER_gettick();
int32_t TIMER_getfrequency();
// Ticks since the previous call, from one reference point shared by all callers.
uint32_t TIMER_elapsedticks();
