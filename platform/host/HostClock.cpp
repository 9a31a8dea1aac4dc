#include "platform/host/HostClock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kestrel::host {
namespace {

struct Event {
  ClockFireFunction fire;
  void* context;
};
using EventKey = std::pair<Ticks, ClockEventId>;  // due time, then order of scheduling

// All clock state, owned by g_mutex.
std::mutex g_mutex;
std::condition_variable g_changed;
std::map<EventKey, Event> g_events;
std::unordered_map<ClockEventId, Ticks> g_dueOf;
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
  return static_cast<Ticks>(static_cast<__int128>(ns) * kTimeBaseRate / 1'000'000'000);
}

std::chrono::steady_clock::time_point RealTimeOf(Ticks t) {
  const auto ns = static_cast<int64_t>(static_cast<__int128>(t) * 1'000'000'000 / kTimeBaseRate);
  return g_realStart + std::chrono::nanoseconds(ns);
}

// Whether the earliest event may fire now; for real time, how long to wait if not.
bool EarliestIsDue(std::chrono::steady_clock::time_point* wakeAt) {
  if (g_events.empty()) return false;
  const Ticks due = g_events.begin()->first.first;
  if (g_mode == ClockMode::Virtual) return g_running == 0;
  if (RealNowLocked() >= due) return true;
  *wakeAt = RealTimeOf(due);
  return false;
}

void RunClock() {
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
    const Ticks due = first->first.first;
    const Event event = first->second;
    g_dueOf.erase(first->first.second);
    g_events.erase(first);
    if (g_mode == ClockMode::Virtual && due > g_virtualNow) g_virtualNow = due;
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
  g_thread.join();
  std::lock_guard guard(g_mutex);
  g_events.clear();
  g_dueOf.clear();
  g_started = false;
}

bool ClockIsVirtual() {
  std::lock_guard guard(g_mutex);
  return g_mode == ClockMode::Virtual;
}

Ticks ClockNow() {
  std::lock_guard guard(g_mutex);
  return g_mode == ClockMode::Virtual ? g_virtualNow : RealNowLocked();
}

ClockEventId ClockSchedule(Ticks due, ClockFireFunction fire, void* context) {
  std::lock_guard guard(g_mutex);
  const ClockEventId id = g_nextId++;
  g_events.emplace(EventKey{due, id}, Event{fire, context});
  g_dueOf.emplace(id, due);
  g_changed.notify_all();
  return id;
}

bool ClockCancel(ClockEventId id) {
  std::lock_guard guard(g_mutex);
  auto found = g_dueOf.find(id);
  if (found == g_dueOf.end()) return false;
  g_events.erase(EventKey{found->second, id});
  g_dueOf.erase(found);
  return true;
}

void ClockThreadRunning() {
  std::lock_guard guard(g_mutex);
  ++g_running;
}

void ClockThreadWaiting() {
  std::lock_guard guard(g_mutex);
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
