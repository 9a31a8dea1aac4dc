// The raycast vehicle: its drivetrain's curves, driving on flat ground, rolling on a
// slope and climbing a step against figures worked out here, and what it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/physics/Physics.h"
#include "platform/physics/RaycastVehicle.h"
#include "platform/physics/VehicleDrivetrain.h"

namespace raycast_vehicle_test {

using namespace kestrel::physics;
using namespace kestrel::physics::detail;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.8f;

// ---- The drivetrain's curves ---------------------------------------------------------

TEST(VehicleDrivetrain, SteeringCurveHasADeadZoneAndTwoSlopes) {
  VehicleDriverInputDescription input;
  input.deadZone = 0.1f;
  input.slopeChangePointX = 0.5f;
  input.initialSlope = 0.6f;
  struct Case {
    float x, out;
  };
  // Below the bend: 0.6 x; above it the line from (0.5, 0.3) to (1, 1).
  for (const Case& c : {Case{0.05f, 0.0f}, Case{0.1f, 0.0f}, Case{0.4f, 0.24f}, Case{0.5f, 0.3f},
                        Case{0.75f, 0.65f}, Case{1.0f, 1.0f}, Case{-0.4f, -0.24f}, Case{2.0f, 1.0f},
                        Case{-2.0f, -1.0f}}) {
    EXPECT_NEAR(SteeringCurve(input, c.x), c.out, 1e-6f) << c.x;
  }
}

TEST(VehicleDrivetrain, PedalsFollowTheInputAndAutoReverseOnlyWhenNearlyStopped) {
  struct Case {
    bool autoReverse;
    float acceleration, speed;
    bool wasReversing;
    float accelerator, brake;
    bool reversing;
  };
  for (const Case& c : {
           Case{false, -0.5f, 0.0f, false, 0.5f, 0.0f, false},  // forward
           Case{false, 0.7f, 0.0f, false, 0.0f, 0.7f, false},   // brake; never backward
           Case{true, 0.7f, 5.0f, false, 0.0f, 0.7f, false},    // moving: brake first
           Case{true, 0.7f, 0.5f, false, 0.7f, 0.0f, true},     // stopped: back up
           Case{true, 0.1f, 0.0f, false, 0.0f, 0.1f, false},    // a light hold only brakes
           Case{true, -0.4f, -5.0f, true, 0.0f, 0.4f, true},    // backing fast: brake
           Case{true, -0.1f, 0.0f, true, 0.0f, 0.1f, true},     // a light hold only brakes
           Case{true, -0.7f, -0.5f, true, 0.7f, 0.0f, false},   // stopped: forward again
           Case{true, 3.0f, 0.0f, false, 1.0f, 0.0f, true},     // past 1 counts as 1
       }) {
    const VehicleDriverInputDescription input{0.0f, 1.0f, 0.0f, c.autoReverse};
    const Pedals pedals = PedalsFor(input, c.acceleration, c.speed, c.wasReversing);
    EXPECT_FLOAT_EQ(pedals.accelerator, c.accelerator) << c.acceleration << " at " << c.speed;
    EXPECT_FLOAT_EQ(pedals.brake, c.brake) << c.acceleration << " at " << c.speed;
    EXPECT_EQ(pedals.reversing, c.reversing) << c.acceleration << " at " << c.speed;
  }
}

TEST(VehicleDrivetrain, EngineCurvesSteeringAndGearsAtTheirPoints) {
  VehicleEngineDescription engine;
  engine.torque = 400.0f;
  engine.minRPM = 1000.0f;
  engine.optRPM = 3000.0f;
  engine.maxRPM = 5000.0f;
  engine.torqueFactorAtMinRPM = 0.5f;
  engine.torqueFactorAtMaxRPM = 0.25f;
  engine.resistanceFactorAtMinRPM = 0.1f;
  engine.resistanceFactorAtOptRPM = 0.2f;
  engine.resistanceFactorAtMaxRPM = 0.4f;
  engine.clutchSlipRPM = 2000.0f;
  struct Case {
    float rpm, torqueFactor, resistance, torqueAtFullThrottle;
  };
  for (const Case& c : {Case{500, 0.5f, 0.1f, 200}, Case{2000, 0.75f, 0.15f, 300}, Case{3000, 1.0f, 0.2f, 400},
                        Case{4000, 0.625f, 0.3f, 250}, Case{5000, 0.25f, 0.4f, 100}, Case{6000, 0.25f, 0.4f, 0}}) {
    EXPECT_FLOAT_EQ(TorqueFactor(engine, c.rpm), c.torqueFactor) << c.rpm;
    EXPECT_FLOAT_EQ(ResistanceFactor(engine, c.rpm), c.resistance) << c.rpm;
    EXPECT_FLOAT_EQ(EngineTorque(engine, c.rpm, 1.0f), c.torqueAtFullThrottle) << c.rpm;
  }
  // Idle, the slipping clutch running the engine up with the accelerator, the wheels.
  EXPECT_FLOAT_EQ(EngineRpm(engine, 0.0f, 0.0f), 1000.0f);
  EXPECT_FLOAT_EQ(EngineRpm(engine, 0.0f, 0.5f), 1500.0f);
  EXPECT_FLOAT_EQ(EngineRpm(engine, 1800.0f, 0.5f), 1800.0f);
  EXPECT_FLOAT_EQ(EngineRpm(engine, 4200.0f, 1.0f), 4200.0f);

  // Full lock up to 10 m/s, then shrinking with speed, either way.
  EXPECT_FLOAT_EQ(SteeringAngle(0.5f, 10.0f, 1.0f, 5.0f), 0.5f);
  EXPECT_FLOAT_EQ(SteeringAngle(0.5f, 10.0f, 1.0f, 20.0f), 0.25f);
  EXPECT_FLOAT_EQ(SteeringAngle(0.5f, 10.0f, -1.0f, -20.0f), -0.25f);

  VehicleTransmissionDescription gearbox;
  gearbox.upshiftRPM = 4000.0f;
  gearbox.downshiftRPM = 2000.0f;
  gearbox.primaryTransmissionRatio = 2.0f;
  gearbox.reverseGearRatio = 3.0f;
  gearbox.gearCount = 3;
  gearbox.gearsRatio[0] = 3.0f;
  gearbox.gearsRatio[1] = 2.0f;
  gearbox.gearsRatio[2] = 1.0f;
  struct Shift {
    int gear;
    float rpm;
    int next;
  };
  for (const Shift& s : {Shift{0, 4500, 1}, Shift{2, 4500, 2}, Shift{1, 1500, 0}, Shift{0, 1500, 0}, Shift{1, 3000, 1}}) {
    EXPECT_EQ(NextGear(gearbox, s.gear, s.rpm), s.next) << s.gear << " at " << s.rpm;
  }
  EXPECT_FLOAT_EQ(TransmissionRatio(gearbox, 0, false), 6.0f);
  EXPECT_FLOAT_EQ(TransmissionRatio(gearbox, 1, true), -6.0f);
  EXPECT_FLOAT_EQ(TransmissionRatio(gearbox, 3, false), 0.0f);
  gearbox.gearCount = 0;  // no gears: nothing drives forward
  EXPECT_FLOAT_EQ(TransmissionRatio(gearbox, 0, false), 0.0f);
}

// ---- The vehicle in a world ------------------------------------------------------------

// A 1000 kg car on four wheels of radius 0.4 at (+-0.8, +-1.5) under its centre, with
// suspensions of rest length 0.5 and strength 30. At rest each wheel carries a quarter
// of the weight: 30 x compression x 1000 = 1000 x 9.8 / 4, so the compression is
// 9.8 / 120 and the centre rides 0.4 + 0.5 - 9.8 / 120 = 0.81833 above the ground.
// The engine gives a flat 500 N m through one gear of 2 and a final drive of 2, shared
// equally: 500 x 4 / 0.4 = 5000 N, 5 m/s^2 on the car.
constexpr float kRestHeight = 0.4f + 0.5f - kGravity / 120.0f;
constexpr float kDriveAcceleration = 5.0f;

RaycastVehicleDescription Car() {
  RaycastVehicleDescription car;
  car.chassisMass = 1000.0f;
  car.maxSteeringAngle = 0.5f;
  car.maxSpeedFullSteeringAngle = 10.0f;
  car.engine.torque = 500.0f;
  car.engine.minRPM = 1000.0f;
  car.engine.optRPM = 3000.0f;
  car.engine.maxRPM = 6000.0f;
  car.transmission.upshiftRPM = 5000.0f;
  car.transmission.downshiftRPM = 1000.0f;
  car.transmission.primaryTransmissionRatio = 2.0f;
  car.transmission.reverseGearRatio = 2.0f;
  car.transmission.gearCount = 1;
  car.transmission.gearsRatio[0] = 2.0f;
  car.driverInput.slopeChangePointX = 0.5f;
  car.driverInput.initialSlope = 1.0f;
  car.wheelCount = 4;
  const float x[4] = {-0.8f, 0.8f, -0.8f, 0.8f};
  const float y[4] = {1.5f, 1.5f, -1.5f, -1.5f};
  for (int i = 0; i < 4; ++i) {
    VehicleWheelDescription& wheel = car.wheels[i];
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
    wheel.hardpoint = {x[i], y[i], 0.0f};
  }
  return car;
}

class RaycastVehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldCinfo cinfo;
    cinfo.enableDeactivation = false;
    world = CreateWorld(cinfo);
  }
  void TearDown() override { DestroyWorld(world); }

  ObjectId AddBox(const Vec3& half, const Vec3& position, const Quat& rotation, MotionType type, float mass) {
    const ShapeId shape = CreateBoxShape(half, 0.0f);
    RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = position;
    cinfo.rotation = rotation;
    cinfo.motionType = type;
    SetShapeVolumeMassProperties(shape, mass, cinfo);
    const ObjectId body = CreateRigidBody(cinfo);
    RemoveShapeReference(shape);
    AddEntity(world, body);
    return body;
  }
  ObjectId AddCar(const Vec3& position, const Quat& rotation = {}) {
    chassis = AddBox({1.0f, 2.0f, 0.3f}, position, rotation, MOTION_DYNAMIC, 1000.0f);
    vehicle = CreateRaycastVehicle(chassis, Car());
    return vehicle;
  }
  void Drive(float seconds, const VehicleDriverInput& input) {
    ASSERT_TRUE(SetRaycastVehicleInput(vehicle, input));
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) StepDeltaTime(world, kStep);
  }
  Vec3 Position() const {
    Vec3 p;
    Quat q;
    GetTransform(chassis, p, q);
    return p;
  }

  WorldId world = 0;
  ObjectId chassis = 0;
  ActionId vehicle = 0;
};

