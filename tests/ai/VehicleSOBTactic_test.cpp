// A soldier riding a vehicle: the seat found on the object he is attached to (none when
// free, on the scene root, or when the row is full), seats filling from the back, and
// the request's states: riding, a dismount order that takes him off the vehicle before
// his step down, standing where he landed, and done.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/CStationaryAction.h"
#include "ai/CreativeManager.h"
#include "ai/IRigCollection.h"
#include "ai/RigManager.h"
#include "ai/SoldierAI.h"
#include "ai/TacticManager.h"
#include "ai/VehicleSOBTactic.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "tests/ai/PointFixture.h"

namespace vehicle_sob_tactic_test {
namespace {

using AI::Creative::VehicleSOBTactic;
using AI::RuntimeRig::IRigCollection;
using AI::RuntimeRig::IRigInstance;
using kestrel::tools::LevelStreamId;

// The soldier's node: his script object is a placed record naming his archetype.
class PassengerNode : public SceneNode {
 public:
  BSObject* GetScriptObject() const override { return script; }
  BSObject* script = nullptr;
};

constexpr uint32_t kArchetypeField = 0x1234ABCD;

// A truck whose collection holds a row of four seats, front (Seat1) to back (Seat4),
// and a soldier.
class TruckRide : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    ASSERT_TRUE(AI::Creative::Manager::InitClass());
    LoadPoints({"rigdefinition @0x619A7533 type=FixedFire protocols=fixed-fire",
                "rigdefinition Seat type=@0x03C7EBBC radius=1", "rigcollection Truck radius=3 count=4",
                "rigtemplate Seat1 Seat Truck -0.5 1 1 0 right=Seat2",
                "rigtemplate Seat2 Seat Truck -0.5 0 1 0 left=Seat1 right=Seat3",
                "rigtemplate Seat3 Seat Truck -0.5 -1 1 0 left=Seat2 right=Seat4",
                "rigtemplate Seat4 Seat Truck -0.5 -2 1 0 left=Seat3"},
               {"PassengerRecord ICSPoint 50 50 0 0 RuntimeRig=text:Seat 0x1234ABCD=text:Rider"});
    TriggerObject* record = Trigger("PassengerRecord");
    ASSERT_NE(record, nullptr);
    m_node.script = record->GetBSObject();
    m_agent.Init(&m_node, 0, kArchetypeField);
    m_truck = Rigs().CreateCollection(LevelStreamId("Truck"));
    ASSERT_NE(m_truck, nullptr);
    ASSERT_NE(m_truck->GetSceneNode(), nullptr);
    // The row's seats, front to back, by their neighbour links.
    IRigInstance* front = m_truck->GetFirstRig();
    ASSERT_NE(front, nullptr);
    for (int i = 0; i < 8 && front->GetNeighbor(IRigInstance::kLeftNeighbor) != nullptr; ++i) {
      front = front->GetNeighbor(IRigInstance::kLeftNeighbor);
    }
    for (IRigInstance* seat = front; seat != nullptr && m_seats.size() < 8;
         seat = seat->GetNeighbor(IRigInstance::kRightNeighbor)) {
      m_seats.push_back(seat);
    }
    ASSERT_EQ(m_seats.size(), 4u);
  }
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().DestroyCurrentRig();
    for (IRigInstance* seat : m_seats) {
      if (seat->GetLockedBy() != nullptr) seat->GetLockedBy()->UnLockRig(seat);
    }
    m_node.Detach();
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }
  void Ride(SceneNode& parent) {
    CScene::g_scene.Attach(m_node, parent, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  }
  void Request(uint32_t tactic, uint32_t state) {
    m_agent.SetRequestWord(0, tactic);
    m_agent.SetRequestWord(1, state);
  }
  uint32_t QueuedStep() {
    const AIAction* last = m_agent.Actions().GetLastAction();
    return last != nullptr && last->GetType() == CStationaryAction::kType ? last->GetProtocol() : 0;
  }

  PassengerNode m_node;
  SoldierAI m_agent;
  AI::RuntimeRig::RigController m_other;
  IRigCollection* m_truck = nullptr;
  std::vector<IRigInstance*> m_seats;
};

