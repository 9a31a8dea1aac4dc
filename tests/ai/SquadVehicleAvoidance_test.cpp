// Squads keeping their members' objectives out of vehicles' way on the fixture's
// 40 x 40 floor: the zone test's cases (a member walking out ahead, an objective moved
// from ahead to behind a moving vehicle, the motionless vehicle's round zone, a move
// too small to make), one vehicle applied to every member, the vehicles the squad
// manager offers, and the countdown of the squad's update on a point with flag 0x04.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/squads/GpsBehavior.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/squads/SquadBhv.h"
#include "core/CRC32.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "tests/ai/SquadFixture.h"
#include "vehicles/CVehicle.h"

namespace squad_vehicle_avoidance_test {
namespace {

using navtest::Member;

// A vehicle standing at a place, facing +y (its matrix's front row).
class TestVehicle : public CVehicle {
 public:
  explicit TestVehicle(const CVector3& at) {
    CMatrix place(true);
    place.SetPos(at);
    SetTMLocalToWorld(place);
  }
};

// A vehicle squad's one member: the vehicle is its agent's body.
struct VehicleMember {
  explicit VehicleMember(const CVector3& at) : body(at) {}
  TestVehicle body;
  SoldierAI agent;
};

// A behaviour that logs the vehicles offered to it.
class OfferLog : public GpsBehavior {
 public:
  void Update(float) override {}
  void ProceedGpsMessage(GpsMessage) override {}
  bool IsPlayerSquad() const override { return playerSquad; }
  void CollideWithVehicle(CVehicle* vehicle) override { offered.push_back(vehicle); }
  bool playerSquad = false;
  std::vector<CVehicle*> offered;
};

class SquadVehicleAvoidance : public navtest::SquadFixture {
 protected:
  void TearDown() override {
    m_vehicles.clear();
    SquadFixture::TearDown();
  }
  static SquadBhv& Standard(const char* squad) { return static_cast<SquadBhv&>(*Squad(squad)->GetBehavior()); }
  // A vehicle at the place, the one member of the squad of the name.
  VehicleMember& AddVehicle(const char* squad, const CVector3& at) {
    m_vehicles.push_back(std::make_unique<VehicleMember>(at));
    VehicleMember& vehicle = *m_vehicles.back();
    vehicle.agent.Init(&vehicle.body, ZQ::CRC32::CalcString(squad), 0);
    return vehicle;
  }
  static CVector3 MicroObjective(const Member& member) {
    CVector3 objective;
    member.agent.GetSquadMemberController()->GetMicroObjective(objective);
    return objective;
  }