TEST_F(RaycastVehicleTest, SettlesOnItsSuspensionAndDrivesAtTheEnginesAccelerationOnFlatGround) {
  AddBox({200, 200, 1}, {0, 0, -1}, {}, MOTION_FIXED, 0.0f);
  ASSERT_NE(AddCar({0, 0, kRestHeight}), 0u);
  // Before the first step no wheel has been cast: none touches anything, each at its
  // hardpoint facing up.
  for (int i = 0; i < 4; ++i) {
    VehicleWheelState wheel;
    ASSERT_TRUE(GetRaycastVehicleWheel(vehicle, i, wheel));
    EXPECT_FALSE(wheel.inContact) << i;
    EXPECT_NEAR(wheel.contactPoint.z, kRestHeight, 1e-4f) << i;
    EXPECT_NEAR(wheel.contactNormal.z, 1.0f, 1e-4f) << i;
  }
  Drive(3.0f, {});
  // Settled: the suspensions carry the weight (within a millimetre of the figure).
  EXPECT_NEAR(Position().z, kRestHeight, 1e-3f);
  for (int i = 0; i < 4; ++i) {
    VehicleWheelState wheel;
    ASSERT_TRUE(GetRaycastVehicleWheel(vehicle, i, wheel));
    EXPECT_TRUE(wheel.inContact) << i;
    EXPECT_NEAR(wheel.contactPoint.z, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(wheel.suspensionLength, 0.5f - kGravity / 120.0f, 1e-3f) << i;
    EXPECT_NEAR(wheel.axle.x, 1.0f, 1e-4f) << i;
  }
  const float startY = Position().y;
  // One second at full throttle: each of the 60 steps adds a x dt to the speed, and
  // the position moves by the new speed: v = 5, y = 5 dt^2 (1 + ... + 60) = 2.5417.
  // The tyres do not slip (their grip is ten times the load), so the margins cover
  // only the chassis pitching on its springs.
  Drive(1.0f, {0.0f, -1.0f, false});
  const VehicleDrivetrainState drive = GetRaycastVehicleDrivetrain(vehicle);
  EXPECT_NEAR(GetLinearVelocity(chassis).y, kDriveAcceleration * 1.0f, 0.05f);
  EXPECT_NEAR(Position().y - startY, kDriveAcceleration * kStep * kStep * 60 * 61 / 2, 0.03f);
  EXPECT_NEAR(Position().x, 0.0f, 1e-3f);
  // The wheels rolled 2.54 m / 0.4 forward (spin grows as the car rolls ahead).
  VehicleWheelState wheel;
  ASSERT_TRUE(GetRaycastVehicleWheel(vehicle, 0, wheel));
  EXPECT_NEAR(wheel.spinAngle, (Position().y - startY) / 0.4f, 0.1f);
  // The engine turns with the wheels: 12.5 rad/s x 4 x 60 / 2 pi = 477 rpm, below idle.
  EXPECT_FLOAT_EQ(drive.rpm, 2000.0f);  // the clutch slips: full throttle runs it to 2000
  EXPECT_FALSE(drive.reversing);
}

TEST_F(RaycastVehicleTest, RollsDownASlopeAtGravitysShareAndTheHandbrakeHoldsIt) {
  // A 10 degree slope rising along +y; the car faces up it.
  const float angle = 10.0f * 3.14159265f / 180.0f;
  const Quat tilt{std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)};
  // The slab's top passes through the origin.
  AddBox({200, 200, 1}, {0, std::sin(angle), -std::cos(angle)}, tilt, MOTION_FIXED, 0.0f);
  ASSERT_NE(AddCar({0.0f, -std::sin(angle) * kRestHeight, std::cos(angle) * kRestHeight}, tilt), 0u);
  Drive(3.0f, {0.0f, 0.0f, true});
  const Vec3 before = Position();
  Drive(1.0f, {0.0f, 0.0f, true});
  EXPECT_NEAR(GetRaycastVehicleDrivetrain(vehicle).forwardSpeed, 0.0f, 1e-3f);
  EXPECT_NEAR(Position().y, before.y, 1e-3f);
  VehicleWheelState held;
  ASSERT_TRUE(GetRaycastVehicleWheel(vehicle, 2, held));
  EXPECT_TRUE(held.blocked);
  // Released, nothing holds it along the slope: a = -g sin 10 = -1.7018 m/s^2, so one
  // second later it backs down at 1.70 m/s (margin: the springs settling anew).
  Drive(1.0f, {});
  const Vec3 velocity = GetLinearVelocity(chassis);
  const float alongSlope = velocity.y * std::cos(angle) + velocity.z * std::sin(angle);
  EXPECT_NEAR(alongSlope, -kGravity * std::sin(angle) * 1.0f, 0.05f);
}

