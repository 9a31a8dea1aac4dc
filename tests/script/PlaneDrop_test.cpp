// The plane drop: placed as a level places it, flying a named node of the scene; a
// listener in its plane and report groups logs what it hears.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "scene/CScene.h"
#include "script/drops/PlaneDrop.h"
#include "script/ordnance/ProjectileTarget.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace {

constexpr uint32_t kPlaneGroup = 0x51A7;
constexpr uint32_t kReportGroup = 0x4E90;

class Plane : public SceneNode {
 public:
  const char* GetName() const override { return "Transport"; }
};

// Logs the messages the plane drop sends its two groups, with the landing position the
// report carries.
class Listener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message == nullptr || PlaneDrop::Of(message->GetSender()) == nullptr) return false;
    heard.push_back(event.GetUID());
    if (event.GetUID() == PlaneDrop::kLandedMessage) landing = *static_cast<const CVector3*>(message->GetPayload());
    return true;
  }
  int GetNumBroadcastGroups() const override { return 2; }
  uint32_t GetBroadcastGroup(int index) const override { return index == 0 ? kPlaneGroup : kReportGroup; }
  std::vector<uint32_t> heard;
  CVector3 landing{0.0f, 0.0f, 0.0f};
};

class PlaneDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    PlaneDrop::InitClass();
    ProjectileTarget::InitClass();
    EventReceivers::Add(listener_);
    CScene::g_scene.Add(plane_, nullptr);
  }
  void TearDown() override {
    EventReceivers::Remove(listener_);
    objects_.Unload();
    ResetProximityManagement();
    PlacedTriggers::Shutdown();
    CScene::g_scene.Reset();
  }
  // The plane drop at (0, 0, 50) with the fields, a crate marker where a drop landed.
  PlaneDrop* Place(const std::string& fields) {
    objects_.AddLine("Drop PlaneDrop 0 0 50 0 0x1489FB43=text:transport 0x3543808E=int:1 " + fields);
    objects_.AddLine("Crate ProjTarget 95 3 0 0");
    EXPECT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
    BSObjectTriggerEvent(Object(0), ScriptEvent::kLevelStart, nullptr, nullptr);
    return PlaneDrop::Of(Object(0));
  }
  static BSObject* Object(int index) { return GetTrigger(index) != nullptr ? GetTrigger(index)->GetBSObject() : nullptr; }
  static void Request(const CVector3& target) {
    CVector3 position = target;
    BSObjectTriggerEvent(Object(0), static_cast<int>(PlaneDrop::kRequestMessage), &position, nullptr);
  }
  // The crate reports its landing.
  static void Landed() {
    BSSendMessageToGroup(0, PlaneDrop::kDropDoneMessage, Object(1), nullptr, nullptr, nullptr);
  }
  static float Horizontal(const CVector3& a, const CVector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

  Plane plane_;
  Listener listener_;
  testsupport::PlacedObjectsData objects_;
  const std::string groups_ = "0xB411A59E=list:" + std::to_string(kPlaneGroup) +
                              " 0xAC016BC1=list:" + std::to_string(kReportGroup);
};

// Speed 10, target 100 away: the drop is announced 10 short of it and the plane never
// passes that point before; the report passes on the crate's position; the plane flies
// on and a request made meanwhile waits until it is its exit distance from the start.
TEST_F(PlaneDropTest, AnnouncesTheDropALeadShortAndServesTheLastPendingRequest) {
  PlaneDrop* drop = Place("0x77FDB315=float:10 0xE3E0CE14=float:30 " + groups_);
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(drop->GetPlane(), &plane_);
  Request({100, 0, 0});
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{PlaneDrop::kFlightStartMessage}));
  int frame = 0;
  for (; frame < 2000 && !drop->HasDropped(); ++frame) {
    drop->BeginUpdate(1.0f);
    EXPECT_LE(plane_.GetPosition().x, 90.0f + 1e-3f);
  }
  EXPECT_NEAR(plane_.GetPosition().x, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(plane_.GetPosition().z, 50.0f);
  EXPECT_EQ(listener_.heard.back(), PlaneDrop::kDropMessage);
  Request({0, 40, 0});
  Request({0, -40, 0});
  EXPECT_TRUE(drop->IsPending());
  Landed();
  EXPECT_EQ(listener_.heard.back(), PlaneDrop::kLandedMessage);
  EXPECT_FLOAT_EQ(listener_.landing.x, 95.0f);
  for (frame = 0; frame < 2000 && drop->IsPending(); ++frame) drop->BeginUpdate(1.0f);
  EXPECT_FALSE(drop->IsPending());
  EXPECT_FLOAT_EQ(drop->GetDropTarget().y, -40.0f);
  EXPECT_NEAR(plane_.GetPosition().y, 0.0f, 1e-4f);
  EXPECT_NEAR(plane_.GetTMLocalToWorld().GetFront().y, -1.0f, 1e-6f);
}

