/*
 * Exercises services whose state belongs to the whole process: the task table, the tick counter,
 * the exit chain, the print channels and the pad records. Because that state outlives a single
 * test, the task tests reset the table before use and the print tests switch back on or restore
 * channels they changed. The exit chain is run only in child processes, since running it here
 * would disturb the test program itself. Task callbacks report through their return bits and
 * through a shared call log.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/MemCopy.h"
#include "core/Pad.h"
#include "core/Print.h"
#include "core/SyncTask.h"
#include "core/Timer.h"
#include "core/Vesk.h"
#include "platform/os/OSTime.h"

namespace {

std::vector<std::string> g_calls;

// Each task returns a bit of its own, so the result of a run shows which tasks ran: 1 for A, 2 for
// B, 3 for both.
uint32_t TaskA(uint32_t, int32_t) {
  g_calls.push_back("A");
  return 1;
}
uint32_t TaskB(uint32_t, int32_t) {
  g_calls.push_back("B");
  return 2;
}
uint32_t Nested(uint32_t, int32_t) {
  g_calls.push_back("nested");
  SYNCTASK_run(0);  // must not enter this task again
  return 4;
}

}  // namespace

TEST(SyncTask, IntervalsDelaysAndSlotReuse) {
  TIMER_init(100);
  SYNCTASK_init();
  g_calls.clear();
  EXPECT_EQ(SYNCTASK_add(TaskA, -1, 0), 0);  // every run
  EXPECT_EQ(SYNCTASK_add(TaskB, 0, 0), 1);   // at most once a tick
  EXPECT_EQ(SYNCTASK_run(0), 3u);
  EXPECT_EQ(SYNCTASK_run(0), 1u);  // B waits for the next tick
  // The tick counter advances on its own, so the test polls until it changes; only then is B due
  // again.
  const uint32_t tick = libticks.load();
  while (libticks.load() == tick) THREAD_yield(1);
  EXPECT_EQ(SYNCTASK_run(0), 3u);
  // Adding B again reuses its slot and reschedules it 5 ticks out.
  EXPECT_EQ(SYNCTASK_add(TaskB, 0, 5), 1);
  EXPECT_EQ(SYNCTASK_run(0), 1u);
  SYNCTASK_del(TaskA);
  SYNCTASK_del(TaskB);
  EXPECT_EQ(SYNCTASK_run(0), 0u);
}

TEST(SyncTask, NestedRunSkipsTheRunningTaskButNotTheOthers) {
  SYNCTASK_init();
  g_calls.clear();
  SYNCTASK_add(Nested, -1, 0);
  SYNCTASK_add(TaskA, -1, 0);
  EXPECT_EQ(SYNCTASK_run(0), 5u);
  // Nested logs itself, its inner run calls A, and then the outer run reaches A too. The result is
  // still 4 + 1 = 5.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"nested", "A", "A"}));
  // Empties the table so that these tasks do not run in a later test.
  SYNCTASK_init();
}

// Each N yields a separate function. Adding the same callback twice reuses its slot, so filling
// the table takes distinct ones.
template <int N>
uint32_t NumberedTask(uint32_t, int32_t) {
  return N;
}

template <int... N>
std::vector<SyncTaskCallback> NumberedTasks(std::integer_sequence<int, N...>) {
  return {NumberedTask<N>...};
}

TEST(SyncTask, FullTableRefusesAnotherTask) {
  SYNCTASK_init();
  const auto tasks = NumberedTasks(std::make_integer_sequence<int, kSyncTaskSlots + 1>{});
  for (int i = 0; i < kSyncTaskSlots; ++i) EXPECT_EQ(SYNCTASK_add(tasks[i], -1, 0), i);
  EXPECT_EQ(SYNCTASK_add(tasks[kSyncTaskSlots], -1, 0), -1);
  SYNCTASK_init();
}

TEST(Timer, RunsAtOneHundredHertzAndKeepsItsFirstRate) {
  EXPECT_EQ(TIMER_init(0), 100);
  EXPECT_EQ(TIMER_init(30), 100);
  EXPECT_EQ(TIMER_getfrequency(), 100);
  // Reading the elapsed ticks also resets them, so this call drops what built up before the
  // measurement.
  TIMER_elapsedticks();
  const uint32_t start = TIMER_gettick();
  THREAD_yield(1000);
  const uint32_t elapsed = TIMER_gettick() - start;
  // 1000 ms at 100 Hz is 100 ticks; one either way allows for where in a tick the wait begins and
  // ends.
  EXPECT_GE(elapsed, 99u);
  EXPECT_LE(elapsed, 101u);
  EXPECT_EQ(TIMER_elapsedticks(), elapsed);
  EXPECT_EQ(TIMER_elapsedticks(), 0u);
}

bool ExitChainRunsInReverseOrderAndEmpties() {
  VESK_restore();  // starts from an empty chain
  // Static because the handlers are plain function pointers: their lambdas cannot capture, so they
  // can only reach storage that is not local to the call.
  static std::string order;
  VeskExitFunction first = [] { order += "1"; };
  VeskExitFunction second = [] { order += "2"; };
  VeskExitFunction third = [] { order += "3"; };
  VESK_addexit(first);
  VESK_addexit(second);
  VESK_addexit(second);  // already there
  VESK_addexit(third);
  VESK_restore();
  const bool reversed = order == "321";
  // The chain is now empty, so a second run must add nothing to the string.
  VESK_restore();
  VESK_addexit(first);
  VESK_removeexit(first);
  VESK_restore();
  return reversed && order == "321";
}

TEST(ExitChainDeathTest, HandlersRunInReverseOrderAndLeaveTheChainEmpty) {
  // This style starts the test program afresh for the child instead of only forking, which matters
  // when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process: the chain is the whole program's.
  EXPECT_EXIT(std::_Exit(ExitChainRunsInReverseOrderAndEmpties() ? 0 : 1),
              testing::ExitedWithCode(0), "");
}

TEST(ExitChainDeathTest, AbortPrintsTheErrorAndEndsWithFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // EXPECT_EXIT matches its pattern against standard error only, so the child first points
  // standard output there.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the alert channel prints on standard output
        VESK_abortmessage("disc %d unreadable", 2);
      },
      testing::ExitedWithCode(1), "ERROR: disc 2 unreadable\n");
}

TEST(Print, StartsWithAlertChannelOnConsoleDevice) {
  PRINT_init();
  EXPECT_TRUE(PRINT_channel(PRINT_CHANNEL_ALERT).flags & PRINT_ENABLED);
  EXPECT_FALSE(PRINT_channel(3).flags & PRINT_ENABLED);
  EXPECT_TRUE(PRINT_device(1).flags & PRINT_ENABLED);
  EXPECT_FALSE(PRINT_device(2).flags & PRINT_ENABLED);
  testing::internal::CaptureStdout();
  PRINT_string(PRINT_CHANNEL_ALERT, "shown %d\n", 1);
  PRINT_string(3, "hidden\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 1\n");

  PRINT_setchannelstate(PRINT_CHANNEL_EXISTING, true);
  EXPECT_TRUE(PRINT_channel(13).flags & PRINT_ENABLED);
  EXPECT_FALSE(PRINT_channel(20).flags & PRINT_ENABLED);  // does not exist
  PRINT_setchannelstate(PRINT_CHANNEL_EVERY, false);
  EXPECT_FALSE(PRINT_channel(PRINT_CHANNEL_ALERT).flags & PRINT_ENABLED);
  PRINT_setdevicestate(5, true);  // no output function: unchanged
  EXPECT_FALSE(PRINT_device(5).flags & PRINT_ENABLED);
  // Channel state is shared by the program, so the alert channel is switched back on for whatever
  // runs next.
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
}

// The game's diagnostic lines are developer lines: silent on the system channel at
// start, printed once it is turned on (as --verbose does), while the alert channel
// speaks either way.
TEST(Print, SysPrintMsgSpeaksOnlyOnTheSystemChannel) {
  PRINT_init();
  const bool wasOn = (PRINT_channel(PRINT_CHANNEL_SYSTEM).flags & PRINT_ENABLED) != 0;
  const struct {
    bool systemOn;
    const char* expected;
  } cases[] = {{false, ""}, {true, "diagnostic 7\n"}};
  for (const auto& c : cases) {
    PRINT_setchannelstate(PRINT_CHANNEL_SYSTEM, c.systemOn);
    testing::internal::CaptureStdout();
    SysPrintMsg("diagnostic %d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.systemOn;
  }
  PRINT_setchannelstate(PRINT_CHANNEL_SYSTEM, wasOn);
}

TEST(MemCopy, MoveHandlesOverlapAndFillStoresConsoleOrder) {
  char text[] = "abcdefghij";
  // Copying upwards byte by byte would read bytes already overwritten and give "ababababij", so
  // the move has to work from the top down.
  MEM_move(text + 2, text, 6);  // destination above the source, overlapping
  EXPECT_STREQ(text, "ababcdefij");
  MEM_move(text, text + 2, 6);
  EXPECT_STREQ(text, "abcdefefij");
  MEM_copy(text, "XY", 0);
  EXPECT_EQ(text[0], 'a');

  alignas(4) uint8_t bytes[12];
  std::memset(bytes, 0xEE, sizeof bytes);
  // The sizes add up to 1 + 2 + 4 + 2 + 1 = 10. Each piece takes the low end of the value, high
  // byte first: 44, then 33 44, then 11 22 33 44. The 0xEE bytes on both sides show any write
  // outside the range.
  MEM_fill(bytes + 1, 0x11223344, 10);  // head byte, halfword, word, tail halfword, byte
  const uint8_t expected[12] = {0xEE, 0x44, 0x33, 0x44, 0x11, 0x22,
                                0x33, 0x44, 0x33, 0x44, 0x44, 0xEE};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  MEM_clear(bytes, 12);
  EXPECT_EQ(bytes[11], 0);
}

TEST(Pad, PortsHaveRecordsAndOthersNone) {
  EXPECT_EQ(PAD_getdataptr(0), &gPadStatus[0]);
  EXPECT_EQ(PAD_getdataptr(3), &gPadStatus[3]);
  // There are four ports, 0 to 3. Any caller with an unchecked port number must be ready for null.
  EXPECT_EQ(PAD_getdataptr(4), nullptr);
}