TEST_F(RaycastVehicleTest, ClimbsAStepAndRidesItsHeightAboveIt) {
  AddBox({200, 200, 1}, {0, 0, -1}, {}, MOTION_FIXED, 0.0f);
  // A 0.15 high plateau from y = 5 on.
  AddBox({200, 50, 0.075f}, {0, 55, 0.075f}, {}, MOTION_FIXED, 0.0f);
  ASSERT_NE(AddCar({0, 0, kRestHeight}), 0u);
  Drive(1.0f, {});
  // A third of the throttle: the clutch runs the engine at 1000 + 1000 / 3 rpm with
  // a flat torque of 500 / 3: 1.667 m/s^2. After 3 s the rear axle (1.5 behind the
  // centre) has crossed the edge: 0.5 x 1.667 x 9 = 7.5 > 5 + 1.5.
  Drive(3.0f, {0.0f, -1.0f / 3.0f, false});
  EXPECT_GT(Position().y, 6.5f);
  Drive(3.0f, {0.0f, 1.0f, false});
  EXPECT_NEAR(GetRaycastVehicleDrivetrain(vehicle).forwardSpeed, 0.0f, 0.02f);
  // Standing on the plateau: the same ride height over ground 0.15 higher.
  EXPECT_NEAR(Position().z, 0.15f + kRestHeight, 2e-3f);
  for (int i = 0; i < 4; ++i) {
    VehicleWheelState wheel;
    ASSERT_TRUE(GetRaycastVehicleWheel(vehicle, i, wheel));
    EXPECT_TRUE(wheel.inContact) << i;
    EXPECT_NEAR(wheel.contactPoint.z, 0.15f, 1e-3f) << i;
  }
}

