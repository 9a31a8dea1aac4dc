// Script timers: when they fire (game ticks), in which order, re-arming, cancelling,
// and receivers or timers destroyed by the handlers of the same pass.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/Timer.h"

namespace {

using ESM::Timer;

std::string g_log;  // "<name><event id>" for every event received

// Logs each event it receives and then runs an optional action, which lets a test re-arm timers or
// destroy objects from inside an update pass.
class Listener : public IEventReceiver {
 public:
  explicit Listener(char name) : name_(name) {}
  bool HandleEventOrMessage(IEvent& event) override {
    // The log is written before the action runs, because name_ must not be read once the action
    // has destroyed this listener.
    g_log += name_;
    g_log += std::to_string(event.GetUID());
    // The local copy keeps the callable alive while it runs, even if the member it came from is
    // destroyed with the listener.
    const std::function<void(IEvent&)> action = onEvent;  // may destroy this receiver
    if (action) action(event);
    return true;
  }
  std::function<void(IEvent&)> onEvent;

 private:
  char name_;
};

class ScriptTimersTest : public testing::Test {
 protected:
  void SetUp() override {
    Timer::Init();
    g_log.clear();
  }
  // The test body's own timers are already destroyed here, so both ends of the armed list must be
  // null after the shutdown.
  void TearDown() override {
    Timer::Shutdown();
    EXPECT_EQ(ESM::g_pTimer, nullptr);
    EXPECT_EQ(ESM::g_pLast, nullptr);
  }
};

// Ticks of updates run until the timer fired; -1 if it never did within 20 updates.
TEST_F(ScriptTimersTest, TimerFiresOnTheUpdateThatUsesUpItsTicks) {
  struct Case {
    float delay;
    float dt;
    int expectedUpdates;
  };
  // With 3 ticks and a step of 2, the first update leaves 1 and the second goes past zero, so the
  // timer fires on update 2. With 10 and 2 the fifth update reaches exactly zero, which is enough.
  const Case cases[] = {
      {10.0f, 2.0f, 5},  // exactly used up counts as due
      {3.0f, 2.0f, 2},
      {0.5f, 2.0f, 1},
      {12.0f, 6.0f, 2},
      {7.0f, 1.0f, 7},
  };
  Listener listener('a');
  for (const Case& c : cases) {
    Timer timer;
    timer.Reset(c.delay, 9, &listener);
    EXPECT_TRUE(timer.IsArmed());
    g_log.clear();
    int updates = 0;
    // The limit of 20 ends the loop if the timer never fires, so the case fails instead of
    // hanging.
    while (g_log.empty() && updates < 20) {
      Timer::UpdateTimers(c.dt);
      ++updates;
    }
    EXPECT_EQ(updates, c.expectedUpdates) << c.delay << " / " << c.dt;
    EXPECT_EQ(g_log, "a9");
    EXPECT_FALSE(timer.IsArmed());
  }
}

TEST_F(ScriptTimersTest, TimersDueTogetherFireInArmingOrderAndResetKeepsThePlace) {
  Listener listener('x');
  Timer first, second, third;
  first.Reset(4.0f, 1, &listener);
  second.Reset(2.0f, 2, &listener);
  third.Reset(4.0f, 3, &listener);
  // After one update of 2 ticks, first (1 left) and second (2 left) are both due while third still
  // has 2 to go. The log reads x1x2 because first kept its place at the head; moving it to the end
  // on Reset would give x2x1.
  first.Reset(1.0f, 1);  // new time, same place, same receiver
  EXPECT_EQ(first.GetReceiver(), &listener);
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, "x1x2");
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, "x1x2x3");
}

TEST_F(ScriptTimersTest, ResetWithoutDelaySendsAtOnceAndLeavesTheTimerUnarmed) {
  Listener listener('n');
  for (float delay : {0.0f, -3.0f}) {
    g_log.clear();
    Timer timer;
    timer.Reset(5.0f, 1, &listener);
    // Leaving out the receiver keeps the listener from the call before. The event goes out inside
    // Reset, without an update, and the pending 5-tick arming is dropped, so event 1 is never
    // logged.
    timer.Reset(delay, 4);
    EXPECT_EQ(g_log, "n4");
    EXPECT_FALSE(timer.IsArmed());
    EXPECT_EQ(ESM::g_pTimer, nullptr);
  }
}

