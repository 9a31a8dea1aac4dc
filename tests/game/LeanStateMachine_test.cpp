// The table-driven state machine: which transition an event takes, the order of
// exit, enter and action callbacks, nested states and initial children, handles,
// and the run-time built variant.

#include <gtest/gtest.h>

#include <string>

#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/LeanStateMachine.h"

namespace {

using LSM = LeanStateMachine;

// A and C are top-level with initial children; C1 has one of its own. B is a
// top-level leaf with a child B1 that is only reached by name.
enum StateIndex { A, A1, A2, B, B1, C, C1, C1a, kStateCount };
const char* const kNames[kStateCount] = {"A", "A1", "A2", "B", "B1", "C", "C1", "C1a"};

enum EventId : uint32_t {
  kAtoB = 1,         // on A: to B
  kAtoA2 = 2,        // on A: to A2
  kA1Self = 3,       // on A1: to A1
  kBtoA = 4,         // on B: to A
  kGuarded = 5,      // on A1: guarded (never) to B, then to A2
  kIllegalFirst = 6, // on A1: to B1 (not a sibling of any ancestor); on A: to B
  kNoTarget = 7,     // on A1: no target; on A: to A2
  kInnerWins = 8,    // on A1: to A2; on A: to B
  kToAncestor = 10,  // on A1: to A
  kBtoC = 11,        // on B: to C
  kCtoB = 12,        // on C: to B
  kResend = 13,      // on B: to A, and the action sends kAtoA2 to the same machine
  kUnknown = 99,
};

// Everything the callbacks did, in order: "-X" exit, "+X" enter, "!" action.
struct Log : LSM::IContext {
  std::string text;
  LSM* machine = nullptr;  // for actions that send a further event
  void Add(const std::string& entry) { text += text.empty() ? entry : " " + entry; }
};

Log& AsLog(LSM::IContext& context) { return static_cast<Log&>(context); }

template <int I>
void Enter(LSM::IContext& context, const IEvent&, const LSM::Transition&) {
  AsLog(context).Add(std::string("+") + kNames[I]);
}
template <int I>
void Exit(LSM::IContext& context, const IEvent&, const LSM::Transition&) {
  AsLog(context).Add(std::string("-") + kNames[I]);
}
void Action(LSM::IContext& context, const IEvent&, const LSM::Transition&) {
  AsLog(context).Add("!");
}
void ActionSendsAtoA2(LSM::IContext& context, const IEvent&, const LSM::Transition&) {
  AsLog(context).Add("!");
  SimpleEvent next(kAtoA2);
  AsLog(context).machine->HandleEventOrMessage(next);
}
bool Never(LSM::IContext&, const IEvent&, const LSM::Transition&) { return false; }

// States in the program image, so their handles are console addresses.
LSM::State g_states[kStateCount];
LSM::State* const S = g_states;

const LSM::Transition kOnA[] = {
    {kAtoB, nullptr, &S[B], Action, nullptr},
    {kAtoA2, nullptr, &S[A2], Action, nullptr},
    {kIllegalFirst, nullptr, &S[B], Action, nullptr},
    {kNoTarget, nullptr, &S[A2], Action, nullptr},
    {kInnerWins, nullptr, &S[B], Action, nullptr},
    {},
};
const LSM::Transition kOnA1[] = {
    {kA1Self, nullptr, &S[A1], Action, nullptr},
    {kGuarded, Never, &S[B], Action, nullptr},
    {kGuarded, nullptr, &S[A2], Action, nullptr},
    {kIllegalFirst, nullptr, &S[B1], Action, nullptr},
    {kNoTarget, nullptr, nullptr, Action, nullptr},
    {kInnerWins, nullptr, &S[A2], Action, nullptr},
    {kToAncestor, nullptr, &S[A], Action, nullptr},
    {},
};
const LSM::Transition kOnB[] = {
    {kBtoA, nullptr, &S[A], Action, nullptr},
    {kBtoC, nullptr, &S[C], Action, nullptr},
    {kResend, nullptr, &S[A], ActionSendsAtoA2, nullptr},
    {},
};
const LSM::Transition kOnC[] = {
    {kCtoB, nullptr, &S[B], Action, nullptr},
    {},
};

const bool g_statesBuilt = [] {
  S[A] = {"A", nullptr, &S[A1], kOnA, Enter<A>, Exit<A>, nullptr};
  S[A1] = {"A1", &S[A], nullptr, kOnA1, Enter<A1>, Exit<A1>, nullptr};
  S[A2] = {"A2", &S[A], nullptr, nullptr, Enter<A2>, Exit<A2>, nullptr};
  S[B] = {"B", nullptr, nullptr, kOnB, Enter<B>, Exit<B>, nullptr};
  S[B1] = {"B1", &S[B], nullptr, nullptr, Enter<B1>, Exit<B1>, nullptr};
  S[C] = {"C", nullptr, &S[C1], kOnC, Enter<C>, Exit<C>, nullptr};
  S[C1] = {"C1", &S[C], &S[C1a], nullptr, Enter<C1>, Exit<C1>, nullptr};
  S[C1a] = {"C1a", &S[C1], nullptr, nullptr, Enter<C1a>, Exit<C1a>, nullptr};
  return true;
}();

struct EventCase {
  StateIndex from;
  uint32_t event;
  bool handled;
  const char* trace;
  StateIndex to;
};

TEST(LeanStateMachine, EventsMoveTheMachineWithExitsEntersAndActionInOrder) {
  const EventCase cases[] = {
      // An ancestor's transition to a top-level state leaves the whole branch.
      {A1, kAtoB, true, "-A1 -A +B !", B},
      // A sibling of the current state's parent: only the leaf is left.
      {A1, kAtoA2, true, "-A1 +A2 !", A2},
      // To itself: only the action.
      {A1, kA1Self, true, "!", A1},
      // Between top-level states: leave one, enter the other and its initial
      // children down to a leaf.
      {B, kBtoA, true, "-B +A +A1 !", A1},
      {B, kBtoC, true, "-B +C +C1 +C1a !", C1a},
      {C1a, kCtoB, true, "-C1a -C1 -C +B !", B},
      // A guard that refuses passes the event to the next transition in table order.
      {A1, kGuarded, true, "-A1 +A2 !", A2},
      // An illegal target and a missing target are skipped; the search goes on.
      {A1, kIllegalFirst, true, "-A1 -A +B !", B},
      {A1, kNoTarget, true, "-A1 +A2 !", A2},
      // The innermost state's transition wins over its ancestor's.
      {A1, kInnerWins, true, "-A1 +A2 !", A2},
      // To an ancestor: leave up to it, leave it, enter it again.
      {A1, kToAncestor, true, "-A1 -A +A +A1 !", A1},
      // Nothing matches: nothing changes.
      {A1, kUnknown, false, "", A1},
      {A2, kA1Self, false, "", A2},
      {B1, kCtoB, false, "", B1},
  };
  for (const EventCase& c : cases) {
    Log log;
    LSM machine;
    machine.SetContext(log);
    machine.SetState(&S[c.from]);
    SimpleEvent event(c.event);
    EXPECT_EQ(machine.HandleEventOrMessage(event), c.handled)
        << kNames[c.from] << " event " << c.event;
    EXPECT_EQ(log.text, c.trace) << kNames[c.from] << " event " << c.event;
    EXPECT_EQ(machine.GetState(), &S[c.to]) << kNames[c.from] << " event " << c.event;
  }
}

TEST(LeanStateMachine, SetStateFollowsInitialChildrenWithoutCallbacks) {
  Log log;
  LSM machine;
  machine.SetContext(log);
  EXPECT_EQ(machine.GetState(), nullptr);
  machine.SetState(&S[C]);
  EXPECT_EQ(machine.GetState(), &S[C1a]);
  EXPECT_STREQ(machine.GetStateName(), "C1a");
  machine.SetState(&S[A2]);
  EXPECT_EQ(machine.GetState(), &S[A2]);
  machine.SetState(nullptr);
  EXPECT_EQ(machine.GetState(), nullptr);
  EXPECT_EQ(log.text, "");
  // Without a state no event is taken.
  SimpleEvent event(kAtoB);
  EXPECT_FALSE(machine.HandleEventOrMessage(event));
}

TEST(LeanStateMachine, TransitionIsLegalOnlyToSiblingsOfTheStateOrItsAncestors) {
  struct Case {
    StateIndex from, to;
    bool legal;
  } cases[] = {
      {A1, B, true},    // top-level target
      {A1, A2, true},   // parent A is an ancestor
      {A1, A1, true},   // itself
      {C1a, C1, true},  // parent C is an ancestor
      {A, A1, true},    // parent is the state itself
      {A1, B1, false},  // parent B is no ancestor
      {A1, C1a, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LSM::IsTransitionLegal(&S[c.from], &S[c.to]), c.legal)
        << kNames[c.from] << " -> " << kNames[c.to];
  }
  EXPECT_FALSE(LSM::IsTransitionLegal(&S[A1], nullptr));
}

TEST(LeanStateMachine, EventSentByAnActionIsHandledAgainstTheNewState) {
  Log log;
  LSM machine;
  log.machine = &machine;
  machine.SetContext(log);
  machine.SetState(&S[B]);
  SimpleEvent event(kResend);
  EXPECT_TRUE(machine.HandleEventOrMessage(event));
  // B -> A (entering A1); then the action's event moves A1 to A2.
  EXPECT_EQ(log.text, "-B +A +A1 ! -A1 +A2 !");
  EXPECT_EQ(machine.GetState(), &S[A2]);
}

TEST(LeanStateMachine, HandleIsTheStateRecordsConsoleAddress) {
  LSM machine;
  for (int i = 0; i < kStateCount; ++i) {
    const LSM::Handle handle = machine.GetHandle(&S[i]);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(machine.GetStateByHandle(handle), &S[i]) << kNames[i];
  }
  EXPECT_EQ(machine.GetHandle(nullptr), 0u);
  EXPECT_EQ(machine.GetStateByHandle(0), nullptr);
  // A state outside console memory has no 32-bit name, and a number that names no
  // console memory gives no state: neither stops the program.
  LSM::State onStack{};
  EXPECT_EQ(machine.GetHandle(&onStack), 0u);
  EXPECT_EQ(machine.GetStateByHandle(0xFFFFFFF0u), nullptr);
}

TEST(LeanStateMachine, RegisteredMachineIsMovedByAGroupMessage) {
  Log log;
  LSM machine;
  machine.SetContext(log);
  machine.SetState(&S[A1]);
  ASSERT_TRUE(EventReceivers::Add(machine));
  MessageEvent message(kAtoB, 0);
  message.Send();
  EventReceivers::Remove(machine);
  EXPECT_EQ(log.text, "-A1 -A +B !");
  EXPECT_EQ(machine.GetState(), &S[B]);
}

// ---------------------------------------------------------------------------------
// Built at run time

using DState = DynamicLeanStateMachine::State;

// P (initial child P1, child P2) and Q, built from index-named states.
enum DynamicIndex { P, P1, P2, Q, kDynamicCount };

void DynamicAction(LSM::IContext& context, const IEvent&, const LSM::Transition& t) {
  AsLog(context).Add(std::string("!") + static_cast<const char*>(t.user));
}
template <int I>
void DynamicEnter(LSM::IContext& context, const IEvent&, const LSM::Transition&) {
  static const char* const names[] = {"P", "P1", "P2", "Q"};
  AsLog(context).Add(std::string("+") + names[I]);
}
template <int I>
void DynamicExit(LSM::IContext& context, const IEvent&, const LSM::Transition&) {
  static const char* const names[] = {"P", "P1", "P2", "Q"};
  AsLog(context).Add(std::string("-") + names[I]);
}

class DynamicLeanStateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.SetContext(log);
    ASSERT_TRUE(machine.CreateStateArray(kDynamicCount));
    auto* p = new DState("P", nullptr, DynamicEnter<P>, DynamicExit<P>, nullptr);
    auto* p1 = new DState("P1", p, DynamicEnter<P1>, DynamicExit<P1>, nullptr);
    auto* p2 = new DState("P2", p, DynamicEnter<P2>, DynamicExit<P2>, nullptr);
    auto* q = new DState("Q", nullptr, DynamicEnter<Q>, DynamicExit<Q>, nullptr);
    ASSERT_TRUE(p && p1 && p2 && q);
    p->initialChild = p1;
    ASSERT_TRUE(p->CreateTransitionArray(2));
    ASSERT_TRUE(p->SetTransition(0, 21, q, DynamicAction, const_cast<char*>("PQ")));
    ASSERT_TRUE(p->SetTransition(1, 22, p2, DynamicAction, const_cast<char*>("PP2")));
    ASSERT_TRUE(q->CreateTransitionArray(1));
    ASSERT_TRUE(q->SetTransition(0, 23, p, DynamicAction, const_cast<char*>("QP")));
    // P1 has room for two transitions but fills one: the array ends at the first
    // empty entry.
    ASSERT_TRUE(p1->CreateTransitionArray(2));
    ASSERT_TRUE(p1->SetTransition(0, 22, q, DynamicAction, const_cast<char*>("P1Q")));
    DState* states[] = {p, p1, p2, q};
    for (int i = 0; i < kDynamicCount; ++i) ASSERT_TRUE(machine.AddState(i, states[i]));
  }

  Log log;
  DynamicLeanStateMachine machine;
};

