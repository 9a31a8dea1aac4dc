// Object avoidance: the probe ahead through the physics world, the obstacle accepted
// at the path's end, the redirection probes and their ties, the turns round a vehicle's
// box and the interval of the full test.

#include <cmath>
#include <memory>

#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "core/VOP.h"
#include "scene/SceneNode.h"
#include "tests/objects/FixedBox.h"
#include "world/HavokBase.h"

namespace {

using namespace AI::ObjectAvoidance;

class Avoidance : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    ASSERT_TRUE(CreateHavokWorld());
    ObjectAvoidanceMovementStrategy::InitClass();
  }
  void TearDown() override { ReleaseHavokWorld(); }
  // A box from low to high corner: of the environment (the sweeps meet it), or of a
  // moving obstacle's motion (group 2, as the player's: the probe rays meet it).
  static void Wall(const CVector3& low, const CVector3& high, uint32_t filterInfo = 1) {
    objects_test::AddFixedBox((low + high) * 0.5f, (high - low) * 0.5f, filterInfo);
  }
  static constexpr uint32_t kMoving = 2;
  static ObjectAvoidanceUpdateDesc Move(const CVector3& from, const CVector3& goal, const CVector3& end, float dt) {
    ObjectAvoidanceUpdateDesc desc;
    desc.dt = dt;
    desc.currentPosition = from;
    desc.goalPosition = goal;
    desc.endPosition = end;
    return desc;
  }
};

TEST_F(Avoidance, ANullOrStandingMoveIsNeverBlocked) {
  WeightEdgeTracingStrategy strategy(0.25f);
  EXPECT_FALSE(strategy.ValidateAndMove(nullptr));
  EXPECT_TRUE(strategy.ForceValidateAndMove(nullptr));
  Wall({-2, 0.5f, -1}, {2, 0.6f, 3}, kMoving);
  ObjectAvoidanceUpdateDesc still = Move({0, 0, 0}, {0, 0, 0}, {0, 10, 0}, 0.1f);
  EXPECT_TRUE(strategy.ForceValidateAndMove(&still));
  EXPECT_EQ(still.outputPosition, CVector3(0, 0, 0));
}

TEST_F(Avoidance, TheProbeRaysMeetMovingObstaclesOnlyAndTheSweepsTheEnvironment) {
  WeightEdgeTracingStrategy strategy(0.25f);
  Wall({-2, 0.5f, -1}, {2, 0.6f, 3});  // a wall of the level in the way: the ray passes it
  ObjectAvoidanceUpdateDesc move = Move({0, 0, 0}, {0, 0.1f, 0}, {0, 10, 0}, 0.1f);
  EXPECT_TRUE(strategy.ForceValidateAndMove(&move));
  EXPECT_EQ(strategy.GetTimer(), 0.0f);
  CVector3 point;
  float fraction = 0.0f;
  EXPECT_TRUE(LinearCast({0, 0, 0.3f}, {0, 2, 0.3f}, 19, point, fraction));
  EXPECT_NEAR(fraction, 0.1f, 1e-3f);  // the sphere of 0.3 touches the wall at y 0.5
  EXPECT_NEAR(point.y, 0.2f, 1e-3f);
  EXPECT_FALSE(RayCast({0, 0, 0.3f}, {0, 2, 0.3f}, 0x4007, point, fraction, nullptr));
  EXPECT_EQ(fraction, 1.0f);
  EXPECT_EQ(point, CVector3(0, 2, 0.3f));
}

TEST_F(Avoidance, AClearProbeStartsTheIntervalAgain) {
  WeightEdgeTracingStrategy strategy(0.25f);
  ObjectAvoidanceUpdateDesc move = Move({0, 0, 0}, {0, 0.1f, 0}, {0, 10, 0}, 1.0f / 60.0f);
  // Every fifteenth frame at 60 a second the full test runs and, clear, resets the timer.
  int fullTests = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    EXPECT_TRUE(strategy.ValidateAndMove(&move));
    if (strategy.GetTimer() == 0.0f) {
      ++fullTests;
      EXPECT_EQ(frame % 15, 0) << frame;
    }
  }
  EXPECT_EQ(fullTests, 2);
  EXPECT_EQ(move.outputPosition, move.goalPosition);
}

TEST_F(Avoidance, AnObstacleRightAtThePathsEndIsAccepted) {
  WeightEdgeTracingStrategy strategy(0.25f);
  Wall({-2, 0.6f, -1}, {2, 0.7f, 3}, kMoving);
  // A second of motion reaches the end, and the obstacle is within 0.95 of it.
  ObjectAvoidanceUpdateDesc move = Move({0, 0, 0}, {0, 0.1f, 0}, {0, 0.95f, 0}, 0.1f);
  EXPECT_TRUE(strategy.ForceValidateAndMove(&move));
  EXPECT_TRUE(strategy.EndGoalCloseEnough());
  // Farther from the end it is not.
  ObjectAvoidanceUpdateDesc far = Move({0, 0, 0}, {0, 0.1f, 0}, {0, 5, 0}, 0.1f);
  strategy.ForceValidateAndMove(&far);
  EXPECT_FALSE(strategy.EndGoalCloseEnough());
}

