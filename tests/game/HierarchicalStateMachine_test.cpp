// The object-oriented hierarchical state machine: transitions by id (which states
// are left and entered, in what order), handlers that exist only while their state
// is entered, events offered innermost first, and a transition to an id nobody owns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CState.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"

namespace {

enum : uint32_t {
  kPing = 0x100,     // handled by every state that answers it
  kRefuse = 0x101,   // A1 answers false; R would answer true
  kGoToB = 0x102,    // A1's handler asks the root for B
  kRootOnly = 0x103, // only R answers
};

// R has sub-states A and B; A has A1 and A2.
enum : uint32_t { kIdR = 0x52, kIdA = 0xA0, kIdA1 = 0xA1, kIdA2 = 0xA2, kIdB = 0xB0 };

class TestState : public ESM::CState {
 public:
  TestState(const char* name, uint32_t id, std::string& trace, bool answersPing = true)
      : m_stateName(name), m_id(id), m_trace(trace), m_answersPing(answersPing) {}

  std::vector<TestState*> children;  // Init'ed by OnInit
  bool answersRefuse = false;
  bool answersGoToB = false;
  bool answersRootOnly = false;

  uint32_t GetCRC() override { return m_id; }
  void OnInit() override {
    for (TestState* child : children) child->Init(this);
  }
  void OnEnter() override { Add("+"); }
  void OnExit() override { Add("-"); }
  void RegisterEventHandlers() override {
    if (m_answersPing) RegisterEventHandler(m_ping);
    if (answersRefuse) RegisterEventHandler(m_refuse);
    if (answersGoToB) RegisterEventHandler(m_goToB);
    if (answersRootOnly) RegisterEventHandler(m_rootOnly);
  }

 private:
  void Add(const char* what) {
    if (!m_trace.empty()) m_trace += ' ';
    m_trace += what;
    m_trace += m_stateName;
  }
  bool OnPing(IEvent&) {
    Add("ping");
    return true;
  }
  bool OnRefuse(IEvent&) {
    Add("refuse");
    return false;
  }
  bool OnGoToB(IEvent&) { return GetRootState()->StateTransition(kIdB); }
  bool OnRootOnly(IEvent&) {
    Add("root");
    return true;
  }

  const char* m_stateName;
  uint32_t m_id;
  std::string& m_trace;
  bool m_answersPing;
  ESM::EventHandlerTemplate<TestState> m_ping{kPing, &TestState::OnPing};
  ESM::EventHandlerTemplate<TestState> m_refuse{kRefuse, &TestState::OnRefuse};
  ESM::EventHandlerTemplate<TestState> m_goToB{kGoToB, &TestState::OnGoToB};
  ESM::EventHandlerTemplate<TestState> m_rootOnly{kRootOnly, &TestState::OnRootOnly};
};

class HierarchicalStateMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    r.children = {&a, &b};
    a.children = {&a1, &a2};
    r.answersRefuse = true;
    r.answersRootOnly = true;
    a1.answersRefuse = true;
    a1.answersGoToB = true;
  }
  // Sets up and enters the root, then takes the transitions of `path` in turn.
  void Start(std::initializer_list<uint32_t> path) {
    r.Setup("R");
    for (uint32_t id : path) ASSERT_TRUE(r.StateTransition(id));
    trace.clear();
  }
  bool Send(uint32_t id) {
    SimpleEvent event(id);
    return r.HandleEventOrMessage(event);
  }

  std::string trace;
  // The root first: sub-states are destroyed before it.
  TestState r{"R", kIdR, trace};
  TestState a{"A", kIdA, trace};
  TestState a1{"A1", kIdA1, trace};
  TestState a2{"A2", kIdA2, trace, /*answersPing=*/false};
  TestState b{"B", kIdB, trace};
};