TEST_F(DynamicLeanStateMachineTest, BuiltStatesMoveLikeTables) {
  struct Case {
    DynamicIndex from;
    uint32_t event;
    bool handled;
    const char* trace;
    DynamicIndex to;
  } cases[] = {
      {P1, 21, true, "-P1 -P +Q !PQ", Q},
      {P1, 22, true, "-P1 -P +Q !P1Q", Q},  // P1's own transition wins over P's
      {P2, 22, true, "!PP2", P2},           // P's transition to P2, from P2: itself
      {Q, 23, true, "-Q +P +P1 !QP", P1},
      {Q, 21, false, "", Q},
  };
  for (const Case& c : cases) {
    log.text.clear();
    machine.SetState(machine.GetStateByHandle(c.from));
    SimpleEvent event(c.event);
    EXPECT_EQ(machine.HandleEventOrMessage(event), c.handled) << c.from << " " << c.event;
    EXPECT_EQ(log.text, c.trace) << c.from << " " << c.event;
    EXPECT_EQ(machine.GetState(), machine.GetStateByHandle(c.to)) << c.from << " " << c.event;
  }
}

TEST_F(DynamicLeanStateMachineTest, HandleIsTheIndexInTheStateArray) {
  for (uint32_t i = 0; i < kDynamicCount; ++i) {
    const LSM::State* state = machine.GetStateByHandle(i);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(machine.GetHandle(state), i);
  }
  EXPECT_STREQ(machine.GetStateByHandle(P2)->name, "P2");
  // Outside the array: no state, and -1 for a state that is not in it.
  EXPECT_EQ(machine.GetStateByHandle(kDynamicCount), nullptr);
  EXPECT_EQ(machine.GetStateByHandle(DynamicLeanStateMachine::kNoHandle), nullptr);
  EXPECT_EQ(machine.GetHandle(&S[A]), DynamicLeanStateMachine::kNoHandle);
  EXPECT_EQ(machine.GetHandle(nullptr), DynamicLeanStateMachine::kNoHandle);
}

