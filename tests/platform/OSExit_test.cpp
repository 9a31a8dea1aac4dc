#include "platform/os/OSExit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/OSThread.h"

namespace {

// A game's exit handler of two steps whose first stops the platform thread running
// the chain, as a level's shutdown stops the loader's threads. Each step is forgotten
// as it starts, as the game's own handler does.
void TwoStepsTheFirstStoppingItsThread() {
  static bool stopStepLeft = true;
  static bool reportStepLeft = true;
  if (stopStepLeft) {
    stopStepLeft = false;
    OSCancelThread(nullptr);
  }
  if (reportStepLeft) {
    reportStepLeft = false;
    std::fputs("the second step ran\n", stderr);
  }
}

void EndTheProgramFromAPlatformThread() {
  static OSThread thread;
  alignas(32) static uint8_t stack[4096];
  OSSetGameExitHandler(TwoStepsTheFirstStoppingItsThread);
  OSCreateThread(&thread, [](void*) -> void* { OSExitProgram(3); }, nullptr, stack + sizeof stack,
                 sizeof stack, 16, 0);
  OSResumeThread(&thread);
  OSJoinThread(&thread, nullptr);
  std::_Exit(99);  // the thread ended and the program went on: the fault this guards against
}

}  // namespace

// Ends the program in a child process started afresh, so the platform threads are all
// there as in a run.
TEST(OSExitDeathTest, AChainThatStopsItsOwnThreadStillEndsTheProgram) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheProgramFromAPlatformThread(), testing::ExitedWithCode(3), "the second step ran");
  GTEST_FLAG_SET(death_test_style, style);
}

namespace {

void AskForTheCurrentThreadAtExit() {
  if (OSGetCurrentThread() == nullptr) std::_Exit(98);
  std::fputs("the exit handler found its thread\n", stderr);
}

void EndTheProgramFromTheMainThreadThroughExitHandlers() {
  OSRegisterMainThread();
  std::atexit(AskForTheCurrentThreadAtExit);
  OSExitProgram(4);
}

}  // namespace

// The program's stop runs from exit handlers, after the main thread's own storage is
// gone; the platform calls it makes there still find the main thread.
TEST(OSExitDeathTest, ExitHandlersOnTheMainThreadStillFindIt) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheProgramFromTheMainThreadThroughExitHandlers(), testing::ExitedWithCode(4),
              "the exit handler found its thread");
  GTEST_FLAG_SET(death_test_style, style);
}