// A target closer than a second of flight is dropped on at the start; one straight
// below the start too, without a direction.
TEST_F(PlaneDropTest, CloseTargetsAreDroppedOnAtTheStart) {
  PlaneDrop* drop = Place("0x77FDB315=float:10 0xE3E0CE14=float:30 " + groups_);
  struct Case {
    const char* name;
    CVector3 target;
  } cases[] = {{"within a second", {6, 0, 0}}, {"straight below", {0, 0, 0}}};
  for (const Case& c : cases) {
    Request(c.target);
    drop->BeginUpdate(1.0f);
    EXPECT_TRUE(drop->HasDropped()) << c.name;
    EXPECT_NEAR(Horizontal(plane_.GetPosition(), {0, 0, 0}), 0.0f, 1e-4f) << c.name;
    EXPECT_TRUE(std::isfinite(plane_.GetPosition().x)) << c.name;
    Landed();
    for (int frame = 0; frame < 2000 && !drop->IsReady(); ++frame) drop->BeginUpdate(1.0f);
  }
}

// Without the group lists nobody hears the plane drop, not everybody; a drop-done
// event that is no script message is ignored.
TEST_F(PlaneDropTest, WithoutGroupsNothingIsSentAndOnlyMessagesReportLandings) {
  PlaneDrop* drop = Place("0x77FDB315=float:10");
  Request({20, 0, 0});
  for (int frame = 0; frame < 200; ++frame) drop->BeginUpdate(1.0f);
  EXPECT_TRUE(drop->HasDropped());
  BSObjectTriggerEvent(Object(0), static_cast<int>(PlaneDrop::kDropDoneMessage), nullptr, Object(1));
  EXPECT_TRUE(drop->HasDropped());
  Landed();
  EXPECT_FALSE(drop->HasDropped());
  EXPECT_TRUE(listener_.heard.empty());
}

// A speed of none and a negative exit distance give way to their
// fallbacks: the plane still reaches the drop, and leaves to serve the next request.
TEST_F(PlaneDropTest, ASpeedOrExitDistanceOfNoneStillFliesTheDrop) {
  PlaneDrop* drop = Place("0x77FDB315=float:0 0xE3E0CE14=float:-30 " + groups_);
  ASSERT_NE(drop, nullptr);
  Request({20, 0, 0});
  for (int frame = 0; frame < 2000 && !drop->HasDropped(); ++frame) drop->BeginUpdate(60.0f);  // a second a step
  EXPECT_TRUE(drop->HasDropped());
  Landed();
  Request({0, 20, 0});
  for (int frame = 0; frame < 2000 && drop->IsPending(); ++frame) drop->BeginUpdate(60.0f);  // a second a step
  EXPECT_FALSE(drop->IsPending());
}

// A request whose position is not finite, or that carries none, is refused.
TEST_F(PlaneDropTest, ARequestWithoutAFinitePositionIsRefused) {
  PlaneDrop* drop = Place("0x77FDB315=float:10 0xE3E0CE14=float:30 " + groups_);
  ASSERT_NE(drop, nullptr);
  Request({std::nanf(""), 0, 0});
  BSObjectTriggerEvent(Object(0), static_cast<int>(PlaneDrop::kRequestMessage), nullptr, nullptr);
  EXPECT_TRUE(listener_.heard.empty());
  EXPECT_TRUE(drop->IsReady());
  EXPECT_FALSE(drop->IsPending());
}

}  // namespace