TEST_F(DynamicLeanStateMachineTest, IndicesOutsideTheArraysAreRefused) {
  auto* extra = new DState("extra", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(machine.AddState(kDynamicCount, extra));
  EXPECT_FALSE(extra->SetTransition(0, 1, extra, nullptr, nullptr));  // no array yet
  ASSERT_TRUE(extra->CreateTransitionArray(1));
  EXPECT_FALSE(extra->SetTransition(1, 1, extra, nullptr, nullptr));
  EXPECT_EQ(extra->transitions[1].eventId, 0u);  // the terminator is untouched
  delete extra;
}

TEST_F(DynamicLeanStateMachineTest, ReplacingTheCurrentStateLeavesNoStateCurrent) {
  machine.SetState(machine.GetStateByHandle(P));  // current: P1, below P
  ASSERT_EQ(machine.GetHandle(machine.GetState()), static_cast<uint32_t>(P1));
  ASSERT_TRUE(machine.AddState(P, new DState("P'", nullptr, nullptr, nullptr, nullptr)));
  EXPECT_EQ(machine.GetState(), nullptr);
  EXPECT_STREQ(machine.GetStateByHandle(P)->name, "P'");
  // A new array destroys the old states.
  machine.SetState(machine.GetStateByHandle(Q));
  ASSERT_TRUE(machine.CreateStateArray(1));
  EXPECT_EQ(machine.GetState(), nullptr);
  EXPECT_EQ(machine.GetStateCount(), 1u);
  EXPECT_EQ(machine.GetStateByHandle(0), nullptr);
}

TEST(DynamicLeanStateMachine, StateNameIsCopiedAndCutTo31Characters) {
  char name[40] = "0123456789012345678901234567890123456";
  DState state(name, nullptr, nullptr, nullptr, nullptr);
  name[0] = 'X';  // the state keeps its own copy
  EXPECT_EQ(std::string(state.name), std::string("0123456789012345678901234567890"));
  DState unnamed(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(unnamed.name, "");
  EXPECT_EQ(unnamed.transitions, nullptr);
  EXPECT_EQ(unnamed.initialChild, nullptr);
}

}  // namespace
