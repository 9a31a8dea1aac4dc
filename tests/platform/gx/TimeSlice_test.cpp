// A GPU thread's request for short time slices changes only its slice: a thread
// started at a raised nice value keeps it, and keeps the normal policy.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <thread>

#include "platform/gx/ShortTimeSlice.h"

namespace {

TEST(ShortTimeSlice, RequestKeepsTheThreadsNiceValueAndPolicy) {
  // A thread of its own, so that the test program's nice value stays as it was.
  for (const int nice : {0, 7}) {
    int niceAfter = -100, policyAfter = -1;
    bool asked = false;
    std::thread thread([&] {
      ASSERT_EQ(setpriority(PRIO_PROCESS, 0, nice), 0);  // this thread's, on Linux
      asked = kestrel::gx::AskShortTimeSlice();
      niceAfter = getpriority(PRIO_PROCESS, 0);
      policyAfter = sched_getscheduler(0);
    });
    thread.join();
    EXPECT_TRUE(asked) << "nice " << nice;
    EXPECT_EQ(niceAfter, nice);
    EXPECT_EQ(policyAfter, SCHED_OTHER);
  }
}

}  // namespace
