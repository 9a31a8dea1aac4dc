// Soldiers carried as passengers. Riding a vehicle: the seat found on the object he is
// attached to (none when free, on the scene root, or when the row is full), seats
// filling from the back, and the request's states: riding, a dismount order that takes
// him off the vehicle before his step down, standing where he landed, and done. The
// air drop: seats given from the front but never a row's last, moving up the line, the
// jump through a free door, the fall, the landing and the stand; featured paratroopers'
// animation chains and their hand-over to the air drop.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/tactics/AirDropCharacterTactic.h"
#include "ai/tactics/AirDropTactic.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/tactics/CreativeManager.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/tactics/PlanelessAirDropTactic.h"
#include "ai/rigs/RigManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/VehicleSOBTactic.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "objects/SpawnNpcFields.h"
#include "scriptobjects/BSObject.h"
#include "tests/ai/PointFixture.h"
#include "tests/support/RecordTriggers.h"

namespace passenger_tactics_test {
namespace {

using AI::Creative::AirDropCharacterTactic;
using AI::Creative::AirDropTactic;
using AI::Creative::PlanelessAirDropTactic;
using AI::Creative::VehicleSOBTactic;
using AI::RuntimeRig::IRigCollection;
using AI::RuntimeRig::IRigInstance;
using kestrel::tools::LevelStreamId;

// The soldier's node: his script object is a placed record naming his archetype.
class PassengerNode : public SceneNode {
 public:
  // Hands out the raw pointer below, which the node does not own. It is null until SetUp points it
  // at the placed record's object.
  BSObject* GetScriptObject() const override { return script; }
  BSObject* script = nullptr;
};

// The same key is written out as text in the PassengerRecord row of SetUp, so the two have to
// change together or the record no longer carries the field that Init is given.
constexpr uint32_t kArchetypeField = 0x1234ABCD;

// A transport whose collection holds a row of four vehicle seats and a row of four
// aircraft seats (each chained front to back) and a door, and a soldier.
class TruckRide : public navtest::PointFixture {
 protected:
  // Builds from the outside in: base fixture, creative manager, rigs and the placed record, then
  // the agent, then the transport. The ASSERTs stop a half-built setup here, because the tests
  // dereference the truck's node and index the rows without checking them.
  void SetUp() override {
    PointFixture::SetUp();
    ASSERT_TRUE(AI::Creative::Manager::InitClass());
    // The hashed types on the Seat, Bench and Door rows have to equal the tactics' rig type
    // constants, since Row and the door search compare against those. The collection's count of 9
    // is the two rows of four plus the door.
    std::vector<std::string> rigLines = {"rigdefinition @0x619A7533 type=FixedFire protocols=fixed-fire",
                                         "rigdefinition Seat type=@0x03C7EBBC radius=1",
                                         "rigdefinition Bench type=@0xA1C898CE radius=1",
                                         "rigdefinition Door type=@0x7F596CE6 radius=1",
                                         "rigcollection Transport radius=3 count=9",
                                         "rigtemplate Door1 Door Transport 1 -3 1 0"};
    // Seats and benches get the same layout on opposite sides, x -0.5 and 0.5. The second
    // coordinate is 2 - i, so number 1 sits at 1 and number 4 at -2, with the door behind them at
    // -3.
    for (const char* row : {"Seat", "Bench"}) {
      for (int i = 1; i <= 4; ++i) {
        std::string line = std::string("rigtemplate ") + row + std::to_string(i) + " " + row + " Transport " +
                           (row[0] == 'S' ? "-0.5 " : "0.5 ") + std::to_string(2 - i) + " 1 0";
        // The ends of a row get one link each: number 1 has no left neighbour and number 4 no
        // right one. Seat1, for example, becomes "rigtemplate Seat1 Seat Transport -0.5 1 1 0
        // right=Seat2". Row depends on those open ends to find the front and to stop.
        if (i > 1) line += std::string(" left=") + row + std::to_string(i - 1);
        if (i < 4) line += std::string(" right=") + row + std::to_string(i + 1);
        rigLines.push_back(line);
      }
    }
    LoadPoints(rigLines, {"PassengerRecord ICSPoint 50 50 0 0 RuntimeRig=text:Seat 0x1234ABCD=text:Rider"});
    TriggerObject* record = Trigger("PassengerRecord");
    ASSERT_NE(record, nullptr);
    // The script object is in place before Init receives the node, so anything Init reads through
    // the node finds the record.
    m_node.script = record->GetBSObject();
    m_agent.Init(&m_node, 0, kArchetypeField);
    m_truck = Rigs().CreateCollection(LevelStreamId("Transport"));
    ASSERT_NE(m_truck, nullptr);
    ASSERT_NE(m_truck->GetSceneNode(), nullptr);
    m_seats = Row(VehicleSOBTactic::kSeatRigType);
    m_benches = Row(AirDropTactic::kSeatRigType);
    // Exactly four are required: the tests use index 3 as the last seat and count down from it, so
    // a shorter row would be read out of bounds.
    ASSERT_EQ(m_seats.size(), 4u);
    ASSERT_EQ(m_benches.size(), 4u);
    for (IRigInstance* rig = m_truck->GetFirstRig(); rig != nullptr; rig = m_truck->GetNextRig(rig)) {
      if (rig->GetType() == AirDropTactic::kDoorRigType) m_door = rig;
    }
    ASSERT_NE(m_door, nullptr);
  }
  // The row of the type, front to back, by the neighbour links.
  std::vector<IRigInstance*> Row(uint32_t type) {
    // The collection may list the row's rigs in any order, so the first match is just a starting
    // point. If that were Seat3, two steps left reach Seat1, and the walk right then gives Seat1
    // to Seat4.
    IRigInstance* front = nullptr;
    for (IRigInstance* rig = m_truck->GetFirstRig(); rig != nullptr && front == nullptr; rig = m_truck->GetNextRig(rig)) {
      if (rig->GetType() == type) front = rig;
    }
    std::vector<IRigInstance*> row;
    // A type with no rig gives an empty row, which the size checks in SetUp report.
    if (front == nullptr) return row;
    // The limit of 8, here and in the walk right, ends the loop even if the neighbour links were
    // to form a ring.
    for (int i = 0; i < 8 && front->GetNeighbor(IRigInstance::kLeftNeighbor) != nullptr; ++i) {
      front = front->GetNeighbor(IRigInstance::kLeftNeighbor);
    }
    for (IRigInstance* rig = front; rig != nullptr && row.size() < 8; rig = rig->GetNeighbor(IRigInstance::kRightNeighbor)) {
      row.push_back(rig);
    }
    return row;
  }
  // The soldier lets go of his actions, rig, parent and squad before the base fixture is torn
  // down. Detaching matters because m_node is a member of the fixture: a parent must not keep a
  // child that is about to be destroyed.
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().DestroyCurrentRig();
    for (IRigInstance* rig = m_truck->GetFirstRig(); rig != nullptr; rig = m_truck->GetNextRig(rig)) {
      // Each lock is released through whichever controller holds it, so this covers the soldier's
      // own locks as well as those of m_other that a test left behind when an ASSERT ended it
      // early.
      if (rig->GetLockedBy() != nullptr) rig->GetLockedBy()->UnLockRig(rig);
    }
    m_node.Detach();
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }
  // Puts the soldier under the given node with an identity local transform. Some tests add him to
  // the scene root first, so this also serves to move him from there onto the truck. The parent
  // set here is what the seat searches start from.
  void Ride(SceneNode& parent) {
    CScene::g_scene.Attach(m_node, parent, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  }
  // Word 0 says which tactic the request belongs to and word 1 holds that tactic's state. Setting
  // both to 0 gives the empty request from which a tactic may start by itself.
  void Request(uint32_t tactic, uint32_t state) {
    m_agent.SetRequestWord(0, tactic);
    m_agent.SetRequestWord(1, state);
  }
  // Looks at the last action alone and returns 0 both for an empty list and for a last action of
  // another type. A step left from an earlier evaluation would be taken for a new one, so the
  // table-driven tests clear the list between rows.
  uint32_t QueuedStep() {
    const AIAction* last = m_agent.Actions().GetLastAction();
    return last != nullptr && last->GetType() == CStationaryAction::kType ? last->GetProtocol() : 0;
  }

  // Declared before the agent, which was given its address, so that it is destroyed after the
  // agent.
  PassengerNode m_node;
  SoldierAI m_agent;
  // Plays everybody else: a rig locked through this controller is taken as far as the soldier is
  // concerned.
  AI::RuntimeRig::RigController m_other;
  IRigCollection* m_truck = nullptr;
  std::vector<IRigInstance*> m_seats;
  std::vector<IRigInstance*> m_benches;
  IRigInstance* m_door = nullptr;
};

// Also pins the registry key to the tactic's single instance, since the rest of the AI looks
// tactics up by that number.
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
    // The round's choice is locked through m_other afterwards, which is what makes the next round
    // move on. With none taken the answer is m_seats[3], with three taken m_seats[0].
    const bool found = tactic.SelectRig(&m_agent, seat);
    if (taken == 4) {
      EXPECT_FALSE(found);
      // The variable still holds the previous round's seat on entry, so this shows that a failed
      // search clears it and leaves no stale seat behind.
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
  // With the request emptied, the same soldier on the same truck is accepted, so the refusal above
  // came from the request's owner and not from his place.
  Request(0, 0);
  ASSERT_TRUE(tactic.Eval(&m_agent));
  EXPECT_EQ(m_agent.GetRigController().GetRig(), m_seats[3]);
  EXPECT_EQ(QueuedStep(), VehicleSOBTactic::kRideStep);
  // The ride step takes the seat's rig type as its animation package.
  EXPECT_EQ(m_agent.Actions().GetLastAction()->GetAnimPackage(), VehicleSOBTactic::kSeatRigType);
  // Evaluating an empty request claims it by writing the tactic's own key, which later evaluations
  // need to recognise it as theirs.
  EXPECT_EQ(m_agent.GetRequestWord(0), VehicleSOBTactic::kRegistryKey);
  EXPECT_FALSE(tactic.IsInterruptible(&m_agent));
  struct Step {
    const char* name;
    uint32_t state;      // the request's state before the evaluation
    uint32_t queued;     // the step queued (0 for none)
    uint32_t nextState;
  };
  // Riding and waiting keep their state, so he stays aboard until something else writes the
  // dismount order. The two states after the order advance by themselves, one evaluation each.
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
    // The state is written afresh for each row, so a wrong transition fails in its own row and
    // does not carry over into the next. The last row's result, kDone, is left in place for the
    // checks after the loop.
    Request(VehicleSOBTactic::kRegistryKey, step.state);
    EXPECT_TRUE(tactic.Eval(&m_agent));
    EXPECT_EQ(QueuedStep(), step.queued);
    EXPECT_EQ(m_agent.GetRequestWord(1), step.nextState);
    if (step.state == VehicleSOBTactic::kDismountOrdered) {
      // The step down is already queued at this point, so the detachment has to happen in the same
      // evaluation, not in a later one.
      EXPECT_EQ(m_node.GetParent(), &CScene::g_scene.GetRoot()) << "off the vehicle before the step down";
    }
  }
  EXPECT_TRUE(tactic.IsInterruptible(&m_agent));
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "done";
  m_node.Detach();
}

TEST_F(TruckRide, FourAircraftSeatsTakeThreeParatroopersFromTheFront) {
  EXPECT_EQ(TacticManager::GetTacticByCRC(0xF9DFF1C3), AirDropTactic::GetInstance());
  EXPECT_EQ(TacticManager::GetTacticByCRC(AirDropCharacterTactic::kRegistryKey), AirDropCharacterTactic::GetInstance());
  AirDropTactic& tactic = *AirDropTactic::GetInstance();
  IRigInstance* seat = nullptr;
  CScene::g_scene.Add(m_node, nullptr);
  EXPECT_FALSE(tactic.SelectRig(&m_agent, seat)) << "on the scene root";
  Ride(*m_truck->GetSceneNode());
  // With none, one and two taken the answers are benches 0, 1 and 2. In the fourth round bench 3
  // is still unlocked, yet the search fails: three is the most a row of four takes.
  for (int taken = 0; taken <= 3; ++taken) {
    const bool found = tactic.SelectRig(&m_agent, seat);
    if (taken == 3) {
      EXPECT_FALSE(found) << "the row's last seat is never given out";
    } else {
      ASSERT_TRUE(found) << taken;
      EXPECT_EQ(seat, m_benches[taken]) << taken;
      m_other.LockRig(seat);
    }
  }
  // All locks go back before the evaluation, so that it finds the front bench free again.
  for (IRigInstance* bench : m_benches) m_other.UnLockRig(bench);
  // The first evaluation seats him, weapon away, with nothing queued.
  ASSERT_TRUE(tactic.Eval(&m_agent));
  // Both sides of the seating are checked: the soldier's controller names the bench, and the bench
  // names that controller as its holder.
  EXPECT_EQ(m_agent.GetRigController().GetRig(), m_benches[0]);
  EXPECT_EQ(m_benches[0]->GetLockedBy(), &m_agent.GetRigController());
  EXPECT_EQ(m_agent.Actions().GetNumActions(), 0);
  EXPECT_TRUE(tactic.Eval(&m_agent)) << "an empty request: he sits on";
  Request(0x18120B04, AirDropTactic::kMoveUp);
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "another tactic's request";
  m_node.Detach();
}

// The four rows separate the two things that can block him, the next bench and the door. A taken
// bench makes him queue a waiting step; a taken door queues nothing. In both cases the state stays
// kMoveUp, so a later evaluation tries again.
TEST_F(TruckRide, AParatrooperMovesUpWaitsForATakenSeatAndJumpsFromTheLast) {
  AirDropTactic& tactic = *AirDropTactic::GetInstance();
  Ride(*m_truck->GetSceneNode());
  struct Case {
    const char* name;
    int held;           // the bench he holds
    bool nextTaken;     // the bench behind him is someone else's
    bool doorTaken;
    uint32_t queued;    // the step queued (0 for none)
    uint32_t state;     // the state after
  };
  const std::vector<Case> cases = {
      {"next free", 1, false, false, AirDropTactic::kMoveUpStep, AirDropTactic::kMoveUp},
      {"next taken", 1, true, false, AirDropTactic::kWaitStep, AirDropTactic::kMoveUp},
      {"last seat", 3, false, false, AirDropTactic::kJumpStep, AirDropTactic::kJumped},
      {"last seat, door taken", 3, false, true, 0, AirDropTactic::kMoveUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& rigs = m_agent.GetRigController();
    // Setting the rig and locking it are separate calls, and a seated soldier needs both: the
    // first makes it his current rig, the second marks it taken for others.
    rigs.ActionSetRig(m_benches[c.held], true);
    rigs.ActionLockRig(m_benches[c.held]);
    // Valid only for a row whose held bench has one behind it. With held at 3 this would read
    // m_benches[4], past the end, so nextTaken has to stay false there.
    if (c.nextTaken) m_other.LockRig(m_benches[c.held + 1]);
    if (c.doorTaken) m_other.LockRig(m_door);
    Request(AirDropTactic::kRegistryKey, AirDropTactic::kMoveUp);
    EXPECT_TRUE(tactic.Eval(&m_agent));
    EXPECT_EQ(QueuedStep(), c.queued);
    if (c.queued != 0) {
      EXPECT_EQ(m_agent.Actions().GetLastAction()->GetAnimPackage(), AirDropTactic::kPackage);
    }
    EXPECT_EQ(m_agent.GetRequestWord(1), c.state);
    m_agent.Actions().ClearActionList();
    // The first two rows both use bench 1, and the last two both use bench 3, so locks are undone
    // before the next row. The flags keep m_other from releasing what it did not lock.
    rigs.UnLockRig(m_benches[c.held]);
    if (c.nextTaken) m_other.UnLockRig(m_benches[c.held + 1]);
    if (c.doorTaken) m_other.UnLockRig(m_door);
  }
  m_node.Detach();
}

TEST_F(TruckRide, AJumperFallsOpensHisCanopyLandsAndStands) {
  AirDropTactic& tactic = *AirDropTactic::GetInstance();
  Ride(*m_truck->GetSceneNode());
  // He starts out holding the door, so that the jumped row can show the lock being given up.
  m_agent.GetRigController().ActionSetRig(m_door, true);
  m_agent.GetRigController().ActionLockRig(m_door);
  struct Step {
    const char* name;
    uint32_t state;
    uint32_t queued;
    uint32_t next;
  };
  // Falling and canopy queue the same step and differ in what follows: falling moves on to canopy,
  // while canopy stays as it is. Landing is therefore not reached by evaluating alone; the table
  // writes that state itself.
  const std::vector<Step> steps = {
      {"seated", AirDropTactic::kSeated, AirDropTactic::kSeatedStep, AirDropTactic::kSeated},
      {"ready", AirDropTactic::kReady, AirDropTactic::kReadyStep, AirDropTactic::kReady},
      {"jumped", AirDropTactic::kJumped, AirDropTactic::kJumpedStep, AirDropTactic::kFalling},
      {"falling", AirDropTactic::kFalling, AirDropTactic::kFallStep, AirDropTactic::kCanopy},
      {"canopy", AirDropTactic::kCanopy, AirDropTactic::kFallStep, AirDropTactic::kCanopy},
      {"scripted hold", AirDropTactic::kScriptedHold, AirDropTactic::kScriptedHoldStep, AirDropTactic::kScriptedHold},
      {"landing", AirDropTactic::kLanding, AirDropTactic::kLandStep, AirDropTactic::kLanded},
      {"landed", AirDropTactic::kLanded, AirDropTactic::kStandStep, AirDropTactic::kDone},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Request(AirDropTactic::kRegistryKey, step.state);
    EXPECT_TRUE(tactic.Eval(&m_agent));
    EXPECT_EQ(QueuedStep(), step.queued);
    EXPECT_EQ(m_agent.GetRequestWord(1), step.next);
    if (step.state == AirDropTactic::kJumped) {
      EXPECT_EQ(m_node.GetParent(), &CScene::g_scene.GetRoot()) << "out of the aircraft";
      // Releasing the door during the jump lets the next man in the row use it; while it stayed
      // locked, the one on the last bench would be held in kMoveUp.
      EXPECT_EQ(m_door->GetLockedBy(), nullptr) << "the door goes back";
    }
    // Checked after the evaluation, so it reflects the new state. In this table that makes the
    // landed row the one where he may be interrupted.
    EXPECT_EQ(tactic.IsInterruptible(&m_agent), step.next == AirDropTactic::kDone);
    m_agent.Actions().ClearActionList();
  }
  EXPECT_TRUE(tactic.IsInterruptible(&m_agent));
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "done";
  m_node.Detach();
}

// No aircraft: a soldier no spawner made is not dropped; one already falling runs the
// air drop's steps from the jump on, and stands by a step of his own once down.
TEST_F(TruckRide, APlanelessParatrooperRunsTheFallFromTheJumpOnAndStandsByHisOwnStep) {
  PlanelessAirDropTactic& tactic = *PlanelessAirDropTactic::GetInstance();
  EXPECT_EQ(TacticManager::GetTacticByCRC(0xFB70AD00), &tactic);
  CScene::g_scene.Add(m_node, nullptr);
  IRigInstance* rig = nullptr;
  EXPECT_FALSE(tactic.SelectRig(&m_agent, rig)) << "no spawner made him";
  EXPECT_FALSE(tactic.Eval(&m_agent));
  // Gives him a current rig for the rows below, without locking it.
  m_agent.GetRigController().ActionSetRig(m_benches[0], true);
  struct Step {
    const char* name;
    uint32_t state;
    uint32_t queued;
    uint32_t next;
  };
  // The states are the air drop's own values, used under a different key. For the first two rows
  // the evaluation still returns true but queues nothing and leaves the state alone, so the
  // request is kept without progress.
  const std::vector<Step> steps = {
      {"seated: not his", AirDropTactic::kSeated, 0, AirDropTactic::kSeated},
      {"move up: not his", AirDropTactic::kMoveUp, 0, AirDropTactic::kMoveUp},
      {"jumped", AirDropTactic::kJumped, AirDropTactic::kJumpedStep, AirDropTactic::kFalling},
      {"falling", AirDropTactic::kFalling, AirDropTactic::kFallStep, AirDropTactic::kCanopy},
      {"canopy", AirDropTactic::kCanopy, AirDropTactic::kFallStep, AirDropTactic::kCanopy},
      {"landing", AirDropTactic::kLanding, AirDropTactic::kLandStep, AirDropTactic::kLanded},
      {"landed", AirDropTactic::kLanded, PlanelessAirDropTactic::kLandedStep, AirDropTactic::kDone},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Request(PlanelessAirDropTactic::kRegistryKey, step.state);
    EXPECT_TRUE(tactic.Eval(&m_agent));
    EXPECT_EQ(QueuedStep(), step.queued);
    EXPECT_EQ(m_agent.GetRequestWord(1), step.next);
    EXPECT_EQ(tactic.IsInterruptible(&m_agent), step.next == AirDropTactic::kDone);
    m_agent.Actions().ClearActionList();
  }
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "done";
  // The state is one this tactic handles, so the refusal can only come from the key in word 0.
  // With a request that is not its own it also reports the soldier as interruptible.
  Request(AirDropTactic::kRegistryKey, AirDropTactic::kFalling);
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "the aircraft's drop";
  EXPECT_TRUE(tactic.IsInterruptible(&m_agent));
}

// The drop point lies in the spawner's volume narrowed by 0.25, at its height; a volume
// that narrows to nothing, or another volume type, drops him right above the spawner.
TEST(PlanelessDropPoint, TheDropPointLiesInTheSpawnersNarrowedVolume) {
  using testsupport::FloatField;
  using testsupport::IntField;
  // halfX and halfY bound the offset along each axis. A radius of 0 leaves out the circle check,
  // as for the boxes and for the cases that collapse to a point.
  struct Case {
    const char* what;
    std::vector<testsupport::RecordField> fields;
    float halfX, halfY, radius;  // the bounds of the offset (0: none)
  };
  // The limits are the sizes less 0.25: 3 by 2 gives 2.75 by 1.75, and a radius of 5 gives 4.75. A
  // box of 0.25 comes to 0 and a circle of 0.2 to less than 0, so both collapse. Types 0 and 1
  // both read the radius; type 7 ignores its radius of 5.
  const std::vector<Case> cases = {
      {"box of 0.25", {IntField(SpawnNpcField::kVolumeType, 2), FloatField(SpawnNpcField::kHalfWidth, 0.25f),
                       FloatField(SpawnNpcField::kHalfDepth, 0.25f)}, 0.0f, 0.0f, 0.0f},
      {"box of 3 by 2", {IntField(SpawnNpcField::kVolumeType, 2), FloatField(SpawnNpcField::kHalfWidth, 3.0f),
                         FloatField(SpawnNpcField::kHalfDepth, 2.0f)}, 2.75f, 1.75f, 0.0f},
      {"circle of 0.2", {IntField(SpawnNpcField::kVolumeType, 0), FloatField(SpawnNpcField::kRadius, 0.2f)},
       0.0f, 0.0f, 0.0f},
      {"circle of 5", {IntField(SpawnNpcField::kVolumeType, 1), FloatField(SpawnNpcField::kRadius, 5.0f)},
       4.75f, 4.75f, 4.75f},
      {"the point", {IntField(SpawnNpcField::kVolumeType, 7), FloatField(SpawnNpcField::kRadius, 5.0f)},
       0.0f, 0.0f, 0.0f},
  };
  CMatrix placed(true);
  // A position away from the origin shows that the result is relative to the spawner. With three
  // different coordinates, a mixed-up axis would show as well.
  placed.SetPos(CVector3(10.0f, -20.0f, 80.0f));
  for (const Case& c : cases) {
    testsupport::RecordTriggers triggers({{"", "Spawner", c.fields, placed}});
    ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
    bool moved = false;
    // The point can differ from call to call, so each volume is sampled 20 times and the bounds
    // are checked for every draw.
    for (int draw = 0; draw < 20; ++draw) {
      const CVector3 drop = PlanelessAirDropTactic::DropPoint(triggers[0]);
      const float dx = drop.x - 10.0f, dy = drop.y + 20.0f;
      EXPECT_FLOAT_EQ(drop.z, 80.0f) << c.what;
      EXPECT_LE(std::fabs(dx), c.halfX) << c.what;
      EXPECT_LE(std::fabs(dy), c.halfY) << c.what;
      if (c.radius > 0.0f) {
        // The axis limits alone would let through the corner (4.75, 4.75), about 6.72 from the
        // centre. Comparing squares, at most 22.5625 here, rejects it; the factor 1.0001 allows
        // for rounding.
        EXPECT_LE(dx * dx + dy * dy, c.radius * c.radius * 1.0001f) << c.what;
      }
      moved = moved || dx != 0.0f || dy != 0.0f;
    }
    // Without this, a function that returned the spawner's own position would pass all the bounds
    // above. Volumes with room must move the point at least once, and collapsed ones must not move
    // it at all.
    EXPECT_EQ(moved, c.halfX > 0.0f) << c.what;
  }
}

TEST_F(TruckRide, AFeaturedParatrooperPlaysHisChainAndIsHandedToTheAirDrop) {
  AirDropCharacterTactic& tactic = *AirDropCharacterTactic::GetInstance();
  Request(AirDropCharacterTactic::kRegistryKey, 0xDB52C003);
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "no seat held";
  Ride(*m_truck->GetSceneNode());
  // He is seated once for all the links. Since the tactic refuses a soldier without a seat, a link
  // that made him lose it would fail the next one.
  m_agent.GetRigController().ActionSetRig(m_benches[0], true);
  m_agent.GetRigController().ActionLockRig(m_benches[0]);
  // Walks the tactic's own table, so a link added there is tested too. What is checked is how
  // links are carried out, not which steps the table contains.
  for (const AirDropCharacterTactic::Link& link : AirDropCharacterTactic::kChains) {
    SCOPED_TRACE(::testing::Message() << std::hex << link.state);
    Request(AirDropCharacterTactic::kRegistryKey, link.state);
    ASSERT_TRUE(tactic.Eval(&m_agent));
    EXPECT_EQ(QueuedStep(), link.step);
    EXPECT_EQ(m_agent.Actions().GetLastAction()->GetAnimPackage(), AirDropCharacterTactic::kPackage);
    const bool handOver = link.then == AirDropCharacterTactic::Then::kHandOver;
    // A hand-over changes the owner in word 0, after which the air drop accepts the request and
    // this tactic no longer does.
    EXPECT_EQ(m_agent.GetRequestWord(0), handOver ? AirDropTactic::kRegistryKey : AirDropCharacterTactic::kRegistryKey);
    // Three outcomes: kNext goes to the link's next state, a hand-over enters the air drop at
    // kReady, and any other kind stays in its state, so the same link would run again.
    const uint32_t next = link.then == AirDropCharacterTactic::Then::kNext ? link.next
                          : handOver                                      ? AirDropTactic::kReady
                                                                          : link.state;
    EXPECT_EQ(m_agent.GetRequestWord(1), next);
    m_agent.Actions().ClearActionList();
  }
  Request(AirDropCharacterTactic::kRegistryKey, 0x12345678);
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "a state of no chain";
  // The state is the one used at the start of the test; this time he has a seat, and it is the key
  // that rules him out.
  Request(AirDropTactic::kRegistryKey, 0xDB52C003);
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "the air drop's request";
  m_node.Detach();
}

}  // namespace
}  // namespace passenger_tactics_test
