// The task manager's stack of interrupted tasks and the search's pattern matcher.

#include <gtest/gtest.h>

#include <vector>

#include "savedata/RVLInterface.h"
#include "savedata/Tasks.h"

namespace {

using Veskmc::TaskManager;

// Checks how the manager suspends and resumes tasks, and when a pattern counts as matching a name.
// Each manager test makes its own manager, starts tasks by pointer and reads the current task and
// the counters back. Starting a task over a current one pushes the older one on the stack; ending
// the current one brings back the last pushed, or null once the stack is empty. The matcher
// returns zero for a match, as strcmp does.
TEST(TaskManager, AnInterruptedTaskResumesWhereItWasWhenTheNewOneEnds) {
  TaskManager manager;
  Veskmc::TaskTrcLoadFile load(&manager);
  Veskmc::TaskRead read(&manager);
  manager.StartTask(&load);
  EXPECT_EQ(manager.mTrcTaskCount, 1);
  // StartTask sets both steps to 0, so these non-zero values would be lost if resuming went
  // through the same start.
  load.mState = 27;
  load.mSubState = 28;
  manager.StartTask(&read);
  EXPECT_EQ(manager.Current(), &read);
  EXPECT_EQ(manager.mStackDepth, 1);
  EXPECT_EQ(manager.mTrcTaskCount, 1);  // plain tasks are not counted
  manager.EndTask(&read);
  EXPECT_EQ(manager.Current(), &load);
  EXPECT_EQ(load.mState, 27);
  EXPECT_EQ(load.mSubState, 28);
  manager.EndTask(&load);
  EXPECT_EQ(manager.Current(), nullptr);
  EXPECT_EQ(manager.mTrcTaskCount, 0);
  manager.EndTask(nullptr);  // with nothing left the manager stays idle
  EXPECT_EQ(manager.Current(), nullptr);
  EXPECT_EQ(manager.mStackDepth, 0);
}

TEST(TaskManager, ASeventeenthNestedTaskLosesTheOneItInterrupts) {
  TaskManager manager;
  std::vector<Veskmc::TaskSeek> tasks;
  tasks.reserve(18);
  for (int i = 0; i < 18; ++i) tasks.emplace_back(&manager);
  for (Veskmc::TaskSeek& task : tasks) manager.StartTask(&task);
  EXPECT_EQ(manager.mStackDepth, TaskManager::kStackSize);
  std::vector<const Veskmc::Task*> resumed;
  for (int i = 0; i < 18 && manager.Current() != nullptr; ++i) {
    manager.EndTask(manager.Current());
    resumed.push_back(manager.Current());
  }
  // tasks[16] was current when tasks[17] started over a full stack: it never resumes.
  ASSERT_EQ(resumed.size(), 17u);
  // Tasks 0 to 15 fill the sixteen stack places, so ending task 17 brings back 15, the sixteenth
  // end brings back 0 and the seventeenth finds the stack empty.
  EXPECT_EQ(resumed[0], &tasks[15]);
  EXPECT_EQ(resumed[15], &tasks[0]);
  EXPECT_EQ(resumed[16], nullptr);
}

TEST(TaskManager, StartingATaskBeginsItAtItsFirstStep) {
  TaskManager manager;
  Veskmc::TaskFind find(&manager);
  find.mState = 13;
  find.mSubState = 4;
  manager.StartTask(&find);
  EXPECT_EQ(find.mState, 0);
  EXPECT_EQ(find.mSubState, 0);
  find.mResult = 5;
  // Init drops the 5 of the earlier run to -1 and keeps its argument as the notify flag.
  find.RvlTask::Init(true);
  EXPECT_EQ(find.mResult, -1);
  EXPECT_TRUE(find.mNotify);
}

TEST(WildCardCompare, PatternsMatchAsTheSearchNeeds) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*", "anything", true},     {"*", "", true},
      {"a?c", "abc", true},        {"a?c", "abcd", false},
      {"*.bin", "banner.bin", true}, {"*.bin", "banner.tpl", false},
      {"a*b*c", "aXbYbZc", true},  {"abc", "ab", false},
      {"SLOT1", "SLOT1", true},    {"SLOT1", "slot1", false},
      {"a*", "a", true},           {"*a", "bba", true},
      {"*a", "ab", false},         {"", "", true},
      {"", "a", false},            {"??", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Veskmc::WildCardCompare(c.pattern, c.name) == 0, c.matches) << c.pattern << " / " << c.name;
  }
  EXPECT_NE(Veskmc::WildCardCompare(nullptr, "a"), 0);
  EXPECT_NE(Veskmc::WildCardCompare("a", nullptr), 0);
}

}  // namespace
