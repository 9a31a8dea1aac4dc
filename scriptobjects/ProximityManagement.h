#pragma once
// The registry of proximity trackers (scriptobjects/ProximityTracker.h) and its per-frame
// step. Removal waits for the next update, so a tracker may unregister itself while
// its events are being handled. Main thread only.

class ProximityTracker;

// Adds the tracker to the registry (taking it off any pending removal).
void RegisterProximityTracker(ProximityTracker* tracker);
// Takes the tracker out of the registry at the next update.
void UnRegisterProximityTracker(ProximityTracker* tracker);
bool IsProximityTrackerRegistered(const ProximityTracker* tracker);
// A restart or the level's end: the registry and the pending removals are emptied.
void ResetProximityManagement();
// The per-frame step: pending removals leave, trackers whose node is gone leave at the
// next update, the others that moved are tested.
void UpdateProximityTriggerStatus();
