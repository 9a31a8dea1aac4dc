// Script objects and the class registry: the newest registration of a key wins, a
// class that refuses an object fails its creation, objects are numbered for the whole
// program (never -1, which marks a destroyed object) and live in a list torn down in
// creation order, 2,000 at most. Messages to several groups reach each receiver once
// per message id in list order; group 0 reaches every receiver but the sender, groups
// reach only their members, and a message sent while another is delivered arrives
// first. The frame's state machines change state before the action runs and a
// self-transition runs only its action; long frames step the timers by 6 ticks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace script_objects_test {

// Checks script objects, messaging, state machines and timers, largely through one shared log.
// Class callbacks, listeners and state handlers append a short string when called, and a test
// compares the log with the calls it expects, in order. The fixture brings up memory and services
// before each test and shuts the scripting system down afterwards, which also destroys objects the
// test left alive. The log and the object numbering outlive a single test, so the log is cleared
// before each part that is judged, and ids are mostly compared with one another.
std::vector<std::string> g_log;

// Logs the id as it stands at the moment of the call, so a destroy entry shows whether the object
// was already marked. Returning true accepts the object.
bool Maker(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  g_log.push_back((message == BSOBJECT_CALLBACK_CREATE ? "make " : "destroy ") +
                  std::to_string(object->GetUniqueId()));
  return true;
}
// Logs the same word for creation and destruction, so only the number of entries tells how often
// it was called.
bool OtherMaker(BSObject*, uint32_t, BSObjectCallbackMsg, void*) {
  g_log.push_back("other");
  return true;
}
bool Refuser(BSObject*, uint32_t, BSObjectCallbackMsg, void*) { return false; }

class ScriptObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    FillScriptObjectServices();
    g_log.clear();
  }
  // Runs before the fixture's members are destroyed, so maker_ is still registered when the
  // remaining objects get their destroy callbacks.
  void TearDown() override { BSUtilShutdownScriptingSystem(); }

  // Constructing the info registers the class under the checksum of its name, and its lifetime
  // bounds the registration. Tests then create objects by the plain name.
  BSObjectClassInfo maker_{ZQ::CRC32::CalcString("TestMaker"), &Maker, BSObject::kScriptObject};
};

TEST_F(ScriptObjects, TheNewestRegistrationOfAKeyIsTheOneUsed) {
  EXPECT_EQ(BSObjectClassInfo::GetClassObjectType("TestUnknown"), 0);
  // True here does not mean that a class was found: with no class there is nothing to refuse, and
  // it is CreateBSObject that returns null.
  EXPECT_TRUE(BSObjectClassInfo::CallObjectCreateCallback("TestUnknown", nullptr));
  EXPECT_EQ(CreateBSObject("TestUnknown", nullptr), nullptr);
  {
    // Shadows maker_ under the same key until the end of this block; its destruction uncovers the
    // older registration again.
    BSObjectClassInfo later(ZQ::CRC32::CalcString("TestMaker"), &OtherMaker, 1);
    ASSERT_NE(CreateBSObject("TestMaker", nullptr), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"other"}));
  }
  g_log.clear();
  ASSERT_NE(CreateBSObject("TestMaker", nullptr), nullptr);
  EXPECT_EQ(g_log.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // id is left out because it depends on how many objects were made earlier in the program.
  EXPECT_EQ(g_log[0].rfind("make ", 0), 0u);
}

TEST_F(ScriptObjects, AClassThatRefusesAnObjectFailsItsCreation) {
  BSObjectClassInfo refuser(ZQ::CRC32::CalcString("TestRefuser"), &Refuser, 1);
  const int before = BSUtilGetNumCreatedObjects();
  EXPECT_EQ(CreateBSObject("TestRefuser", nullptr), nullptr);
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), before);
}

