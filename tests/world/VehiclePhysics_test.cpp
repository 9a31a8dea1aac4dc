// A wheeled vehicle's physics through world/: a car on the level's world settles on its
// suspension, drives at the engine's acceleration on flat ground, steers, and a setup
// the kit cannot drive is refused.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"
#include "world/VehiclePhysics.h"

namespace {

namespace kit = kestrel::physics;
using Physics::StaticObject::CollisionInstance;
using namespace Physics::Vehicle;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.8f;

// A 1000 kg car on four wheels of radius 0.4 at (+-0.8, +-1.5) under its centre, with
// suspensions of rest length 0.5 and strength 30: each wheel carries a quarter of the
// weight, 30 x compression x 1000 = 1000 x 9.8 / 4, so the compression is 9.8 / 120
// and the centre rides 0.4 + 0.5 - 9.8 / 120 above the ground. A flat 500 N m through
// one gear of 2 and a final drive of 2, shared equally: 500 x 4 / 0.4 = 5000 N, or
// 5 m/s^2 on the car.
constexpr float kRestHeight = 0.4f + 0.5f - kGravity / 120.0f;
constexpr float kDriveAcceleration = 5.0f;

RaycastVehicleSetup Car() {
  RaycastVehicleSetup car;
  car.chassisMass = 1000.0f;
  car.maxSteeringAngle = 0.5f;
  car.maxSpeedFullSteeringAngle = 10.0f;
  car.torque = 500.0f;
  car.minRPM = 1000.0f;
  car.optRPM = 3000.0f;
  car.maxRPM = 6000.0f;
  car.torqueFactorAtMinRPM = 1.0f;
  car.torqueFactorAtMaxRPM = 1.0f;
  car.clutchSlipRPM = 2000.0f;
  car.upshiftRPM = 5000.0f;
  car.downshiftRPM = 1000.0f;
  car.primaryTransmissionRatio = 2.0f;
  car.reverseGearRatio = 2.0f;
  car.gearCount = 1;
  car.gearsRatio[0] = 2.0f;
  car.slopeChangePointX = 0.5f;
  car.initialSlope = 1.0f;
  car.wheelCollisionId = CLSN_ID_ENVIRONMENT_ONLY;
  car.wheelCount = 4;
  for (int i = 0; i < 4; ++i) {
    WheelSetup& wheel = car.wheels[i];
    wheel.axle = i / 2;
    wheel.radius = 0.4f;
    wheel.width = 0.2f;
    wheel.friction = 10.0f;
    wheel.doesSteer = i < 2;
    wheel.torqueRatio = 0.25f;
    wheel.maxBrakingTorque = 2000.0f;
    wheel.isConnectedToHandbrake = true;
    wheel.suspensionLength = 0.5f;
    wheel.suspensionStrength = 30.0f;
    wheel.dampingCompression = 4.0f;
    wheel.dampingRelaxation = 4.0f;
    wheel.hardpoint = CVector3(i % 2 == 0 ? -0.8f : 0.8f, i < 2 ? 1.5f : -1.5f, 0.0f);
  }
  return car;
}

CMatrix At(const CVector3& position) {
  CMatrix matrix(true);
  matrix.SetPos(position);
  return matrix;
}

// The level's world as the game makes it, with a wide floor whose top is at z = 0 (a
// body's box has a skin of 0.1 round it) and a car body standing at its rest height.
class VehiclePhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateHavokWorld());
    CollisionInstance::Extents floorBox;
    floorBox.halfAxes[0] = {200.0f, 0.0f, 0.0f};
    floorBox.halfAxes[1] = {0.0f, 200.0f, 0.0f};
    floorBox.halfAxes[2] = {0.0f, 0.0f, 1.0f};
    floor.Create(floorBox, {}, CollisionInstance::kBox, At({0.0f, 0.0f, -1.1f}), 0, nullptr);
    floor.SetMotionType(kit::MOTION_FIXED);
    floor.SetCollisionFilterInfo(CLSN_ID_WORLD);
    CollisionInstance::Extents carBox;
    carBox.halfAxes[0] = {1.0f, 0.0f, 0.0f};
    carBox.halfAxes[1] = {0.0f, 2.0f, 0.0f};
    carBox.halfAxes[2] = {0.0f, 0.0f, 0.3f};
    body.Create(carBox, {}, CollisionInstance::kBox, At({0.0f, 0.0f, kRestHeight}), 0, nullptr);
    body.MakeDynamic();
    body.SetCollisionFilterInfo(CLSN_ID_COMMON_TARGET);
  }
  void TearDown() override {
    DestroyRaycastVehicle(vehicle);
    body.Destroy();
    floor.Destroy();
    ReleaseHavokWorld();
  }
  void Drive(float seconds, const DriverInput& input) {
    ASSERT_TRUE(SetDriverInput(vehicle, input));
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) kit::StepDeltaTime(Physics::g_phkWorld, kStep);
  }
  CVector3 Position() const {
    CMatrix matrix(true);
    body.GetTransform(matrix);
    return matrix.GetPos();
  }

  CollisionInstance floor;
  CollisionInstance body;
  VehicleId vehicle = 0;
};

