// Group messages: who receives a message, in which order, and what happens when
// handlers add, remove or destroy receivers while a delivery is running.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/Services.h"
#include "scriptobjects/BSObject.h"

namespace {

std::string g_log;  // names of the receivers called, in call order

class Recorder : public IEventReceiver {
 public:
  Recorder(const char* name, std::initializer_list<uint32_t> groups) : name_(name), groups_(groups) {}
  ~Recorder() override = default;

  bool HandleEventOrMessage(IEvent& event) override {
    g_log += name_;
    lastId = event.GetUID();
    // A copy: the action may destroy this receiver, its own action with it.
    const std::function<void(IEvent&)> action = onEvent;
    if (action) action(event);
    return true;
  }
  const char* GetStateName() const override { return name_; }
  int GetNumBroadcastGroups() const override { return static_cast<int>(groups_.size()); }
  uint32_t GetBroadcastGroup(int index) const override { return groups_[index]; }

  std::function<void(IEvent&)> onEvent;
  uint32_t lastId = 0;

 private:
  const char* name_;
  std::vector<uint32_t> groups_;
};

void Post(std::initializer_list<uint32_t> targets, uint32_t id = 1) {
  MessageEvent message(id, static_cast<int>(targets.size()));
  for (uint32_t group : targets) EXPECT_TRUE(message.AddTargetBroadcastGroup(group));
  message.Send();
}

class EventsTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    baseline_ = EventReceivers::GetCount();
  }
  void TearDown() override { EXPECT_EQ(EventReceivers::GetCount(), baseline_); }
  uint32_t baseline_ = 0;
};

// A filed under 5 and 7, B under 7, C under no group (0), D under 9, E under 7 after B.
struct Population {
  Recorder a{"A", {5, 7}}, b{"B", {7}}, c{"C", {}}, d{"D", {9}}, e{"E", {7}};
  Population() {
    for (Recorder* r : {&a, &b, &c, &d, &e}) EventReceivers::Add(*r);
  }
  ~Population() {
    for (Recorder* r : {&a, &b, &c, &d, &e}) EventReceivers::Remove(*r);
  }
};

TEST_F(EventsTest, GroupMessagesReachEachReceiverOnceInRegistryOrder) {
  struct Case {
    std::vector<uint32_t> targets;  // empty: a message built for everybody
    const char* expected;
  };
  const Case cases[] = {
      {{5, 7}, "ABE"},     // A filed under both groups is called once
      {{7, 5}, "ABE"},     // group 7 in insertion order; A already collected
      {{9, 5}, "DA"},      // target order decides
      {{5, 0}, "CABED"},   // group 0 wins: everybody, in group order
      {{}, "CABED"},       // groupCount 0: everybody
      {{42}, ""},          // nobody in that group
  };
  Population population;
  for (const Case& c : cases) {
    g_log.clear();
    MessageEvent message(77, static_cast<int>(c.targets.size()));
    for (uint32_t group : c.targets) message.AddTargetBroadcastGroup(group);
    message.Send();
    EXPECT_EQ(g_log, c.expected) << "targets " << c.targets.size();
  }
  EXPECT_EQ(population.a.lastId, 77u);
}

TEST_F(EventsTest, MessageTargetsAreBoundedByTheRoomGiven) {
  struct Case {
    int groupCount;
    int adds;               // groups 100, 101, ... added in turn
    int expectedTargets;
    int expectedCapacity;
  };
  const Case cases[] = {
      {0, 1, 1, 1},     // everybody: group 0 is the one target; no room for more
      {2, 3, 2, 2},     // the third group is refused
      {8, 9, 8, 8},     // inline room
      {12, 13, 12, 12}, // allocated room
      {-3, 1, 0, 0},    // nonsense count: no room at all
  };
  for (const Case& c : cases) {
    MessageEvent message(1, c.groupCount);
    for (int i = 0; i < c.adds; ++i) {
      const bool added = message.AddTargetBroadcastGroup(100 + i);
      const int before = c.groupCount == 0 ? 1 : 0;  // group 0 already there
      EXPECT_EQ(added, before + i < c.expectedCapacity) << c.groupCount << " add " << i;
    }
    EXPECT_EQ(message.GetNumTargetBroadcastGroups(), c.expectedTargets) << c.groupCount;
    EXPECT_EQ(static_cast<int>(message.GetCapacity()), c.expectedCapacity) << c.groupCount;
    EXPECT_EQ(message.GetTargetBroadcastGroup(c.expectedTargets), 0u);  // past the end
  }
  MessageEvent full(1, 1);
  EXPECT_TRUE(full.AddTargetBroadcastGroup(5));
  EXPECT_TRUE(full.AddTargetBroadcastGroup(5));  // already a target: no room needed
  EXPECT_EQ(full.GetNumTargetBroadcastGroups(), 1);
}