TEST_F(ScriptObjects, ObjectsAreNumberedInTurnAndTornDownInCreationOrderMarkedDestroyed) {
  BSObject* first = CreateBSObject("TestMaker", nullptr);
  BSObject* second = CreateBSObject("TestMaker", nullptr);
  BSObject* third = CreateBSObject("TestMaker", nullptr);
  ASSERT_NE(third, nullptr);
  // The subtraction is done in int, so a step from 32767 to -32768 would give -65535; the cast to
  // 16 bits turns that back into 1.
  EXPECT_EQ(static_cast<int16_t>(second->GetUniqueId() - first->GetUniqueId()), 1);
  EXPECT_EQ(static_cast<int16_t>(third->GetUniqueId() - second->GetUniqueId()), 1);
  EXPECT_EQ(BSUtilGetFirstObject(), first);
  EXPECT_EQ(first->GetNext(), second);
  // Copied while the objects live: destruction overwrites the id with -1, and the pointers must
  // not be read after the shutdown.
  const std::string ids[] = {std::to_string(first->GetUniqueId()), std::to_string(second->GetUniqueId()),
                             std::to_string(third->GetUniqueId())};
  g_log.clear();
  DestroyBSObject(second);  // the destroy callback sees the object marked destroyed
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroy -1"}));
  EXPECT_EQ(first->GetNext(), third);
  DestroyBSObject(second);  // no longer live: nothing
  g_log.clear();
  BSUtilShutdownScriptingSystem();
  // Two entries, for first and third; second had its callback when it was destroyed by hand.
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroy -1", "destroy -1"}));
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), 0);
  // Numbering goes on after the shutdown.
  BSObject* next = CreateBSObject("TestMaker", nullptr);
  EXPECT_EQ(std::to_string(next->GetUniqueId() - 1), ids[2]);
}

TEST_F(ScriptObjects, NumberingStepsOverMinusOneWhenItWraps) {
  BSObjectClassInfo plain(ZQ::CRC32::CalcString("TestPlain"), nullptr, 1);
  int16_t id = 0;
  // The bound of 65,537 rounds exceeds the number of 16-bit values, so -2, the last id before the
  // skipped one, comes up wherever numbering stood at the start.
  for (int i = 0; i <= 0x10000 && id != -2; ++i) {
    BSObject* object = CreateBSObject("TestPlain", nullptr);
    id = object->GetUniqueId();
    // Destroying each object at once keeps the loop clear of the limit on live objects.
    DestroyBSObject(object);
  }
  ASSERT_EQ(id, -2);
  BSObject* wrapped = CreateBSObject("TestPlain", nullptr);
  EXPECT_EQ(wrapped->GetUniqueId(), 0);
}

TEST_F(ScriptObjects, NoMoreThan2000ObjectsLiveAtOnce) {
  BSObjectClassInfo plain(ZQ::CRC32::CalcString("TestPlain"), nullptr, 1);
  for (int i = 0; i < kMaxBSObjects; ++i) ASSERT_NE(CreateBSObject("TestPlain", nullptr), nullptr) << i;
  EXPECT_EQ(CreateBSObject("TestPlain", nullptr), nullptr);
  // Removing the head of the list frees exactly the one place that the next creation needs.
  DestroyBSObject(BSUtilGetFirstObject());
  EXPECT_NE(CreateBSObject("TestPlain", nullptr), nullptr);
}

// ---------------------------------------------------------------- messages

// A receiver filed under its groups (none: the default group) that logs what it hears;
// on `trigger` it sends `relay` to group 0 before returning.
class Listener : public IEventReceiver {
 public:
  // Files itself only after its groups are stored. The order in which listeners are constructed is
  // the list order that the expected logs rely on.
  Listener(std::string name, std::vector<uint32_t> groups) : name_(std::move(name)), groups_(std::move(groups)) {
    EventReceivers::Add(*this);
  }
  // Leaves the list while the name and groups still exist, since members are destroyed after this
  // body.
  ~Listener() override { EventReceivers::Remove(*this); }
  bool HandleEventOrMessage(IEvent& event) override {
    g_log.push_back(name_ + ":" + std::to_string(event.GetUID()));
    // The relay has no sender, so it comes back to this listener too; relay must differ from
    // trigger or the handler would call itself without end. A trigger of 0 means no relay.
    if (trigger != 0 && event.GetUID() == trigger) BSSendMessageToGroup(0, relay, nullptr, nullptr, nullptr, nullptr);
    return true;
  }
  int GetNumBroadcastGroups() const override { return static_cast<int>(groups_.size()); }
  // The index must lie between 0 and GetNumBroadcastGroups() - 1; a listener without groups must
  // not be asked.
  uint32_t GetBroadcastGroup(int index) const override { return groups_[static_cast<size_t>(index)]; }
  BSObject* GetBSObject() const override { return object; }
  uint32_t trigger = 0;
  uint32_t relay = 0;
  // The object this listener belongs to, not owned; null means it stands for no sender.
  BSObject* object = nullptr;

