/*
 * Keeps a fixed table of callbacks and runs those whose time has come on the libticks clock.
 * SYNCTASK_run claims a slot under the table lock, calls out with the lock released, then locks
 * again to reschedule, so a callback may itself add, delete or run tasks without deadlock.
 */
#include "core/SyncTask.h"

#include <mutex>

#include "core/Timer.h"

namespace {

struct SyncTaskSlot {
  SyncTaskCallback callback;
  int32_t interval;
  uint32_t nextDue;
  bool running;
};

// The table, owned by g_tableMutex; callbacks run without it.
std::mutex g_tableMutex;
SyncTaskSlot systemtasksubs[kSyncTaskSlots];

bool IsDue(const SyncTaskSlot& slot, uint32_t now) {
  // The signed difference survives a wrap of the tick counter: nextDue 5 with now 0xFFFFFFFE gives
  // 7, not due yet, while the two swapped give -7, due.
  return static_cast<int32_t>(slot.nextDue - now) <= 0;
}

}  // namespace

void SYNCTASK_init() {
  std::lock_guard lock(g_tableMutex);
  for (SyncTaskSlot& slot : systemtasksubs) slot = {};
}

int SYNCTASK_add(SyncTaskCallback callback, int32_t interval, int32_t delay) {
  if (interval == -1) interval = 0;
  else if (interval == 0) interval = 1;
  std::lock_guard lock(g_tableMutex);
  int chosen = -1;
  for (int i = 0; i < kSyncTaskSlots; ++i) {
    if (systemtasksubs[i].callback == callback) chosen = i;
  }
  // Reached with nothing chosen only when the callback is new; it then takes the lowest free slot.
  for (int i = 0; chosen < 0 && i < kSyncTaskSlots; ++i) {
    if (systemtasksubs[i].callback == nullptr) chosen = i;
  }
  if (chosen < 0) return -1;
  systemtasksubs[chosen] = {callback, interval,
                            libticks.load() + static_cast<uint32_t>(delay), false};
  return chosen;
}

void SYNCTASK_del(SyncTaskCallback callback) {
  std::lock_guard lock(g_tableMutex);
  for (SyncTaskSlot& slot : systemtasksubs) {
    if (slot.callback == callback) {
      slot.callback = nullptr;
      return;
    }
  }
}

uint32_t SYNCTASK_run(uint32_t argument) {
  uint32_t result = 0;
  for (int i = 0; i < kSyncTaskSlots; ++i) {
    SyncTaskCallback callback;
    int32_t late;
    {
      std::lock_guard lock(g_tableMutex);
      SyncTaskSlot& slot = systemtasksubs[i];
      const uint32_t now = libticks.load();
      if (slot.callback == nullptr || !IsDue(slot, now) || slot.running) continue;
      slot.running = true;
      callback = slot.callback;
      late = static_cast<int32_t>(now - slot.nextDue);
    }
    result |= callback(argument, late);
    std::lock_guard lock(g_tableMutex);
    SyncTaskSlot& slot = systemtasksubs[i];
    // Counted from the end of the call, so missed runs are not made up: with interval 10, a task
    // due at 100 that returns at 103 is next due at 113.
    slot.nextDue = libticks.load() + static_cast<uint32_t>(slot.interval);
    slot.running = false;
  }
  return result;
}
