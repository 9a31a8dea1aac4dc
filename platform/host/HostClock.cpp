/*
 * Keeps a queue of timed callbacks and fires them one by one from a single thread, either at real
 * time or at a virtual time that moves only while no counted thread runs. ClockSchedule files each
 * event in an ordered map and in an index by id; RunClock sleeps on a condition variable, takes
 * the first due event out of both and calls it. The callback runs outside g_mutex but inside the
 * fire guard, which RunClock takes before the mutex and not while holding it.
 */
#include "platform/host/HostClock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <climits>
#include <compare>
#include <utility>

namespace kestrel::host {
namespace {

struct Event {
  ClockFireFunction fire;
  void* context;
};
// Due time, then the clock instant it was scheduled at, then the scheduling thread's
// place (priority, creation order), then the order of scheduling.
struct EventKey {
  Ticks due;
  Ticks scheduledAt;
  int32_t priority;
  uint64_t creation;
  // Unique for each event, so two keys never compare equal and the map keeps both events even when
  // all the other fields match.
  ClockEventId id;
  auto operator<=>(const EventKey&) const = default;
};

// Events scheduled by the clock's own thread while it fires come before any thread's.
constexpr int32_t kInterruptLevel = INT32_MIN;
thread_local bool t_onClockThread = false;

// All clock state, owned by g_mutex.
std::mutex g_mutex;
std::condition_variable g_changed;
std::map<EventKey, Event> g_events;
// Leads from an id to the full key, so ClockCancel can erase from the ordered map without a
// search. Both containers must gain and lose an event under the same hold of g_mutex.
std::unordered_map<ClockEventId, EventKey> g_keyOf;
ClockEventId g_nextId = 1;
int g_running = 0;
bool g_started = false;
bool g_stopping = false;
ClockMode g_mode = ClockMode::Virtual;
Ticks g_virtualNow = 0;
std::chrono::steady_clock::time_point g_realStart;
std::thread g_thread;

void NoGuard() {}
void (*g_guardEnter)() = NoGuard;
void (*g_guardLeave)() = NoGuard;

Ticks RealNowLocked() {
  const auto elapsed = std::chrono::steady_clock::now() - g_realStart;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // The product needs 128 bits: in 64 bits it would overflow after about 152 seconds. One second
  // gives 60,750,000 ticks.
  return static_cast<Ticks>(static_cast<__int128>(ns) * kTimeBaseRate / 1'000'000'000);
}

std::chrono::steady_clock::time_point RealTimeOf(Ticks t) {
  const auto ns = static_cast<int64_t>(static_cast<__int128>(t) * 1'000'000'000 / kTimeBaseRate);
  return g_realStart + std::chrono::nanoseconds(ns);
}

// Whether the earliest event may fire now; for real time, how long to wait if not.
bool EarliestIsDue(std::chrono::steady_clock::time_point* wakeAt) {
  if (g_events.empty()) return false;
  const Ticks due = g_events.begin()->first.due;
  // How far off the event lies does not matter here. *wakeAt stays untouched, which RunClock takes
  // as a wait with no deadline.
  if (g_mode == ClockMode::Virtual) return g_running == 0;
  if (RealNowLocked() >= due) return true;
  *wakeAt = RealTimeOf(due);
  return false;
}

void RunClock() {
  t_onClockThread = true;
  std::unique_lock lock(g_mutex);
  while (!g_stopping) {
    std::chrono::steady_clock::time_point wakeAt{};
    if (!EarliestIsDue(&wakeAt)) {
      if (wakeAt == std::chrono::steady_clock::time_point{}) {
        g_changed.wait(lock);
      } else {
        g_changed.wait_until(lock, wakeAt);
      }
      continue;
    }
    // Take the fire guard first, then look again: a cancel made under the guard
    // either removed the event already or waits until it has fired.
    lock.unlock();
    g_guardEnter();
    lock.lock();
    if (g_stopping || !EarliestIsDue(&wakeAt)) {
      lock.unlock();
      g_guardLeave();
      lock.lock();
      continue;
    }
    auto first = g_events.begin();
    const Ticks due = first->first.due;
    // Copied out because the map entry is gone before the call.
    const Event event = first->second;
    g_keyOf.erase(first->first.id);
    g_events.erase(first);
    // Time never steps back: an event due at 50 that fires when the time is 80 leaves it at 80.
    if (g_mode == ClockMode::Virtual && due > g_virtualNow) g_virtualNow = due;
    // The mutex is not recursive, so it must be free for the callback to schedule or cancel
    // events.
    lock.unlock();
    event.fire(event.context);
    g_guardLeave();
    lock.lock();
  }
}

}  // namespace

void ClockStart(ClockMode mode) {
  std::lock_guard guard(g_mutex);
  if (g_started) return;
  g_started = true;
  g_stopping = false;
  g_mode = mode;
  g_realStart = std::chrono::steady_clock::now();
  g_thread = std::thread(RunClock);
}

void ClockStop() {
  {
    std::lock_guard guard(g_mutex);
    if (!g_started) return;
    g_stopping = true;
    g_changed.notify_all();
  }
  // Joined with the mutex released, since the clock's thread needs it to see g_stopping and leave
  // its loop.
  g_thread.join();
  std::lock_guard guard(g_mutex);
  g_events.clear();
  g_keyOf.clear();
  g_started = false;
}

bool ClockIsVirtual() {
  std::lock_guard guard(g_mutex);
  return g_mode == ClockMode::Virtual;
}

bool ClockRunsVirtual() {
  std::lock_guard guard(g_mutex);
  return g_started && g_mode == ClockMode::Virtual;
}

Ticks ClockNow() {
  std::lock_guard guard(g_mutex);
  return g_mode == ClockMode::Virtual ? g_virtualNow : RealNowLocked();
}

ClockEventId ClockSchedule(Ticks due, ClockFireFunction fire, void* context, ClockOrder order) {
  if (t_onClockThread) order = ClockOrder{kInterruptLevel, 0};
  std::lock_guard guard(g_mutex);
  const ClockEventId id = g_nextId++;
  const Ticks now = g_mode == ClockMode::Virtual ? g_virtualNow : RealNowLocked();
  const EventKey key{due, now, order.priority, order.creation, id};
  g_events.emplace(key, Event{fire, context});
  g_keyOf.emplace(id, key);
  // The new event may be due before the one the clock's thread is waiting for, so it has to work
  // out its wait again.
  g_changed.notify_all();
  return id;
}

bool ClockCancel(ClockEventId id) {
  std::lock_guard guard(g_mutex);
  auto found = g_keyOf.find(id);
  if (found == g_keyOf.end()) return false;
  g_events.erase(found->second);
  g_keyOf.erase(found);
  return true;
}

void ClockThreadRunning() {
  std::lock_guard guard(g_mutex);
  ++g_running;
}

void ClockThreadWaiting() {
  std::lock_guard guard(g_mutex);
  // Only the last running thread wakes the clock: with two running, the first to wait leaves 1 and
  // the second reaches 0.
  if (--g_running == 0) g_changed.notify_all();
}

int ClockRunningThreads() {
  std::lock_guard guard(g_mutex);
  return g_running;
}

void ClockSetFireGuard(void (*enter)(), void (*leave)()) {
  std::lock_guard guard(g_mutex);
  g_guardEnter = enter ? enter : NoGuard;
  g_guardLeave = leave ? leave : NoGuard;
}

}  // namespace kestrel::host