 private:
  std::string name_;
  std::vector<uint32_t> groups_;
};

TEST_F(ScriptObjects, GroupZeroReachesEveryoneButTheSenderAndGroupsOnlyTheirMembers) {
  TriggerObject senderTrigger;
  BSObject sender(&senderTrigger, 0);
  Listener loner("loner", {});
  Listener red("red", {7});
  Listener self("self", {7});
  self.object = &sender;
  sender.AddStateMachine(&self);
  struct Case {
    uint32_t group;
    std::vector<std::string> heard;
  };
  // For group 7 both red and self are members, yet only red hears the message because self belongs
  // to the sender. Group 9 has no members, so nothing is logged.
  for (const Case& c : {Case{0, {"loner:5", "red:5"}}, Case{7, {"red:5"}}, Case{9, {}}}) {
    g_log.clear();
    BSSendMessageToGroup(c.group, 5, &sender, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_log, c.heard) << c.group;
  }
  // The listener is declared after the sender and so destroyed first; without this the sender
  // would keep a pointer to a dead listener.
  sender.RemoveStateMachine(&self);
}

TEST_F(ScriptObjects, AMessageSentDuringADeliveryArrivesBeforeTheDeliveryGoesOn) {
  Listener first("first", {});
  Listener second("second", {});
  first.trigger = 1;
  first.relay = 2;
  BSSendMessageToGroup(0, 1, nullptr, nullptr, nullptr, nullptr);
  // first logs 1 and sends 2 from inside its handler; both listeners hear 2 before that call
  // returns, and only then does second get 1.
  EXPECT_EQ(g_log, (std::vector<std::string>{"first:1", "first:2", "second:2", "second:1"}));
}

