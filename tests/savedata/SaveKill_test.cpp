// A save never costs the last good one: whichever step of writing it fails, and
// wherever the process is killed, the folder then holds the old save or the new one,
// whole and loadable.

#include <gtest/gtest.h>

#include <signal.h>
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/savedata/SaveDataTestSupport.h"

namespace {

using namespace savedatatest;
using kestrel::nand::HostStep;

// The host steps a save takes, counted; at `stopAt` the hook fails the step, or kills
// the process when `kill` is set.
int g_steps = 0;
int g_stopAt = -1;
bool g_kill = false;
int CountSteps(HostStep) {
  if (g_steps++ != g_stopAt) return 0;
  if (g_kill) raise(SIGKILL);
  return EIO;
}

class SaveKill : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_EQ(Save(old_), Veskmc::DRIVER_OK);  // the old save, and the banner
    g_steps = 0;
    g_stopAt = -1;
    g_kill = false;
    kestrel::nand::SetFaultHook(CountSteps);
    ASSERT_EQ(Save(new_), Veskmc::DRIVER_OK);
    kestrel::nand::SetFaultHook(nullptr);
    steps_ = g_steps;
    ASSERT_GT(steps_, 3);
    ASSERT_EQ(Save(old_), Veskmc::DRIVER_OK);
  }
  void TearDown() override {
    kestrel::nand::SetFaultHook(nullptr);
    DriverTest::TearDown();
  }

  // What the folder holds now, as the next run finds it: the old save, the new one,
  // or a description of anything else.
  std::string WhatIsLeft() {
    kestrel::nand::ResetForTest();  // as a new run: work files of ended runs go
    int result = -1;
    const std::vector<uint8_t> data = Load(kImageBytes, &result);
    if (result != Veskmc::DRIVER_OK) return "no loadable save (code " + std::to_string(result) + ")";
    for (const std::string& name : folder_.HostNames()) {
      if (name != kSlotName && name != "banner.bin") return "a file left over: " + name;
    }
    return data == old_ ? "old" : data == new_ ? "new" : "a save with other data";
  }

  const std::vector<uint8_t> old_ = Pattern(kImageBytes, 11);
  const std::vector<uint8_t> new_ = Pattern(kImageBytes, 99);
  int steps_ = 0;
};

TEST_F(SaveKill, AStepThatFailsLeavesTheOldSave) {
  for (int step = 0; step < steps_; ++step) {
    ASSERT_EQ(Save(old_), Veskmc::DRIVER_OK);
    g_steps = 0;
    g_stopAt = step;
    kestrel::nand::SetFaultHook(CountSteps);
    const int result = Save(new_);
    kestrel::nand::SetFaultHook(nullptr);
    const std::string left = WhatIsLeft();
    // The last step flushes the folder after the rename: the new save is in place
    // though the step reports its failure.
    EXPECT_EQ(left, step == steps_ - 1 ? "new" : "old") << "step " << step;
    EXPECT_NE(result, Veskmc::DRIVER_OK) << "step " << step;
  }
}

TEST_F(SaveKill, AKillAtAnyStepLeavesTheOldSaveOrTheNewOne) {
  int olds = 0;
  int news = 0;
  for (int step = 0; step <= steps_; ++step) {
    ASSERT_EQ(Save(old_), Veskmc::DRIVER_OK);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_steps = 0;
      g_stopAt = step;
      g_kill = true;
      kestrel::nand::SetFaultHook(CountSteps);
      _exit(Save(new_) == Veskmc::DRIVER_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (step < steps_) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // past the last step: saved
    }
    const std::string left = WhatIsLeft();
    EXPECT_TRUE(left == "old" || left == "new") << "killed before step " << step << ": " << left;
    olds += left == "old";
    news += left == "new";
  }
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 1);  // killed before the folder's flush, and not killed at all
}

}  // namespace
