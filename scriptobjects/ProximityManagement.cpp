#include "scriptobjects/ProximityManagement.h"

#include <set>

#include "scriptobjects/ProximityTracker.h"

namespace {

// The registry in address order and the trackers leaving it at the next update.
std::set<ProximityTracker*> g_ProximityTrackers;
std::set<ProximityTracker*> g_TrackerRemoveList;

}  // namespace

void RegisterProximityTracker(ProximityTracker* tracker) {
  if (tracker == nullptr) return;
  // A tracker made where a removed one lived must not leave with it.
  g_TrackerRemoveList.erase(tracker);
  tracker->ClearInside();
  g_ProximityTrackers.insert(tracker);
}

void UnRegisterProximityTracker(ProximityTracker* tracker) {
  if (tracker != nullptr && g_ProximityTrackers.count(tracker) != 0) g_TrackerRemoveList.insert(tracker);
}

bool IsProximityTrackerRegistered(const ProximityTracker* tracker) {
  return g_ProximityTrackers.count(const_cast<ProximityTracker*>(tracker)) != 0 &&
         g_TrackerRemoveList.count(const_cast<ProximityTracker*>(tracker)) == 0;
}

void ResetProximityManagement() {
  g_ProximityTrackers.clear();
  g_TrackerRemoveList.clear();
}

void UpdateProximityTriggerStatus() {
  for (ProximityTracker* tracker : g_TrackerRemoveList) g_ProximityTrackers.erase(tracker);
  g_TrackerRemoveList.clear();
  for (ProximityTracker* tracker : g_ProximityTrackers) {
    if (tracker->GetNode() == nullptr) {
      g_TrackerRemoveList.insert(tracker);
      continue;
    }
    tracker->Update();
  }
}