TEST_F(HierarchicalStateMachine, SetupEntersTheRootAndFilesItsSubStates) {
  const uint32_t receivers = EventReceivers::GetCount();
  r.Setup("R");
  EXPECT_EQ(trace, "+R");
  EXPECT_EQ(r.GetMostSpecificCurrentState(), &r);
  EXPECT_EQ(r.GetNumSubStates(), 2u);
  EXPECT_EQ(a.GetNumSubStates(), 2u);
  EXPECT_EQ(r.FindSubState(kIdA), &a);
  EXPECT_EQ(a.FindSubState(kIdA2), &a2);
  EXPECT_EQ(a.GetParent(), &r);
  EXPECT_EQ(a2.GetRootState(), &r);
  EXPECT_STREQ(r.GetName(), "R");
  // Only the root is an event receiver.
  EXPECT_EQ(EventReceivers::GetCount(), receivers + 1);
}

struct TransitionCase {
  const char* name;
  std::vector<uint32_t> from;  // path from the root
  uint32_t to;
  bool taken;
  const char* trace;
  std::vector<const char*> active;  // states with a current pointer afterwards
};

TEST_F(HierarchicalStateMachine, TransitionsLeaveUpToTheOwnerOfTheIdAndEnterTheTarget) {
  const TransitionCase cases[] = {
      {"root to its sub-state", {}, kIdA, true, "+A", {"R", "A"}},
      {"to a sibling", {kIdA}, kIdB, true, "-A +B", {"R", "B"}},
      {"sibling below A: A stays entered", {kIdA, kIdA1}, kIdA2, true, "-A1 +A2", {"R", "A", "A2"}},
      {"up and across", {kIdA, kIdA1}, kIdB, true, "-A1 -A +B", {"R", "B"}},
      {"to itself", {kIdA, kIdA1}, kIdA1, true, "-A1 +A1", {"R", "A", "A1"}},
      {"to an ancestor", {kIdA, kIdA1}, kIdA, true, "-A1 -A +A", {"R", "A"}},
      // The target is entered alone, not its sub-states.
      {"into a state with sub-states", {kIdB}, kIdA, true, "-B +A", {"R", "A"}},
      // Nobody on the active chain owns the id: nothing is left, nothing entered.
      {"unknown id", {kIdA, kIdA1}, 0xDEAD, false, "", {"R", "A", "A1"}},
      {"id owned off the active chain", {kIdB}, kIdA1, false, "", {"R", "B"}},
      {"the root's own id", {kIdA}, kIdR, false, "", {"R", "A"}},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestState root{"R", kIdR, trace};
    TestState sa{"A", kIdA, trace};
    TestState sa1{"A1", kIdA1, trace};
    TestState sa2{"A2", kIdA2, trace};
    TestState sb{"B", kIdB, trace};
    root.children = {&sa, &sb};
    sa.children = {&sa1, &sa2};
    root.Setup("R");
    for (uint32_t id : c.from) ASSERT_TRUE(root.StateTransition(id));
    trace.clear();
    EXPECT_EQ(root.StateTransition(c.to), c.taken);
    EXPECT_EQ(trace, c.trace);
    // Compare the active set state by state.
    const std::vector<std::pair<const char*, TestState*>> all = {
        {"R", &root}, {"A", &sa}, {"A1", &sa1}, {"A2", &sa2}, {"B", &sb}};
    for (const auto& [name, state] : all) {
      bool expected = false;
      for (const char* n : c.active) expected |= std::string(n) == name;
      EXPECT_EQ(state->GetCurrent() != nullptr, expected) << name;
      // A state has handlers exactly while it is entered (B answers ping).
      if (state != &sa2) {
        EXPECT_EQ(state->GetNumEventHandlers() != 0, expected) << name;
      }
    }
  }
}

TEST_F(HierarchicalStateMachine, LeftStateLosesItsHandlersAndTheNewOneGetsThem) {
  Start({kIdA});
  ASSERT_NE(a.FindEventHandler(kPing), nullptr);
  ASSERT_TRUE(r.StateTransition(kIdB));
  EXPECT_EQ(trace, "-A +B");
  EXPECT_EQ(a.GetNumEventHandlers(), 0u);
  EXPECT_EQ(r.GetCurrent(), &b);
  EXPECT_EQ(b.GetCurrent(), &b);
  EXPECT_NE(b.FindEventHandler(kPing), nullptr);
}