TEST_F(Avoidance, ABlockedWayToTheEndIsFineWhenTheMoveItselfIsClear) {
  WeightEdgeTracingStrategy strategy(0.25f);
  Wall({-2, 0.5f, -1}, {0.5f, 0.6f, 3}, kMoving);  // north of the character, not east
  ObjectAvoidanceUpdateDesc move = Move({0, 0, 0}, {0.1f, 0, 0}, {0, 10, 0}, 0.1f);
  EXPECT_TRUE(strategy.ForceValidateAndMove(&move));
  EXPECT_NEAR(move.outputPosition.x, 1.0f, 1e-5f);  // the straight probe's end, a second ahead
  EXPECT_NEAR(move.outputPosition.y, 0.0f, 1e-5f);
  EXPECT_NEAR(move.outputDirection.x, 1.0f, 1e-5f);
}

TEST_F(Avoidance, WithEveryProbeBlockedTheFarthestFreePointIsTaken) {
  WeightEdgeTracingStrategy strategy(0.25f);
  Wall({-2, 0.45f, -1}, {2, 0.55f, 3}, kMoving);  // north: the way to the end and the left turn
  Wall({0.85f, -2, -1}, {0.95f, 0.45f, 3});       // east: straight ahead
  ObjectAvoidanceUpdateDesc move = Move({0, 0, 0}, {0.1f, 0, 0}, {0, 10, 0}, 0.1f);
  EXPECT_FALSE(strategy.ForceValidateAndMove(&move));
  // The right turn (-45 degrees) gets farthest: its sweep meets the east wall's face.
  EXPECT_NEAR(move.outputPosition.x, -move.outputPosition.y, 1e-3f);
  EXPECT_GT(move.outputPosition.x, 0.5f);
  EXPECT_LT(move.outputPosition.x, 0.6f);
  EXPECT_NEAR(move.outputDirection.x, 0.70710677f, 1e-4f);
  EXPECT_NEAR(move.outputDirection.y, -0.70710677f, 1e-4f);
}

TEST(AvoidanceTurns, AnythingButAVehicleKeepsQuarterTurnsAndAVehiclesCornersWidenThem) {
  float a1 = 0, a2 = 0;
  WeightEdgeTracingStrategy::FindTurnAngles({0, 0, 0}, {1, 0, 0}, nullptr, a1, a2);
  EXPECT_FLOAT_EQ(a1, 0.7853982f);
  EXPECT_FLOAT_EQ(a2, -0.7853982f);
  // A vehicle 4 ahead, 3 wide to the left of the line of travel and 1 to the right.
  VehicleMotion vehicle;
  vehicle.localToWorld.SetPos(CVector3(4, 1, 0));
  vehicle.halfExtents = CVector3(1, 2, 0.5f);
  WeightEdgeTracingStrategy::FindTurnAngles({0, 0, 0}, {1, 0, 0}, &vehicle, a1, a2);
  // The side vector (dir x up) points to -y: the corners at y = -1 lie within 45
  // degrees, so that turn stays at 45.5; the far left corner (3, 3, 1) lies farther off
  // the line of travel and widens the other.
  EXPECT_NEAR(a1, 0.7853982f + 0.0087266f, 1e-6f);
  EXPECT_NEAR(-a2, std::acos(3.0f / std::sqrt(19.0f)) + 0.0087266f, 1e-5f);
}

TEST_F(Avoidance, VehiclesJoinTheRegistryOnceAndLeaveItWithTheirNodeOrARestart) {
  ObjectAvoidanceMovementStrategy::RegisterVehicle(nullptr, CVector3(1, 2, 1), CVector3(0, 0, 0));
  EXPECT_EQ(ObjectAvoidanceMovementStrategy::GetNumRegistered(), 0);
  auto tank = std::make_unique<SceneNode>();
  SceneNode jeep;
  ObjectAvoidanceMovementStrategy::RegisterVehicle(tank.get(), CVector3(2, 3, 0.9f), CVector3(0, 0, 0));
  ObjectAvoidanceMovementStrategy::RegisterVehicle(tank.get(), CVector3(2, 3, 0.9f), CVector3(0, 0, 0));
  ObjectAvoidanceMovementStrategy::RegisterVehicle(&jeep, CVector3(1, 2, 0.8f), CVector3(0, 0, 0));
  EXPECT_EQ(ObjectAvoidanceMovementStrategy::GetNumRegistered(), 2);
  tank.reset();
  EXPECT_EQ(ObjectAvoidanceMovementStrategy::GetNumRegistered(), 1);
  ObjectAvoidanceMovementStrategy::ResetClass();
  EXPECT_EQ(ObjectAvoidanceMovementStrategy::GetNumRegistered(), 0);
}

}  // namespace
