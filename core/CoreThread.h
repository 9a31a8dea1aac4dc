#pragma once
// Threads on the core's priority scale: +3 (highest) to -3 (lowest), mapped to OS
// priorities 0, 5, 10, 16, 20, 25, 31; any other value is taken as 0.
//
// Wherever a thread is named, null means the main thread (recorded by THREAD_init)
// and THREAD_CURRENT the calling thread.

#include <cstdint>

#include "platform/os/OSThread.h"

inline OSThread* const THREAD_CURRENT = reinterpret_cast<OSThread*>(~uintptr_t{0});

int32_t THREAD_OSPriority(int corePriority);
int THREAD_CorePriority(int32_t osPriority);

void THREAD_init();
// Creates and starts a detached thread; the stack block is the caller's (recorded,
// painted by callers, but the host runs the thread on a host stack). 1 on success.
int THREAD_createparam(OSThread* thread, OSThreadEntry entry, void* argument, void* stackBase,
                       uint32_t stackSize, int corePriority);
// 1 when the thread has ended already; otherwise asks it to stop and returns 1.
// Null names no thread here and gives 0.
int THREAD_destroy(OSThread* thread);
int THREAD_setpriority(OSThread* thread, int corePriority);
int THREAD_getpriority(OSThread* thread);
bool THREAD_iscurrent(OSThread* thread);
bool THREAD_testexit(OSThread* thread);
// Sleeps in 10 ms slices until the thread has ended; returns 1.
int THREAD_waitexit(OSThread* thread);
[[noreturn]] void THREAD_exit();
// Sleeps for the milliseconds; 0 only yields the processor.
void THREAD_yield(int milliseconds);
// Sleeps for that many time-base ticks, and at least a millisecond: the console's
// few-tick busy waits become real sleeps on the host. 0 only yields.
void THREAD_yieldticks(int64_t ticks);
// Sleeps as THREAD_yieldticks(ticks) does, again and again, until ready(context)
// holds at the end of a sleep. ready is asked on the clock's thread, with interrupts
// held, at the moment the sleeper would have woken to look: the thread wakes only
// when it has something to do, at the time a thread that woke every time would have
// found it, and an idle poll costs no thread hand-off. ready may only read state
// that is safe to read from there (atomics); it must not block. 0 ticks sleep a
// millisecond at a time.
void THREAD_yieldticksuntil(int64_t ticks, bool (*ready)(void* context), void* context);