TEST_F(ScriptTimersTest, HandlerReArmingItsTimerFiresAgainFromLaterUpdates) {
  Listener listener('r');
  Timer timer;
  int fires = 0;
  listener.onEvent = [&](IEvent&) {
    // Re-arms after the first and second event only, so the timer fires three times and then stays
    // idle.
    if (++fires < 3) timer.Reset(10.0f, 5);
  };
  timer.Reset(4.0f, 5, &listener);
  std::string updatesWithEvents;
  for (int update = 1; update <= 15; ++update) {
    const size_t before = g_log.size();
    Timer::UpdateTimers(2.0f);
    if (g_log.size() != before) updatesWithEvents += std::to_string(update) + " ";
  }
  // Tick 4, then 10 ticks later (update 7), then again (update 12); not re-run in the same pass.
  EXPECT_EQ(updatesWithEvents, "2 7 12 ");
  EXPECT_FALSE(timer.IsArmed());
}

TEST_F(ScriptTimersTest, CancelledDestroyedAndShutDownTimersNeverFire) {
  Listener listener('c');
  Timer cancelled, kept, shut;
  cancelled.Reset(2.0f, 1, &listener);
  {
    // Goes out of scope while still armed, so its destructor has to take it off the list before
    // the next update walks it.
    Timer destroyed;
    destroyed.Reset(2.0f, 2, &listener);
  }
  kept.Reset(2.0f, 3, &listener);
  cancelled.Cancel();
  cancelled.Cancel();  // an unarmed timer: nothing
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, "c3");

  shut.Reset(2.0f, 4, &listener);
  // Firing disarmed this timer but left its receiver in place, so it can be armed again without
  // naming one. Both timers are now pending when Shutdown runs.
  kept.Reset(2.0f, 5);
  Timer::Shutdown();
  EXPECT_FALSE(shut.IsArmed());
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, "c3");
}

TEST_F(ScriptTimersTest, CopyTakesTheValuesButIsNotArmed) {
  Listener listener('k');
  Timer original;
  original.Reset(8.0f, 6, &listener);
  Timer copy(original);
  EXPECT_FALSE(copy.IsArmed());
  EXPECT_EQ(copy.GetTimeLeft(), 8.0f);
  EXPECT_EQ(copy.GetEventId(), 6u);
  EXPECT_EQ(copy.GetReceiver(), &listener);
  // Head and tail both still point at the original, so copying did not link the copy into the
  // list.
  EXPECT_EQ(ESM::g_pTimer, &original);
  EXPECT_EQ(ESM::g_pLast, &original);
}

TEST_F(ScriptTimersTest, ReceiverDestroyedInTheSamePassGetsNothing) {
  Listener first('f');
  auto* doomed = new Listener('d');
  ASSERT_NE(doomed, nullptr);
  // All four are due in the same update, so events 2 and 3 are already due when the handler of
  // event 1 deletes their receiver. Event 4 shows that the pass carries on past them.
  Timer toFirst, toDoomed, againToDoomed, toFirstLast;
  toFirst.Reset(2.0f, 1, &first);
  toDoomed.Reset(2.0f, 2, doomed);
  againToDoomed.Reset(2.0f, 3, doomed);
  toFirstLast.Reset(2.0f, 4, &first);
  // The first handler destroys the other receiver and one of the fired timers.
  first.onEvent = [&](IEvent& event) {
    if (event.GetUID() != 1) return;
    delete doomed;
    doomed = nullptr;
    toDoomed.~Timer();
    // Builds a new timer in the same storage, so the destructor that runs at the end of the scope
    // finds a live object.
    new (&toDoomed) Timer();
  };
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, "f1f4");
}

TEST_F(ScriptTimersTest, ReceiverDestroyedWhileArmedDisarmsItsTimers) {
  auto* gone = new Listener('g');
  Listener stays('s');
  ASSERT_NE(gone, nullptr);
  Timer toGone, toStays;
  toGone.Reset(2.0f, 1, gone);
  toStays.Reset(2.0f, 2, &stays);
  // Destroying a receiver disarms the timers aimed at it and clears their pointer to it, so the
  // next update has no dangling receiver to call.
  delete gone;
  EXPECT_FALSE(toGone.IsArmed());
  EXPECT_EQ(toGone.GetReceiver(), nullptr);
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, "s2");
  toGone.Reset(0.0f, 1);  // no receiver left: nothing is sent
  EXPECT_EQ(g_log, "s2");
}

TEST_F(ScriptTimersTest, ManyTimersDueTogetherAllFireInOrder) {
  Listener listener('m');
  Timer timers[40];
  std::string expected;
  for (uint32_t i = 0; i < 40; ++i) {
    // Delays alternate between 1 and 2 ticks, so one update of 2 makes all forty due with
    // different remainders. The expected log follows the arming order, not the time left.
    timers[i].Reset(1.0f + static_cast<float>(i % 2), i, &listener);
    expected += "m" + std::to_string(i);
  }
  Timer::UpdateTimers(2.0f);
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(ESM::g_pTimer, nullptr);
}

}  // namespace