TEST_F(VehiclePhysicsTest, SettlesOnItsSuspensionAndDrivesAtTheEnginesAccelerationOnFlatGround) {
  vehicle = CreateRaycastVehicle(body.GetBody(), Car(), "car");
  ASSERT_NE(vehicle, 0u);
  ASSERT_EQ(GetWheelCount(vehicle), 4);
  Drive(3.0f, {});
  EXPECT_NEAR(Position().z, kRestHeight, 2e-3f);
  for (int i = 0; i < 4; ++i) {
    WheelState wheel;
    ASSERT_TRUE(GetWheelState(vehicle, i, wheel));
    EXPECT_TRUE(wheel.inContact) << i;
    EXPECT_NEAR(wheel.contactPoint.z, 0.0f, 1e-3f) << i;
    EXPECT_NEAR(wheel.contactNormal.z, 1.0f, 1e-4f) << i;
    EXPECT_NEAR(wheel.suspensionLength, 0.5f - kGravity / 120.0f, 2e-3f) << i;
    EXPECT_NEAR(wheel.axle.x, 1.0f, 1e-4f) << i;
    EXPECT_NEAR(wheel.hubPosition.z, 0.4f, 2e-3f) << i;
  }
  // One second at full throttle from rest: each of the 60 steps adds a dt to the speed
  // and moves the car by the new speed, so v = 5 and y = 5 dt^2 (1 + ... + 60).
  const float startY = Position().y;
  Drive(1.0f, {0.0f, -1.0f, false});
  EXPECT_NEAR(body.GetLinearVelocity().y, kDriveAcceleration, 0.05f);
  EXPECT_NEAR(Position().y - startY, kDriveAcceleration * kStep * kStep * 60 * 61 / 2, 0.03f);
  EXPECT_NEAR(Position().x, 0.0f, 1e-3f);
  const DrivetrainState drive = GetDrivetrain(vehicle);
  // The drivetrain measured the speed at the start of the last step.
  EXPECT_NEAR(drive.forwardSpeed, kDriveAcceleration * (1.0f - kStep), 0.05f);
  EXPECT_FALSE(drive.reversing);
  EXPECT_EQ(drive.gear, 0);
  EXPECT_FLOAT_EQ(drive.rpm, 2000.0f);  // the slipping clutch runs the engine up to 2000
  WheelState wheel;
  ASSERT_TRUE(GetWheelState(vehicle, 0, wheel));
  EXPECT_NEAR(wheel.spinAngle, (Position().y - startY) / 0.4f, 0.1f);
}

TEST_F(VehiclePhysicsTest, SteeringTurnsTheFrontWheelsAboutTheirUpAndTheCarToTheRight) {
  vehicle = CreateRaycastVehicle(body.GetBody(), Car(), "car");
  ASSERT_NE(vehicle, 0u);
  Drive(1.0f, {});
  Drive(1.0f, {1.0f, -0.6f, false});
  WheelState front, back;
  ASSERT_TRUE(GetWheelState(vehicle, 0, front));
  ASSERT_TRUE(GetWheelState(vehicle, 2, back));
  // The front wheels turn to the right: the axle swings its right end backward.
  EXPECT_LT(front.axle.y, -0.05f);
  EXPECT_NEAR(back.steeringRotation.w() * back.steeringRotation.w(), 1.0f, 1e-5f);
  EXPECT_LT(std::fabs(front.steeringRotation.w()), 0.9999f);
  EXPECT_GT(Position().x, 0.05f);
}

TEST_F(VehiclePhysicsTest, SetupsTheKitCannotDriveAreRefusedAndNoVehicleAnswers) {
  struct Case {
    const char* what;
    void (*spoil)(RaycastVehicleSetup&);
  };
  const Case cases[] = {
      {"seven wheels", [](RaycastVehicleSetup& s) { s.wheelCount = 7; }},
      {"negative wheel count", [](RaycastVehicleSetup& s) { s.wheelCount = -1; }},
      {"five gears", [](RaycastVehicleSetup& s) { s.gearCount = 5; }},
      {"wheel radius not a number", [](RaycastVehicleSetup& s) { s.wheels[1].radius = std::nanf(""); }},
  };
  for (const Case& c : cases) {
    RaycastVehicleSetup setup = Car();
    c.spoil(setup);
    EXPECT_EQ(CreateRaycastVehicle(body.GetBody(), setup, "car"), 0u) << c.what;
  }
  EXPECT_EQ(CreateRaycastVehicle(0, Car(), "car"), 0u);
  WheelState state;
  EXPECT_FALSE(GetWheelState(0, 0, state));
  EXPECT_EQ(GetWheelCount(0), 0);
  EXPECT_FLOAT_EQ(GetDrivetrain(0).rpm, 0.0f);
  DestroyRaycastVehicle(0);
}

}  // namespace
