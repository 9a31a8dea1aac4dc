#pragma once
// Operating-system threads. Each platform thread runs on a host thread with a host
// stack; the stack a caller passes is recorded but not run on. Priorities (0 runs
// first, 31 last) are stored, read back and order every wait queue of this layer;
// the host does not schedule by them.
//
// Stopping a thread asks it to stop: it ends when it next waits in a platform call
// (or at once if it is waiting), by unwinding its stack. Nothing is cancelled
// asynchronously.

#include <cstdint>

struct OSThread;

struct OSThreadQueue {
  OSThread* head;
  OSThread* tail;
};

struct OSThreadLink {
  OSThread* next;
  OSThread* prev;
};

using OSThreadEntry = void* (*)(void* argument);

enum : uint16_t {
  OS_THREAD_STATE_NONE = 0,  // never created, or stopped before it started
  OS_THREAD_STATE_READY = 1,
  OS_THREAD_STATE_RUNNING = 2,
  OS_THREAD_STATE_WAITING = 4,
  OS_THREAD_STATE_MORIBUND = 8,  // ended
};

enum : uint16_t { OS_THREAD_ATTR_DETACH = 1 };

inline constexpr int32_t OS_PRIORITY_MIN = 0;   // runs first
inline constexpr int32_t OS_PRIORITY_MAX = 31;  // runs last

namespace kestrel::os {
struct HostThread;
}

// A thread record. Plain data: it may live in zero-filled memory, and
// OSCreateThread fills it.
struct OSThread {
  uint16_t state;
  uint16_t attributes;
  int32_t suspendCount;
  int32_t priority;
  OSThreadQueue* queue;  // the queue this thread waits in, if any
  OSThreadLink link;     // its place in that queue
  OSThreadQueue joinQueue;
  void* stackTop;
  uint32_t stackSize;
  void* result;
  OSThreadEntry entry;
  void* argument;
  kestrel::os::HostThread* host;
};

void OSInitThreadQueue(OSThreadQueue* queue);

// Creates a suspended thread; OSResumeThread starts it. False when the priority is
// out of range or the host refuses the thread.
bool OSCreateThread(OSThread* thread, OSThreadEntry entry, void* argument, void* stackTop,
                    uint32_t stackSize, int32_t priority, uint16_t attributes);
// Lowers the suspend count and starts the thread when it reaches 0; returns the
// count before the call.
int32_t OSResumeThread(OSThread* thread);
// Asks the thread to stop (see above). The calling thread itself stops at once.
void OSCancelThread(OSThread* thread);
// Ends the calling thread with the given result.
[[noreturn]] void OSExitThread(void* result);
// Waits until the thread has ended; stores its result when asked. False for a
// thread that was never started.
bool OSJoinThread(OSThread* thread, void** result);
bool OSIsThreadTerminated(OSThread* thread);
OSThread* OSGetCurrentThread();
bool OSSetThreadPriority(OSThread* thread, int32_t priority);
int32_t OSGetThreadPriority(OSThread* thread);
void OSYieldThread();

// Waits in the queue until OSWakeupThread wakes it. Releases the interrupt lock
// while waiting when the caller holds it, and takes it again before returning.
void OSSleepThread(OSThreadQueue* queue);
// Wakes every thread waiting in the queue.
void OSWakeupThread(OSThreadQueue* queue);

// Host additions. The program's start-up makes its main thread a platform thread;
// the exit chain stops and joins every platform thread but the caller.
void OSRegisterMainThread();
// Whether the caller is the thread that registered itself as the main thread.
bool OSIsMainThread();
void OSStopAllThreads();
// Headless, waits until every other platform thread waits in a platform call, without
// the clock moving: work handed to other threads before the call (a read, a job) has
// gone as far as it can at this instant, whichever thread the host ran first. Threads
// that settle at one instant go on one at a time, in the clock's order. With a real
// clock, or before the clock starts, it returns at once.
void OSWaitForOtherThreads();