TEST_F(EventsTest, MessageWithoutTargetsDeliversNothing) {
  Population population;
  const uint32_t stamp = EventReceivers::GetTimeStamp();
  MessageEvent empty(1, 3);
  empty.Send();
  MessageEvent nonsense(1, -1);
  nonsense.Send();
  EXPECT_EQ(g_log, "");
  EXPECT_EQ(EventReceivers::GetTimeStamp(), stamp);
}

TEST_F(EventsTest, ReceiverDestroyedDuringDeliveryIsNotCalled) {
  Recorder a("A", {5});
  auto* b = new Recorder("B", {5});
  auto* self = new Recorder("S", {5});
  Recorder c("C", {5});
  ASSERT_NE(b, nullptr);
  ASSERT_NE(self, nullptr);
  EventReceivers::Add(a);
  EventReceivers::Add(*b);
  EventReceivers::Add(*self);
  EventReceivers::Add(c);
  // A destroys B before B's turn; S destroys itself in its own handler. Neither
  // unregisters first: destruction takes them out of the registry too.
  a.onEvent = [&](IEvent&) {
    delete b;
    b = nullptr;
    a.onEvent = nullptr;
  };
  self->onEvent = [&](IEvent&) { delete self; };
  Post({5});
  EXPECT_EQ(g_log, "ASC");
  g_log.clear();
  Post({5});
  EXPECT_EQ(g_log, "AC");
  EventReceivers::Remove(a);
  EventReceivers::Remove(c);
}

TEST_F(EventsTest, RegistryChangesInHandlersAffectOnlyLaterDeliveries) {
  Recorder a("A", {5}), b("B", {5}), late("N", {5});
  EventReceivers::Add(a);
  EventReceivers::Add(b);
  a.onEvent = [&](IEvent&) {
    EventReceivers::Remove(b);
    EventReceivers::Add(late);
    a.onEvent = nullptr;
  };
  Post({5});
  EXPECT_EQ(g_log, "AB");  // B was collected before it left; N came too late
  g_log.clear();
  Post({5});
  EXPECT_EQ(g_log, "AN");
  EventReceivers::Remove(a);
  EventReceivers::Remove(late);
}

TEST_F(EventsTest, NestedMessageIsDeliveredBeforeTheOuterOneContinues) {
  Population population;
  population.a.onEvent = [&](IEvent& event) {
    if (event.GetUID() == 1) Post({9, 7}, 2);
  };
  Post({5, 9}, 1);
  // Outer: A, then inner (D, A, B, E), then the outer goes on to D.
  EXPECT_EQ(g_log, "ADABED");
  EXPECT_EQ(population.d.lastId, 1u);
}

TEST_F(EventsTest, ScriptMessageSkipsItsSender) {
  Recorder sender("S", {5}), other("O", {5}), outside("X", {6});
  for (Recorder* r : {&sender, &other, &outside}) EventReceivers::Add(*r);
  auto& hook = kestrel::game::g_services.scriptMessageSenderReceiver;
  auto* const saved = hook;
  // The sender's receiver is its script object's first state machine.
  hook = [](const BSMessageEvent& message) { return message.GetSender()->GetStateMachine(0); };
  BSObject senderObject(nullptr, 0);
  senderObject.AddStateMachine(&sender);

  BSMessageEvent toOwnGroup(3, 1, &senderObject, nullptr, nullptr, nullptr);
  toOwnGroup.AddTargetBroadcastGroup(5);
  toOwnGroup.Send();
  EXPECT_EQ(g_log, "O");
  g_log.clear();
  BSMessageEvent toEverybody(3, 0, &senderObject, nullptr, nullptr, nullptr);
  toEverybody.Send();
  EXPECT_EQ(g_log, "OX");
  g_log.clear();
  MessageEvent plain(3, 0);  // not a script message: nobody is left out
  plain.Send();
  EXPECT_EQ(g_log, "SOX");

  hook = saved;
  for (Recorder* r : {&sender, &other, &outside}) EventReceivers::Remove(*r);
}

// A script object's groups come from its trigger record through the services.
struct FakeScriptObject {
  std::vector<uint32_t> groups;
};