TEST_F(HierarchicalStateMachine, EventGoesToTheInnermostStateWithAHandler) {
  struct Case {
    const char* name;
    std::initializer_list<uint32_t> path;
    uint32_t event;
    bool handled;
    const char* trace;
  } cases[] = {
      {"A1 and R answer: only A1", {kIdA, kIdA1}, kPing, true, "pingA1"},
      {"A2 does not answer: its parent A does", {kIdA, kIdA2}, kPing, true, "pingA"},
      {"only R answers", {kIdA, kIdA1}, kRootOnly, true, "rootR"},
      // The first handler's answer stands, even when it says no.
      {"A1 refuses: R is not asked", {kIdA, kIdA1}, kRefuse, false, "refuseA1"},
      {"nobody answers", {kIdA, kIdA1}, 0x999, false, ""},
      {"a handler requests a transition", {kIdA, kIdA1}, kGoToB, true, "-A1 -A +B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestState root{"R", kIdR, trace};
    TestState sa{"A", kIdA, trace};
    TestState sa1{"A1", kIdA1, trace};
    TestState sa2{"A2", kIdA2, trace, /*answersPing=*/false};
    TestState sb{"B", kIdB, trace};
    root.children = {&sa, &sb};
    sa.children = {&sa1, &sa2};
    root.answersRefuse = root.answersRootOnly = true;
    sa1.answersRefuse = sa1.answersGoToB = true;
    root.Setup("R");
    for (uint32_t id : c.path) ASSERT_TRUE(root.StateTransition(id));
    trace.clear();
    SimpleEvent event(c.event);
    EXPECT_EQ(root.HandleEventOrMessage(event), c.handled);
    EXPECT_EQ(trace, c.trace);
  }
}

TEST_F(HierarchicalStateMachine, RootReceivesGroupMessagesUntilDestroyed) {
  const uint32_t receivers = EventReceivers::GetCount();
  {
    std::string localTrace;
    TestState root{"R", kIdR, localTrace};
    root.Setup("R");
    localTrace.clear();
    MessageEvent message(kPing, 0);
    message.Send();
    EXPECT_EQ(localTrace, "pingR");
  }
  EXPECT_EQ(EventReceivers::GetCount(), receivers);
}

TEST_F(HierarchicalStateMachine, InactiveRootTakesATransitionIntoItsSubState) {
  r.Init(nullptr);  // files the hierarchy but enters nothing
  EXPECT_EQ(r.GetMostSpecificCurrentState(), nullptr);
  EXPECT_FALSE(Send(kPing));
  EXPECT_FALSE(a.StateTransition(kIdA1));  // not the root's: unknown, nothing changes
  EXPECT_EQ(r.GetCurrent(), nullptr);
  // Asked of a sub-state, the root's sub-state is still the one entered.
  EXPECT_TRUE(a1.StateTransition(kIdA));
  EXPECT_EQ(trace, "+A");
  EXPECT_EQ(r.GetCurrent(), &a);
  EXPECT_EQ(r.GetMostSpecificCurrentState(), &a);
  EXPECT_EQ(a1.GetMostSpecificCurrentState(), &a);  // from its root
  EXPECT_TRUE(Send(kPing));
  EXPECT_EQ(trace, "+A pingA");
}

TEST_F(HierarchicalStateMachine, LaterRegistrationsReplaceEarlierOnes) {
  r.Setup("R");
  TestState other{"A'", kIdA, trace};
  r.RegisterSubState(&other);
  EXPECT_EQ(r.FindSubState(kIdA), &other);
  EXPECT_EQ(r.GetNumSubStates(), 2u);
  ESM::EventHandlerTemplate<TestState> second{kPing, nullptr};
  r.RegisterEventHandler(second);
  EXPECT_EQ(r.FindEventHandler(kPing), &second);
  EXPECT_EQ(second.GetHandlerMethod(), nullptr);
  // A handler with no method handles nothing.
  EXPECT_FALSE(Send(kPing));
}

}  // namespace