TEST_F(RaycastVehicleTest, SteeringRightTurnsTheCarRightAndTwoRunsMatchBitForBit) {
  Vec3 ends[2];
  for (Vec3& end : ends) {
    DestroyWorld(world);
    SetUp();
    AddBox({200, 200, 1}, {0, 0, -1}, {}, MOTION_FIXED, 0.0f);
    ASSERT_NE(AddCar({0, 0, kRestHeight}), 0u);
    Drive(0.5f, {});
    Drive(2.0f, {1.0f, -0.5f, false});
    EXPECT_GT(GetRaycastVehicleDrivetrain(vehicle).steeringAngle, 0.0f);
    end = Position();
  }
  EXPECT_GT(ends[0].x, 0.5f);  // to the right of the start
  EXPECT_EQ(std::memcmp(&ends[0], &ends[1], sizeof(Vec3)), 0);
}

TEST_F(RaycastVehicleTest, WithAutoReverseTheBrakeBacksUpFromAStandstillAndALightHoldDoesNot) {
  AddBox({200, 200, 1}, {0, 0, -1}, {}, MOTION_FIXED, 0.0f);
  RaycastVehicleDescription car = Car();
  car.driverInput.autoReverse = true;
  chassis = AddBox({1.0f, 2.0f, 0.3f}, {0, 0, kRestHeight}, {}, MOTION_DYNAMIC, 1000.0f);
  vehicle = CreateRaycastVehicle(chassis, car);
  ASSERT_NE(vehicle, 0u);
  Drive(1.0f, {0.0f, 0.1f, false});
  EXPECT_FALSE(GetRaycastVehicleDrivetrain(vehicle).reversing);
  EXPECT_NEAR(GetLinearVelocity(chassis).y, 0.0f, 1e-3f);
  // Full brake at a standstill: reverse (2 x 2, as the first gear) at the same 5 m/s^2.
  Drive(1.0f, {0.0f, 1.0f, false});
  EXPECT_TRUE(GetRaycastVehicleDrivetrain(vehicle).reversing);
  EXPECT_NEAR(GetLinearVelocity(chassis).y, -kDriveAcceleration * 1.0f, 0.05f);
}