class ScriptReceiver : public IEventReceiver {
 public:
  explicit ScriptReceiver(FakeScriptObject* object) : object_(object) {}
  bool HandleEventOrMessage(IEvent&) override {
    g_log += "s";
    return true;
  }
  BSObject* GetBSObject() const override { return reinterpret_cast<BSObject*>(object_); }

 private:
  FakeScriptObject* object_;
};

TEST_F(EventsTest, ScriptObjectGroupsComeFromItsTriggerRecord) {
  auto& services = kestrel::game::g_services;
  const auto savedCount = services.scriptObjectBroadcastGroupCount;
  const auto savedGroup = services.scriptObjectBroadcastGroup;
  services.scriptObjectBroadcastGroupCount = nullptr;
  services.scriptObjectBroadcastGroup = nullptr;
  FakeScriptObject object{{3, 4}};
  ScriptReceiver withObject(&object);
  ScriptReceiver withoutObject(nullptr);
  EXPECT_EQ(withObject.GetNumBroadcastGroups(), 0);  // no scripting: no groups

  services.scriptObjectBroadcastGroupCount = [](BSObject* o) {
    return static_cast<int>(reinterpret_cast<FakeScriptObject*>(o)->groups.size());
  };
  services.scriptObjectBroadcastGroup = [](BSObject* o, int i) {
    return reinterpret_cast<FakeScriptObject*>(o)->groups[i];
  };
  EXPECT_EQ(withObject.GetNumBroadcastGroups(), 2);
  EXPECT_EQ(withObject.GetBroadcastGroup(1), 4u);
  EXPECT_EQ(withoutObject.GetNumBroadcastGroups(), 0);

  const uint32_t before = EventReceivers::GetCount();
  EventReceivers::Add(withObject);
  EventReceivers::Add(withoutObject);  // filed under group 0
  EXPECT_EQ(EventReceivers::GetCount(), before + 3);
  Post({4});
  EXPECT_EQ(g_log, "s");
  EventReceivers::Remove(withObject);
  EventReceivers::Remove(withoutObject);
  services.scriptObjectBroadcastGroupCount = savedCount;
  services.scriptObjectBroadcastGroup = savedGroup;
}

// Visits hand over each entry's script object; the receivers' objects name them.
struct Named {
  char name;
};

class ObjectReceiver : public IEventReceiver {
 public:
  ObjectReceiver(char name, std::initializer_list<uint32_t> groups) : named_{name}, groups_(groups) {}
  bool HandleEventOrMessage(IEvent&) override { return true; }
  BSObject* GetBSObject() const override {
    return reinterpret_cast<BSObject*>(const_cast<Named*>(&named_));
  }
  int GetNumBroadcastGroups() const override { return static_cast<int>(groups_.size()); }
  uint32_t GetBroadcastGroup(int index) const override { return groups_[index]; }

 private:
  Named named_;
  std::vector<uint32_t> groups_;
};

std::string g_visits;
void RecordVisit(BSObject* object) { g_visits += reinterpret_cast<Named*>(object)->name; }

TEST_F(EventsTest, GroupWalksVisitEntriesInOrderAndSkipRemovedOnes) {
  ObjectReceiver p('p', {7}), q('q', {5, 7}), r('r', {7}), z('z', {});
  for (ObjectReceiver* o : {&p, &q, &r, &z}) EventReceivers::Add(*o);

  struct Case {
    uint32_t group;
    const char* expected;
  };
  for (const Case& c : {Case{7, "pqr"}, Case{5, "q"}, Case{0, "zqpqr"}, Case{8, ""}}) {
    g_visits.clear();
    EventReceivers::IterateOnGroupObjects(c.group, RecordVisit);
    EXPECT_EQ(g_visits, c.expected) << c.group;
  }

  // A visitor that takes q out of the registry when it meets p: q is not visited,
  // and r, which moved down a place, still is.
  struct RemovingVisitor : IEventGroupVisitor {
    ObjectReceiver* doomed;
    void Visit(BSObject* object) override {
      RecordVisit(object);
      if (reinterpret_cast<Named*>(object)->name == 'p') EventReceivers::Remove(*doomed);
    }
  } visitor;
  visitor.doomed = &q;
  g_visits.clear();
  EventReceivers::IterateOnGroupObjects(7, visitor);
  EXPECT_EQ(g_visits, "pr");

  for (ObjectReceiver* o : {&p, &r, &z}) EventReceivers::Remove(*o);
}

}  // namespace
