#pragma once
// The clock of the host layer: the console's time base, and the timed events
// (alarms, video retraces) that fire on it.
//
// Headless, time is virtual. It stands still while any platform thread runs, and
// when every one of them waits inside a platform call it jumps to the next due
// event. Reads, jobs and GPU work queued before a frame wait therefore finish first,
// and a run is the same frame by frame every time. With a window the clock is the
// real one.
//
// Events fire on the clock's own thread, inside the fire guard that the OS layer
// installs (its interrupt lock), one at a time and in order of due time, then of
// scheduling. Events scheduled at one clock instant by threads that run side by side
// are ordered as a single-core console would have run those threads: events
// scheduled by the clock's own thread (interrupt level) first, then by the scheduling
// thread's priority, then by its creation order; one thread's events keep their
// order. A run is then the same event by event every time.

#include <cstdint>

namespace kestrel::host {

using Ticks = int64_t;

// Time-base ticks per second: the console's bus clock divided by four.
inline constexpr Ticks kTimeBaseRate = 60'750'000;

enum class ClockMode { Virtual, RealTime };

// Starts the clock's thread. Time starts at 0. A second call does nothing.
void ClockStart(ClockMode mode);
// Stops and joins the clock's thread; pending events are dropped.
void ClockStop();
bool ClockIsVirtual();
// Whether the clock's thread runs on virtual time: started, and not real time.
bool ClockRunsVirtual();

Ticks ClockNow();

using ClockEventId = uint64_t;
using ClockFireFunction = void (*)(void* context);

// Where the scheduling thread stands among the threads that run at one instant:
// its priority (lower runs first) and its creation order (lower was made first).
struct ClockOrder {
  int32_t priority = 0;
  uint64_t creation = 0;
};

// Schedules fire(context) for the given time (now or earlier fires as soon as the
// clock may move). Returns an id for ClockCancel; never 0. The order is ignored when
// called from the clock's own thread.
ClockEventId ClockSchedule(Ticks due, ClockFireFunction fire, void* context, ClockOrder order = {});
// Removes a pending event. False when it has fired or is firing.
bool ClockCancel(ClockEventId id);

// Bookkeeping of platform threads, called by the OS layer: a thread that starts or
// is woken counts as running (the waker counts it, so that no moment passes in which
// a woken thread looks idle); one that blocks in a platform wait or ends does not.
void ClockThreadRunning();
void ClockThreadWaiting();
int ClockRunningThreads();

// The OS layer's interrupt lock, taken around taking and firing each event.
void ClockSetFireGuard(void (*enter)(), void (*leave)());

}  // namespace kestrel::host