TEST_F(RaycastVehicleTest, WithoutGearsItDoesNotDriveAndWithoutWheelsItFalls) {
  AddBox({200, 200, 1}, {0, 0, -1}, {}, MOTION_FIXED, 0.0f);
  RaycastVehicleDescription noGears = Car();
  noGears.transmission.gearCount = 0;
  chassis = AddBox({1.0f, 2.0f, 0.3f}, {0, 0, kRestHeight}, {}, MOTION_DYNAMIC, 1000.0f);
  vehicle = CreateRaycastVehicle(chassis, noGears);
  ASSERT_NE(vehicle, 0u);
  Drive(1.0f, {0.0f, -1.0f, false});
  EXPECT_NEAR(GetRaycastVehicleDrivetrain(vehicle).forwardSpeed, 0.0f, 0.01f);

  RaycastVehicleDescription noWheels = Car();
  noWheels.wheelCount = 0;
  const ObjectId box = AddBox({1.0f, 2.0f, 0.3f}, {10, 0, 50}, {}, MOTION_DYNAMIC, 1000.0f);
  const ActionId bare = CreateRaycastVehicle(box, noWheels);
  ASSERT_NE(bare, 0u);
  EXPECT_EQ(GetRaycastVehicleWheelCount(bare), 0);
  VehicleWheelState wheel;
  EXPECT_FALSE(GetRaycastVehicleWheel(bare, 0, wheel));
  for (int i = 0; i < 30; ++i) StepDeltaTime(world, kStep);
  EXPECT_NEAR(GetLinearVelocity(box).z, -kGravity * 0.5f, 1e-3f);
  DestroyRaycastVehicle(bare);
}

TEST_F(RaycastVehicleTest, AerodynamicsDragAndExtraGravityActOnTheChassis) {
  // In the air, no wheels touching: drag 0.5 x 1.2 x 2 x 0.5 x v^2 = 0.6 v^2 N, and
  // extra gravity of 10 more m/s^2 down.
  RaycastVehicleDescription car = Car();
  car.aerodynamics.airDensity = 1.2f;
  car.aerodynamics.frontalArea = 2.0f;
  car.aerodynamics.dragCoefficient = 0.5f;
  car.aerodynamics.extraGravity = {0, 0, -10};
  chassis = AddBox({1.0f, 2.0f, 0.3f}, {0, 0, 500}, {}, MOTION_DYNAMIC, 1000.0f);
  SetLinearVelocity(chassis, {0, 100, 0});
  vehicle = CreateRaycastVehicle(chassis, car);
  ASSERT_NE(vehicle, 0u);
  StepDeltaTime(world, kStep);
  // One step: dv = -0.6 x 100^2 / 1000 x dt along y, -(9.8 + 10) x dt along z.
  EXPECT_NEAR(GetLinearVelocity(chassis).y, 100.0f - 6.0f * kStep, 1e-3f);
  EXPECT_NEAR(GetLinearVelocity(chassis).z, -(kGravity + 10.0f) * kStep, 1e-4f);
}