TEST_F(TruckRide, SeatsFillFromTheBackOnlyOnAnObjectWithSeats) {
  EXPECT_EQ(TacticManager::GetTacticByCRC(0x43B080F4), VehicleSOBTactic::GetInstance());
  VehicleSOBTactic& tactic = *VehicleSOBTactic::GetInstance();
  IRigInstance* seat = nullptr;
  EXPECT_FALSE(tactic.SelectRig(&m_agent, seat)) << "a free soldier";
  CScene::g_scene.Add(m_node, nullptr);
  EXPECT_FALSE(tactic.SelectRig(&m_agent, seat)) << "on the scene root";
  Ride(*m_truck->GetSceneNode());
  // Each seat taken leaves the one in front of it next; a full row gives none.
  for (int taken = 0; taken <= 4; ++taken) {
    const bool found = tactic.SelectRig(&m_agent, seat);
    if (taken == 4) {
      EXPECT_FALSE(found);
      EXPECT_EQ(seat, nullptr);
    } else {
      ASSERT_TRUE(found) << taken;
      EXPECT_EQ(seat, m_seats[3 - taken]) << taken;
      m_other.LockRig(seat);
    }
  }
  for (IRigInstance* s : m_seats) m_other.UnLockRig(s);
}

TEST_F(TruckRide, APassengerRidesUntilOrderedOffThenStepsDownAndStands) {
  VehicleSOBTactic& tactic = *VehicleSOBTactic::GetInstance();
  Ride(*m_truck->GetSceneNode());
  // Another scripted tactic's request is not his.
  Request(0x18120B04, 1);
  EXPECT_FALSE(tactic.Eval(&m_agent));
  Request(0, 0);
  ASSERT_TRUE(tactic.Eval(&m_agent));
  EXPECT_EQ(m_agent.GetRigController().GetRig(), m_seats[3]);
  EXPECT_EQ(QueuedStep(), VehicleSOBTactic::kRideStep);
  EXPECT_EQ(m_agent.Actions().GetLastAction()->GetAnimPackage(), VehicleSOBTactic::kSeatRigType);
  EXPECT_EQ(m_agent.GetRequestWord(0), VehicleSOBTactic::kRegistryKey);
  EXPECT_FALSE(tactic.IsInterruptible(&m_agent));
  struct Step {
    const char* name;
    uint32_t state;      // the request's state before the evaluation
    uint32_t queued;     // the step queued (0 for none)
    uint32_t nextState;
  };
  const std::vector<Step> steps = {
      {"riding", VehicleSOBTactic::kRiding, VehicleSOBTactic::kRideStep, VehicleSOBTactic::kRiding},
      {"waiting", VehicleSOBTactic::kWaiting, 0, VehicleSOBTactic::kWaiting},
      {"ordered off", VehicleSOBTactic::kDismountOrdered, VehicleSOBTactic::kDismountStep,
       VehicleSOBTactic::kDismounting},
      {"stepping down", VehicleSOBTactic::kDismounting, VehicleSOBTactic::kStandStep, VehicleSOBTactic::kDone},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    m_agent.Actions().ClearActionList();
    Request(VehicleSOBTactic::kRegistryKey, step.state);
    EXPECT_TRUE(tactic.Eval(&m_agent));
    EXPECT_EQ(QueuedStep(), step.queued);
    EXPECT_EQ(m_agent.GetRequestWord(1), step.nextState);
    if (step.state == VehicleSOBTactic::kDismountOrdered) {
      EXPECT_EQ(m_node.GetParent(), &CScene::g_scene.GetRoot()) << "off the vehicle before the step down";
    }
  }
  EXPECT_TRUE(tactic.IsInterruptible(&m_agent));
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "done";
  m_node.Detach();
}

}  // namespace
}  // namespace vehicle_sob_tactic_test
