// The per-side objective lists of a multiplayer match: fifteen slots, a required number
// that follows the count unless the level fixes it, and completion counted over the
// registered objectives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Print.h"
#include "script/match/MultiPlayerObjectivesMgr.h"
#include "tests/support/PrintChannelOn.h"

namespace {

// Exercises the static per-side objective managers through a fixture that creates them before a
// test and shuts them down after it. A test fetches a side's manager, registers ids with
// AddObjective, then reports them with ObjectiveComplete, which answers through its bool
// reference. Since the managers outlive a loop iteration, the loops over cases call InitClass
// again to start from an empty list.
class ObjectivesMgr : public testing::Test {
 protected:
  void SetUp() override { MultiPlayerObjectivesMgr::InitClass(); }
  void TearDown() override { MultiPlayerObjectivesMgr::ShutdownClass(); }
};

TEST_F(ObjectivesMgr, EachSideHasItsManagerAndOtherValuesNone) {
  EXPECT_NE(MultiPlayerObjectivesMgr::GetInstance(1), nullptr);
  EXPECT_NE(MultiPlayerObjectivesMgr::GetInstance(2), nullptr);
  EXPECT_NE(MultiPlayerObjectivesMgr::GetInstance(1), MultiPlayerObjectivesMgr::GetInstance(2));
  EXPECT_EQ(MultiPlayerObjectivesMgr::GetInstance(0), nullptr);
  EXPECT_EQ(MultiPlayerObjectivesMgr::GetInstance(3), nullptr);
  // TearDown shuts the class down again after this, so ShutdownClass has to accept a second call.
  MultiPlayerObjectivesMgr::ShutdownClass();
  EXPECT_EQ(MultiPlayerObjectivesMgr::GetInstance(1), nullptr);
}

TEST_F(ObjectivesMgr, ASixteenthObjectiveIsIgnored) {
  MultiPlayerObjectivesMgr& axis = *MultiPlayerObjectivesMgr::GetInstance(2);
  for (uint32_t id = 1; id <= 16; ++id) axis.AddObjective(id);
  EXPECT_EQ(axis.GetObjectiveCount(), MultiPlayerObjectivesMgr::kMaxObjectives);
  EXPECT_EQ(axis.GetRequiredCount(), MultiPlayerObjectivesMgr::kMaxObjectives);
  // Starts true, so the check passes only if the call writes false.
  bool allDone = true;
  axis.ObjectiveComplete(16, allDone);  // never registered
  EXPECT_FALSE(allDone);
}

TEST_F(ObjectivesMgr, CompletionCountsAgainstTheRequiredNumber) {
  struct Case {
    const char* what;
    int32_t fixedRequired;  // -1: follows the count
    std::vector<uint32_t> completed;
    std::vector<bool> allDone;
  };
  const Case cases[] = {
      {"all three of three", -1, {0xA1, 0xA2, 0xA3}, {false, false, true}},
      {"any two of three when two are required", 2, {0xA3, 0xA1}, {false, true}},
      {"an unregistered id changes nothing", 1, {0xFF, 0xA2}, {false, true}},
      {"the same one twice counts once", -1, {0xA1, 0xA1}, {false, false}},
  };
  for (const Case& c : cases) {
    MultiPlayerObjectivesMgr::InitClass();
    MultiPlayerObjectivesMgr& allies = *MultiPlayerObjectivesMgr::GetInstance(1);
    // Fixed before the objectives are added, so the three additions must leave it alone: with 2
    // fixed, the second completion already answers true.
    if (c.fixedRequired >= 0) allies.SetRequiredCount(c.fixedRequired);
    for (uint32_t id : {0xA1u, 0xA2u, 0xA3u}) allies.AddObjective(id);
    for (size_t i = 0; i < c.completed.size(); ++i) {
      // Starts as the opposite of the expected answer, so a call that leaves the reference
      // untouched fails the step.
      bool allDone = !c.allDone[i];
      allies.ObjectiveComplete(c.completed[i], allDone);
      EXPECT_EQ(allDone, c.allDone[i]) << c.what << " step " << i;
    }
  }
}

TEST_F(ObjectivesMgr, ARequiredCountNoSideCanReachIsReportedAndRefused) {
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  for (int32_t count : {0, -3, MultiPlayerObjectivesMgr::kMaxObjectives + 1}) {
    MultiPlayerObjectivesMgr::InitClass();
    MultiPlayerObjectivesMgr& allies = *MultiPlayerObjectivesMgr::GetInstance(1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(allies.SetRequiredCount(count));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("required count " + std::to_string(count)), std::string::npos) << printed;
    allies.AddObjective(0xA1);
    bool allDone = false;
    allies.ObjectiveComplete(0xA1, allDone);
    // One objective is registered, so the required number is 1 and a single completion is enough.
    // Had 16 been kept, the answer would be false.
    EXPECT_TRUE(allDone) << "the required number follows the count after refusing " << count;
  }
}

}  // namespace