TEST_F(ScriptObjects, SeveralMessagesToSeveralGroupsReachEachReceiverOncePerMessageInListOrder) {
  TriggerObject trigger;
  BSObject sender(&trigger, 0);
  Listener a("a", {1});
  Listener b("b", {2});
  Listener both("both", {1, 2});
  const FixedFlexPropList messages{10, 11, 12};
  const FixedFlexPropList groups{1, 2};
  // Messages form the outer loop and groups the inner one. For message 10, group 1 reaches a and
  // both, then group 2 adds only b, which is why both comes before b despite being constructed
  // later.
  BSSendMessagesToGroups(sender, messages, groups, nullptr, nullptr);
  // Group by group, each receiver once.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:10", "both:10", "b:10", "a:11", "both:11", "b:11", "a:12", "both:12",
                                             "b:12"}));
  g_log.clear();
  // An empty group list addresses nobody, unlike group 0.
  BSSendMessagesToGroups(sender, messages, FlexPropList{}, nullptr, nullptr);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ScriptObjects, ObjectsShareAGroupWhenTheirGroupListsShareAValue) {
  constexpr uint32_t kGroups = BSObject::kBroadcastGroupsField;
  testsupport::RecordTriggers triggers({{"", "", {testsupport::ListField(kGroups, {1, 2})}},
                                        {"", "", {testsupport::ListField(kGroups, {2})}},
                                        {"", "", {testsupport::ListField(kGroups, {3})}}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  TriggerObject& three = triggers[2];
  // a holds {1, 2}, b {2} and c {3}, so a and b meet in 2 while a and c have nothing in common.
  // bare has no trigger to read groups from and matches nobody.
  BSObject a(&triggers[0], 0), b(&triggers[1], 0), c(&three, 0), bare(nullptr, 0);
  EXPECT_TRUE(BSMessageAreInSameGroup(&a, &b));
  EXPECT_FALSE(BSMessageAreInSameGroup(&a, &c));
  EXPECT_FALSE(BSMessageAreInSameGroup(&a, &bare));
  EXPECT_FALSE(BSMessageAreInSameGroup(&a, static_cast<const BSObject*>(nullptr)));
  EXPECT_TRUE(BSMessageAreInSameGroup(3u, three.GetList(BSObject::kBroadcastGroupsField)));
}

// ---------------------------------------------------------------- the frame's machines

class Framed : public LeanStateMachine, public LeanStateMachine::IContext {
 public:
  // The machine is its own context, which is what makes the casts back to Framed in the static
  // handlers valid.
  Framed() { SetContext(*this); }
  static void Enter(LeanStateMachine::IContext& c, const IEvent&, const Transition&) {
    g_log.push_back(std::string("enter ") + static_cast<Framed&>(c).GetStateName());
  }
  static void Exit(LeanStateMachine::IContext& c, const IEvent&, const Transition&) {
    g_log.push_back(std::string("exit ") + static_cast<Framed&>(c).GetStateName());
  }
  static void Act(LeanStateMachine::IContext& c, const IEvent&, const Transition&) {
    g_log.push_back(std::string("action in ") + static_cast<Framed&>(c).GetStateName());
  }
  // Declared ahead of the tables because states point to transitions and transitions point back to
  // states.
  static const State s_a, s_b;
  static const Transition s_aTransitions[], s_bTransitions[];
};
// Event 1 leads to B and event 2 back to A, both with the same action. The empty entry closes the
// table, and B's table consists of nothing else.
const LeanStateMachine::Transition Framed::s_aTransitions[] = {{1, nullptr, &s_b, &Act}, {2, nullptr, &s_a, &Act}, {}};
const LeanStateMachine::Transition Framed::s_bTransitions[] = {{}};
const LeanStateMachine::State Framed::s_a{"A", nullptr, nullptr, s_aTransitions, &Enter, &Exit};
const LeanStateMachine::State Framed::s_b{"B", nullptr, nullptr, s_bTransitions, &Enter, &Exit};

TEST_F(ScriptObjects, TheActionRunsInTheNewStateASelfTransitionRunsOnlyItsActionAndSetStateRunsNothing) {
  Framed machine;
  machine.SetState(&Framed::s_a);
  EXPECT_TRUE(g_log.empty());
  SimpleEvent self(2);
  machine.HandleEventOrMessage(self);
  EXPECT_EQ(g_log, (std::vector<std::string>{"action in A"}));
  g_log.clear();
  SimpleEvent onward(1);
  machine.HandleEventOrMessage(onward);
  // Each handler logs the state current at its call: Exit still sees A, while Enter and the action
  // already see B.
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit A", "enter B", "action in B"}));
}

class TimerListener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    heard = event.GetUID();
    return true;
  }
  uint32_t heard = 0;
};

TEST_F(ScriptObjects, AFrameStepAdvancesTheTimersByAtMostSixTicks) {
  struct Case {
    float step;
    float left;  // of a 20-tick timer
  };
  // A step of 10 is cut to 6, leaving 20 - 6 = 14, the same as a step of exactly 6; shorter steps
  // count in full, so 5.5 leaves 14.5.
  for (const Case& c : {Case{10.0f, 14.0f}, Case{6.0f, 14.0f}, Case{5.5f, 14.5f}, Case{0.5f, 19.5f}}) {
    BSUtilInitScriptingSystem(false);
    TimerListener listener;
    ESM::Timer timer;
    // The listener gets event 3 when the time runs out, which no case here reaches. It is declared
    // before the timer and so outlives it.
    timer.Reset(20.0f, 3, &listener);
    BSUtilUpdate(c.step);
    EXPECT_FLOAT_EQ(timer.GetTimeLeft(), c.left) << c.step;
    BSUtilShutdownScriptingSystem();
  }
  // A timer armed with no delay fires inside Reset.
  BSUtilInitScriptingSystem(false);
  TimerListener listener;
  ESM::Timer timer;
  timer.Reset(0.0f, 4, &listener);
  // The event id given to Reset arrives unchanged, with no BSUtilUpdate in between.
  EXPECT_EQ(listener.heard, 4u);
}

}  // namespace script_objects_test
