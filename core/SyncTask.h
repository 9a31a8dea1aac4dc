#pragma once
// Synchronous tasks: callbacks run from the main loop and from every blocking wait
// (file waits, the save manager, movies, the font loader), each at its own interval
// of library ticks. A task is never entered twice at once: not from a nested run
// inside itself, and not from a run on another thread.

#include <cstdint>

using SyncTaskCallback = uint32_t (*)(uint32_t argument, int32_t ticksLate);

inline constexpr int kSyncTaskSlots = 16;

void SYNCTASK_init();
// Interval -1: every run; 0: at most once a tick; otherwise every `interval`
// ticks, first after `delay`. A callback already present keeps its slot and is
// rescheduled. Returns the slot, or -1 when the table is full.
int SYNCTASK_add(SyncTaskCallback callback, int32_t interval, int32_t delay);
void SYNCTASK_del(SyncTaskCallback callback);
// Runs every due task in slot order; returns the OR of their results.
uint32_t SYNCTASK_run(uint32_t argument);