TEST_F(RaycastVehicleTest, RefusesBadDescriptionsAndInputsWithAMessage) {
  const ObjectId body = AddBox({1.0f, 2.0f, 0.3f}, {0, 0, 5}, {}, MOTION_DYNAMIC, 1000.0f);
  const ObjectId fixed = AddBox({1, 1, 1}, {10, 0, 5}, {}, MOTION_FIXED, 0.0f);
  struct Case {
    const char* what;
    void (*spoil)(RaycastVehicleDescription&);
    const char* message;
  };
  const Case cases[] = {
      {"seven wheels", [](RaycastVehicleDescription& d) { d.wheelCount = 7; }, "7 wheels"},
      {"negative wheels", [](RaycastVehicleDescription& d) { d.wheelCount = -1; }, "-1 wheels"},
      {"five gears", [](RaycastVehicleDescription& d) { d.transmission.gearCount = 5; }, "5 gears"},
      {"NaN torque", [](RaycastVehicleDescription& d) { d.engine.torque = std::nanf(""); }, "not a number"},
      {"NaN hardpoint", [](RaycastVehicleDescription& d) { d.wheels[3].hardpoint.y = std::nanf(""); }, "wheel 3"},
      {"zero radius", [](RaycastVehicleDescription& d) { d.wheels[1].radius = 0.0f; }, "wheel 1: radius 0"},
      {"rpm order", [](RaycastVehicleDescription& d) { d.engine.optRPM = 500.0f; }, "engine speeds"},
      {"dead zone", [](RaycastVehicleDescription& d) { d.driverInput.deadZone = 1.0f; }, "dead zone"},
      {"turn", [](RaycastVehicleDescription& d) { d.turn = 1; }, "turn 1"},
      {"forward suspension", [](RaycastVehicleDescription& d) { d.wheels[0].suspensionDirection = {0, 1, 0}; },
       "forward axis"},
  };
  for (const Case& c : cases) {
    RaycastVehicleDescription d = Car();
    c.spoil(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CreateRaycastVehicle(body, d), 0u) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("raycast vehicle refused"), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateRaycastVehicle(fixed, Car()), 0u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no moving body"), std::string::npos);

  const ActionId made = CreateRaycastVehicle(body, Car());
  ASSERT_NE(made, 0u);
  ASSERT_TRUE(SetRaycastVehicleInput(made, {0.25f, -0.5f, false}));
  for (const VehicleDriverInput& bad : {VehicleDriverInput{std::nanf(""), 0.0f, false},
                                        VehicleDriverInput{0.0f, INFINITY, false}}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SetRaycastVehicleInput(made, bad));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not a number"), std::string::npos);
  }
  // The refused inputs left the last good ones.
  StepDeltaTime(world, kStep);
  EXPECT_GT(GetRaycastVehicleDrivetrain(made).steeringAngle, 0.0f);
  DestroyRaycastVehicle(made);
}

TEST_F(RaycastVehicleTest, RemovingTheChassisEndsTheVehicleInItsWorld) {
  AddBox({200, 200, 1}, {0, 0, -1}, {}, MOTION_FIXED, 0.0f);
  ASSERT_NE(AddCar({0, 0, kRestHeight}), 0u);
  EXPECT_TRUE(IsRaycastVehicleInWorld(vehicle));
  RemoveEntity(chassis);
  EXPECT_FALSE(IsRaycastVehicleInWorld(vehicle));
  VehicleWheelState wheel;
  EXPECT_FALSE(GetRaycastVehicleWheel(vehicle, 0, wheel));
  StepDeltaTime(world, kStep);  // nothing runs on the removed body
  DestroyRaycastVehicle(vehicle);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(IsRaycastVehicleInWorld(vehicle));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("refused"), std::string::npos);
}

}  // namespace raycast_vehicle_test
