// Proximity trackers: the registry keeps a tracker until the update after it leaves
// or its node goes, and a tracker is tested again only after moving 0.3 units.

#include <gtest/gtest.h>

#include <new>

#include "scene/SceneNode.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTracker.h"

namespace {

class ProximityTrackers : public ::testing::Test {
 protected:
  void TearDown() override { ResetProximityManagement(); }
};

TEST_F(ProximityTrackers, AMovedTrackerIsTestedAgainOnlyPastThreeTenths) {
  SceneNode node;
  ProximityTracker tracker;
  tracker.Set(&node, ProximityTracker::kNpc);
  RegisterProximityTracker(&tracker);
  EXPECT_EQ(tracker.GetNode(), &node);
  EXPECT_EQ(tracker.GetMessageType(), ProximityTracker::kNpc);
  struct Case {
    float x;
    float tested;  // the last tested x afterwards
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{0.2f, 0.0f}, Case{0.29f, 0.0f}, Case{0.31f, 0.31f},
                        Case{-0.1f, -0.1f}}) {
    node.SetPosition(CVector3(c.x, 0.0f, 0.0f));
    UpdateProximityTriggerStatus();
    EXPECT_FLOAT_EQ(tracker.GetLastTestedPosition().x, c.tested) << c.x;
  }
  // A reset tracker is tested at the next update wherever it is.
  tracker.Reset();
  UpdateProximityTriggerStatus();
  EXPECT_FLOAT_EQ(tracker.GetLastTestedPosition().x, -0.1f);
}

TEST_F(ProximityTrackers, TrackersLeaveAtTheNextUpdateAndOneMadeInTheirPlaceStays) {
  SceneNode node;
  alignas(ProximityTracker) unsigned char storage[sizeof(ProximityTracker)];
  auto* first = new (storage) ProximityTracker;
  first->Set(&node, ProximityTracker::kObject);
  RegisterProximityTracker(first);
  EXPECT_TRUE(IsProximityTrackerRegistered(first));
  first->~ProximityTracker();  // leaves at the next update
  EXPECT_FALSE(IsProximityTrackerRegistered(first));
  // A tracker made where the first one lived and registered before that update stays.
  auto* second = new (storage) ProximityTracker;
  second->Set(&node, ProximityTracker::kObject);
  RegisterProximityTracker(second);
  UpdateProximityTriggerStatus();
  EXPECT_TRUE(IsProximityTrackerRegistered(second));
  UnRegisterProximityTracker(second);
  UpdateProximityTriggerStatus();
  EXPECT_FALSE(IsProximityTrackerRegistered(second));
  second->~ProximityTracker();

  // A tracker whose node is gone leaves the registry.
  ProximityTracker orphan;
  {
    SceneNode gone;
    orphan.Set(&gone, ProximityTracker::kObject);
    RegisterProximityTracker(&orphan);
  }
  EXPECT_EQ(orphan.GetNode(), nullptr);
  UpdateProximityTriggerStatus();
  UpdateProximityTriggerStatus();
  EXPECT_FALSE(IsProximityTrackerRegistered(&orphan));
}

}  // namespace
