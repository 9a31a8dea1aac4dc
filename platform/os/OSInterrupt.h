#pragma once
// The interrupt lock. The console ran interrupt handlers and a single core; here
// one global lock stands for "interrupts disabled". Interrupt-level callbacks
// (alarms, retraces, GPU tokens) run holding it on the clock's or the GPU's thread.
// Every platform call that waits releases it while waiting and takes it back after.
// It is not counted: a thread that holds it and disables again gets false, and
// restoring with false does nothing.

// Takes the lock; returns whether the caller did not hold it before.
bool OSDisableInterrupts();
// Releases the lock when the caller holds it; returns whether it was not held.
bool OSEnableInterrupts();
// Releases the lock when `enabled` is true (the value OSDisableInterrupts returned).
bool OSRestoreInterrupts(bool enabled);
