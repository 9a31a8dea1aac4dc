/*
 * Checks that a reset press stays pending until one read consumes it, and that a power press runs
 * the registered callback before returning, with interrupts already disabled.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/OSInterrupt.h"
#include "platform/os/OSReset.h"

TEST(OSReset, APressIsSeenByTheNextReadOnly) {
  EXPECT_FALSE(OSGetResetButtonState());
  OSPressResetButton();
  EXPECT_TRUE(OSGetResetButtonState());
  EXPECT_FALSE(OSGetResetButtonState());
}

TEST(OSReset, PowerCallsTheCallbackAtInterruptLevel) {
  static std::atomic<int> calls{0};
  static std::atomic<bool> atInterruptLevel{false};
  // Statics outlive one run, so both are reset for repeats in the same process.
  calls = 0;
  atInterruptLevel = false;
  const OSPowerCallback previous = OSSetPowerCallback([] {
    ++calls;
    atInterruptLevel = !OSDisableInterrupts();  // already held
  });
  OSPressPowerButton();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(atInterruptLevel);
  OSSetPowerCallback(previous);
}