  std::vector<std::unique_ptr<VehicleMember>> m_vehicles;
};

TEST_F(SquadVehicleAvoidance, TheZoneTestMovesOnlyObjectivesInTheZoneThatAreWorthMoving) {
  LoadSquads({"Alpha 5 5 0 0"});
  const SquadBhv& squad = Standard("Alpha");
  const CVector3 at(20, 20, 0);
  TestVehicle moving(at);
  TestVehicle standing(at);
  standing.SetMayDrive(false);
  struct Case {
    const char* what;
    const CVehicle* vehicle;
    CVector3 from, goal;
    bool moved;
    CVector3 expected;
  } cases[] = {
      // Standing 10 ahead (zone 12 there), the objective 20 ahead: the member walks out.
      {"walks out ahead", &moving, {20, 30, 0}, {20, 40, 0}, false, {20, 40, 0}},
      // Standing 10 behind (zone 6 there), the objective 5 ahead (zone 12): straight
      // along the heading nothing goes across, so the objective goes 0.7 x (6 + 8)
      // behind the vehicle.
      {"ahead to behind", &moving, {20, 10, 0}, {20, 25, 0}, true, {20, 20 - 9.8f, 0}},
      // Beside a vehicle that may not drive: a round zone of 8 and a clearance of 4.
      {"round zone", &standing, {25, 20, 0}, {26, 20, 0}, true, {32, 20, 0}},
      // The same beside a moving vehicle: zone 9 across it, clearance 8.
      {"moving zone across", &moving, {25, 20, 0}, {26, 20, 0}, true, {37, 20, 0}},
      // The place out of the zone lies 0.8 from the objective: not worth the move.
      {"too small a move", &standing, {20, 15, 0}, {20, 12.4f, 0}, false, {20, 12.4f, 0}},
      // Both points beyond the front radius.
      {"far away", &moving, {20, 33, 0}, {35, 20, 0}, false, {35, 20, 0}},
      // Both in the ring between the rear and the front radius, behind the vehicle.
      {"outside behind", &moving, {20, 13, 0}, {21, 12, 0}, false, {21, 12, 0}},
  };
  for (const Case& c : cases) {
    CVector3 goal = c.goal;
    EXPECT_EQ(squad.CollideWithVehicle(c.vehicle == &moving ? SquadBhv::s_vehicleAvoidanceData
                                                            : SquadBhv::s_motionlessVehicleAvoidanceData,
                                       *c.vehicle, c.from, goal),
              c.moved)
        << c.what;
    EXPECT_NEAR(goal.x, c.expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(goal.y, c.expected.y, 1e-4f) << c.what;
  }
}

TEST_F(SquadVehicleAvoidance, AVehicleMovesAndInterruptsOnlyTheMembersWhoseObjectivesLieInItsZone) {
  LoadSquads({"Alpha 5 5 0 0"});
  Member& near = AddMember("Alpha", {20, 25, 0});  // 5 ahead of the vehicle, no objective set
  Member& far = AddMember("Alpha", {5, 5, 0});
  TestVehicle vehicle({20, 20, 0});
  Standard("Alpha").CollideWithVehicle(&vehicle);
  const GpsMemberController& moved = *near.agent.GetSquadMemberController();
  EXPECT_TRUE(moved.IsMicroObjectiveSet());
  EXPECT_TRUE(moved.IsNextMicroObjectiveSet());
  // Straight ahead: 0.7 x (12 + 8) beyond the vehicle.
  EXPECT_NEAR(MicroObjective(near).y, 34.0f, 1e-4f);
  EXPECT_EQ(moved.GetNextMicroObjective(), MicroObjective(near));
  EXPECT_EQ(near.agent.GetInterruptCount(), 1);
  EXPECT_EQ(near.agent.GetInterruptWord(), 0u);
  EXPECT_FALSE(far.agent.GetSquadMemberController()->IsMicroObjectiveSet());
  EXPECT_EQ(far.agent.GetInterruptCount(), 0);
  // No vehicle: nothing changes.
  Standard("Alpha").CollideWithVehicle(nullptr);
  EXPECT_EQ(near.agent.GetInterruptCount(), 1);
}

TEST_F(SquadVehicleAvoidance, TheManagerOffersEachVehicleSquadsVehicleUnlessParkedAndDestroyedOnlyToThePlayers) {
  LoadSquads({"Alpha 5 5 0 0", "Tank 20 20 0 0 behaviour=vehicle", "Parked 30 30 0 0 behaviour=vehicle",
              "Convoy 30 10 0 0 behaviour=vehicle", "Walker 10 30 0 0 behaviour=vehicle",
              "Standing 10 10 0 0"});
  VehicleMember& tank = AddVehicle("Tank", {20, 20, 0});
  AddVehicle("Parked", {30, 30, 0}).body.SetParked(true);
  AddVehicle("Convoy", {30, 10, 0});
  AddVehicle("Convoy", {32, 10, 0});       // two members: not a single vehicle
  AddMember("Walker", {10, 30, 0});         // its member's body is no vehicle
  AddVehicle("Standing", {10, 10, 0});      // a vehicle in a squad of another behaviour
  OfferLog behavior;
  GpsManager::Instance().CollideWithVehicles(&behavior);
  EXPECT_EQ(behavior.offered, std::vector<CVehicle*>{&tank.body});
  tank.body.SetDestroyed(true);
  behavior.offered.clear();
  GpsManager::Instance().CollideWithVehicles(&behavior);
  EXPECT_TRUE(behavior.offered.empty());
  behavior.playerSquad = true;
  GpsManager::Instance().CollideWithVehicles(&behavior);
  EXPECT_EQ(behavior.offered, std::vector<CVehicle*>{&tank.body});
  GpsManager::Instance().CollideWithVehicles(nullptr);
}

TEST_F(SquadVehicleAvoidance, OnAPointWithFlag0x04TheSquadChecksVehiclesEverySecondAndThePlayersSquadEveryHalf) {
  LoadSquads({"Alpha 5 5 0 0 first=P1", "Tank 20 20 0 0 behaviour=vehicle"}, {"P1 5 30 0 0 squad=Alpha"});
  Member& member = AddMember("Alpha", {5, 5, 0});
  // Level of detail 2 keeps the squad from advancing: only the checks move objectives.
  member.agent.SetAILOD(2);
  AddVehicle("Tank", {5, 10, 0});
  SquadBhv& squad = Standard("Alpha");
  GpsMemberController& controller = *member.agent.GetSquadMemberController();
  // Without the flag no check runs.
  squad.Update(1.0f);
  EXPECT_EQ(squad.GetVehicleAvoidanceCountdown(), 0.0f);
  AI::ObjectivePoint& point = *Squad("Alpha")->GetObjectiveController().GetCurrentPoint();
  point.SetFlags(point.GetFlags() | AI::ObjectivePoint::kAvoidVehicles);
  // The member's objective where he stands, 5 behind the vehicle (its rear zone is 6):
  // moved 0.7 x (6 + 8) behind it.
  controller.SetMicroObjective({5, 5, 0});
  squad.Update(1.0f);
  EXPECT_FLOAT_EQ(squad.GetVehicleAvoidanceCountdown(), 1.0f);
  EXPECT_EQ(member.agent.GetInterruptCount(), 1);
  EXPECT_NEAR(MicroObjective(member).y, 10.0f - 0.7f * 14.0f, 1e-4f);
  // The next check comes a second (60 frames of 0.01668335 s) after the first.
  controller.SetMicroObjective({5, 5, 0});
  for (int frame = 0; frame < 59; ++frame) squad.Update(1.0f);
  EXPECT_EQ(member.agent.GetInterruptCount(), 1);
  squad.Update(1.0f);
  EXPECT_EQ(member.agent.GetInterruptCount(), 2);
  EXPECT_FLOAT_EQ(squad.GetVehicleAvoidanceCountdown(), 1.0f);
  // The player's squad checks every half second.
  PlayerSP* player = new PlayerSP;
  ASSERT_NE(player, nullptr);
  Squad("Alpha")->RegisterPlayer(player);
  controller.SetMicroObjective({5, 5, 0});
  for (int frame = 0; frame < 60; ++frame) squad.Update(1.0f);
  EXPECT_EQ(member.agent.GetInterruptCount(), 3);
  EXPECT_FLOAT_EQ(squad.GetVehicleAvoidanceCountdown(), 0.5f);
  Squad("Alpha")->RegisterPlayer(nullptr);
  delete player;
}

}  // namespace
}  // namespace squad_vehicle_avoidance_test
