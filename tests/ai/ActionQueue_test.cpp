// The agent's action queue: at most 25 actions (the 26th refused with a message),
// the first action run each frame with its linked chain beside it, finished linked
// actions leaving the chain, a linked action that completes its parent ending the
// whole queued action, nothing linked to an empty queue, and the questions put to the
// first action answered 0 or false on an empty queue.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/agent/AIActionList.h"

namespace action_queue_test {
namespace {

// An action that runs a given number of frames, records its runs and its end in a
// shared log, and reports itself busy until told otherwise.
class CountedAction : public AIAction {
 public:
  CountedAction(std::string name, int frames, std::vector<std::string>& log)
      : m_name(std::move(name)), m_frames(frames), m_log(log) {}
  ~CountedAction() override { m_log.push_back("free " + m_name); }
  uint32_t GetType() const override { return ActionTypeCode("TEST"); }
  uint32_t GetProtocol() const override { return 0x1234; }
  bool Run(float, SoldierAI*) override {
    m_log.push_back("run " + m_name);
    return --m_frames > 0;
  }
  bool IsBusy() const override { return m_busy; }
  void SetBusy(bool busy) { m_busy = busy; }

 private:
  std::string m_name;
  int m_frames;
  std::vector<std::string>& m_log;
  bool m_busy = true;
};

class ActionQueue : public ::testing::Test {
 protected:
  std::unique_ptr<CountedAction> Make(const char* name, int frames) {
    return std::make_unique<CountedAction>(name, frames, log);
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
  }
  std::vector<std::string> log;
  AIActionList queue;  // after the log: freed first, while the log still stands
};

using Log = std::vector<std::string>;

TEST(ActionTypeCodes, FourCharactersReadAsABigEndianWord) {
  EXPECT_EQ(ActionTypeCode("LOCO"), 0x4C4F434Fu);
  EXPECT_EQ(ActionTypeCode("STAF"), 0x53544146u);
  EXPECT_EQ(ActionTypeCode("LOCF"), 0x4C4F4346u);
  EXPECT_EQ(ActionTypeCode("WEAA"), 0x57454141u);
}

TEST_F(ActionQueue, HoldsTwentyFiveActionsAndRefusesTheTwentySixth) {
  for (int i = 0; i < AIActionList::kMaxActions; ++i) EXPECT_TRUE(queue.AddAction(Make("a", 1))) << i;
  EXPECT_EQ(queue.GetNumActions(), 25);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(queue.AddAction(Make("extra", 1)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AI: the action queue is full (25 actions); action TEST refused\n");
  EXPECT_EQ(queue.GetNumActions(), 25);
  EXPECT_EQ(TakeLog(), Log{"free extra"}) << "the refused action is freed at once";
  queue.RemoveRemainingActions();
  EXPECT_EQ(queue.GetNumActions(), 1);
  queue.ClearActionList();
  EXPECT_EQ(queue.GetNumActions(), 0);
}

TEST_F(ActionQueue, AnEmptyQueueRunsNothingLinksNothingAndAnswersNone) {
  queue.RunAction(1.0f, nullptr);
  queue.RemoveCompletedActions();
  queue.RemoveTopAction();
  queue.RemoveRemainingActions();
  EXPECT_EQ(queue.GetProtocolFromCurrentAction(), 0u);
  EXPECT_EQ(queue.GetAnimPackageFromCurrentAction(), 0u);
  EXPECT_FALSE(queue.CurrentActionCanHandleHitReactions());
  EXPECT_FALSE(queue.LastPoseCanBeRagdolled());
  // A voice call (or any follow-up) has nothing to ride on: it is freed, not kept.
  EXPECT_FALSE(queue.AddLinkedAction(Make("call", 1)));
  EXPECT_EQ(queue.GetNumActions(), 0);
  EXPECT_EQ(TakeLog(), Log{"free call"});
}

TEST_F(ActionQueue, TheFirstActionRunsWithItsChainUntilItEndsThenTheNext) {
  queue.AddAction(Make("walk", 2));
  queue.AddLinkedAction(Make("call", 1));
  queue.AddLinkedAction(Make("fire", 3));  // appended to the end of the walk's chain
  queue.AddAction(Make("aim", 1));
  EXPECT_EQ(queue.GetProtocolFromCurrentAction(), 0x1234u);
  queue.RunAction(1.0f, nullptr);
  EXPECT_EQ(TakeLog(), (Log{"run walk", "run call", "free call", "run fire"}));
  EXPECT_TRUE(queue.GetAction(0)->HasRun());
  ASSERT_NE(queue.GetAction(0)->GetLinkedAction(), nullptr);
  EXPECT_EQ(queue.GetAction(0)->GetLinkedAction()->GetLinkedAction(), nullptr) << "the call left the chain";
  queue.RunAction(1.0f, nullptr);
  EXPECT_EQ(TakeLog(), (Log{"run walk", "run fire", "free walk", "free fire"}))
      << "the chain goes with the action it rides on";
  EXPECT_EQ(queue.GetNumActions(), 1);
  queue.RunAction(1.0f, nullptr);
  EXPECT_EQ(TakeLog(), (Log{"run aim", "free aim"}));
  EXPECT_EQ(queue.GetNumActions(), 0);
}

TEST_F(ActionQueue, ALinkedActionThatCompletesItsParentEndsTheQueuedActionTheSameFrame) {
  struct Case {
    bool completesParent;
    int actionsLeft;
  };
  for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
    queue.AddAction(Make("burst", 10));
    auto animation = Make("animation", 1);
    animation->SetCompletesParent(c.completesParent);
    queue.AddLinkedAction(std::move(animation));
    queue.AddAction(Make("next", 10));
    queue.RunAction(1.0f, nullptr);
    EXPECT_EQ(queue.GetNumActions(), c.actionsLeft) << c.completesParent;
    queue.ClearActionList();
    TakeLog();
  }
}

TEST_F(ActionQueue, CompletedActionsAreRemovedByTheirBusyAnswer) {
  struct Case {
    bool topBusy;
    bool linkedBusy;
    bool completesParent;
    int actionsLeft;
    bool chainLeft;
  };
  for (const Case& c : {Case{true, true, true, 2, true}, Case{false, true, false, 1, false},
                        Case{true, false, false, 2, false}, Case{true, false, true, 1, false}}) {
    auto top = Make("top", 10);
    top->SetBusy(c.topBusy);
    auto linked = Make("linked", 10);
    linked->SetBusy(c.linkedBusy);
    linked->SetCompletesParent(c.completesParent);
    queue.AddAction(std::move(top));
    queue.AddLinkedAction(std::move(linked));
    queue.AddAction(Make("next", 10));
    queue.RemoveCompletedActions();
    EXPECT_EQ(queue.GetNumActions(), c.actionsLeft) << c.topBusy << c.linkedBusy << c.completesParent;
    EXPECT_EQ(queue.GetAction(0)->GetLinkedAction() != nullptr, c.chainLeft);
    queue.ClearActionList();
    TakeLog();
  }
}

}  // namespace
}  // namespace action_queue_test
