// The wheeled vehicle: the speed limiter, the tyre tracks' steps, the raycast
// vehicle's setup from a behaviour, and a jeep on flat ground that takes its crew's
// controls with no player at the wheel, drives at its engine's figure and keeps below
// its speed limit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/GameTicks.h"
#include "core/VOP.h"
#include "render/CStripManager.h"
#include "scene/CScene.h"
#include "scene/SceneSteps.h"
#include "tests/vehicles/TrackMarkStrips.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/VehicleSetup.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

namespace wheeled_vehicle_test {
namespace {

using Physics::StaticObject::CollisionInstance;
using Track = CWheeledVehicle::TrackStep;

// maxSpeed 10, a band of 2 below it, braking at most 0.5 above it.
TEST(WheeledVehicleInput, TheSpeedLimiterFadesTheAcceleratorInItsBandAndBrakesAboveIt) {
  struct Case {
    const char* what;
    float accel, speed;
    bool reversing;
    float band, expected;
  };
  const Case cases[] = {
      {"below the band: untouched", -1.0f, 5.0f, false, 2.0f, -1.0f},
      {"in the band: faded", -1.0f, 9.0f, false, 2.0f, -0.5f},
      {"at the band's foot: whole", -1.0f, 8.0f, false, 2.0f, -1.0f},
      {"at maxSpeed: nothing", -1.0f, 10.0f, false, 2.0f, 0.0f},
      {"braking in the band: untouched", 0.4f, 9.0f, false, 2.0f, 0.4f},
      {"reversing in the band: faded", 1.0f, 9.5f, true, 2.0f, 0.25f},
      {"above: a brake that grows with the excess", -1.0f, 10.5f, false, 2.0f, 0.25f},
      {"far above: at most maxSpeedBrake", -1.0f, 20.0f, false, 2.0f, 0.5f},
      {"reversing above: the brake is the other pedal", 1.0f, 10.5f, true, 2.0f, -0.25f},
      {"no band, above: full brake", -1.0f, 10.5f, false, 0.0f, 0.5f},
      {"no band, at maxSpeed: untouched", -1.0f, 10.0f, false, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    const float limited = CWheeledVehicle::LimitAcceleration(c.accel, c.speed, c.reversing, 10.0f, c.band, 0.5f);
    EXPECT_FLOAT_EQ(limited, c.expected) << c.what;
  }
}

TEST(WheeledVehicleTracks, AWheelCutsItsTrackOffTheGroundOrStillAndLaysOneEveryHalfMetre) {
  const CVector3 up(0.0f, 0.0f, 1.0f);
  const CVector3 along(0.0f, 0.1f, 0.0f);
  struct Case {
    const char* what;
    bool inContact;
    float speed;
    CVector3 normal, moved;
    float rolled;
    Track expected;
  };
  const Case cases[] = {
      {"standing still", true, 0.0f, up, along, 0.6f, Track::kCut},
      {"in the air", false, 5.0f, up, along, 0.6f, Track::kCut},
      {"rolled half a metre", true, 5.0f, up, along, 0.5f, Track::kAdd},
      {"rolled less", true, 5.0f, up, along, 0.49f, Track::kMove},
      {"4 degrees off square: on", true, 5.0f, up, {0.0f, 0.1f, 0.1f * std::tan(0.0698f)}, 0.1f, Track::kMove},
      {"6 degrees off square: cut", true, 5.0f, up, {0.0f, 0.1f, 0.1f * std::tan(0.1047f)}, 0.1f, Track::kCut},
      {"ground at 84 degrees", true, 5.0f, {std::sin(1.466f), 0.0f, std::cos(1.466f)}, along, 0.1f, Track::kMove},
      {"ground at 86 degrees", true, 5.0f, {std::sin(1.501f), 0.0f, std::cos(1.501f)}, along, 0.1f, Track::kCut},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CWheeledVehicle::DecideTrackStep(c.inContact, c.speed, c.normal, c.moved, c.rolled), c.expected)
        << c.what;
  }
}

TEST(WheeledVehicleDust, AWheelOnTheGroundPuffsEveryQuarterSecondAndOffItStartsAgain) {
  const float interval = 0.25f * kTicksPerSecond;
  struct Case {
    const char* what;
    float timer, dt;
    bool inContact;
    float expectedTimer;
    bool puff;
  };
  const Case cases[] = {
      {"grows on the ground", 1.0f, 2.0f, true, 3.0f, false},
      {"off the ground: back to 0", 10.0f, 1.0f, false, 0.0f, false},
      {"reaching the interval puffs", interval - 1.0f, 1.0f, true, 0.0f, true},
      {"past it keeps the rest", interval - 1.0f, 3.0f, true, 2.0f, true},
      {"a long frame puffs once and keeps the rest", 0.0f, 2.0f * interval + 1.0f, true, 1.0f, true},
      {"a frame of no number starts again", 1.0f, NAN, true, 0.0f, false},
  };
  for (const Case& c : cases) {
    const CWheeledVehicle::DustStep step = CWheeledVehicle::StepDustTimer(c.timer, c.dt, c.inContact);
    EXPECT_NEAR(step.timer, c.expectedTimer, 1e-4f) << c.what;
    EXPECT_EQ(step.puff, c.puff) << c.what;
  }
}

// A 1000 kg jeep on four wheels of radius 0.4 at (+-0.8, +-1.5) under its centre, with
// suspensions of rest length 0.5 and strength 30: the centre rides 0.4 + 0.5 - 9.8 /
// 120 above the ground. A flat 500 N m through one gear of 2 and a final drive of 2,
// shared equally: 500 x 4 / 0.4 = 5000 N, 5 m/s^2.
constexpr float kRestHeight = 0.4f + 0.5f - 9.8f / 120.0f;
constexpr float kDriveAcceleration = 5.0f;

SWheeledVehicleBehaviour Jeep() {
  SWheeledVehicleBehaviour jeep;
  jeep.id = 0x4A454550;
  jeep.chassisMass = 1000.0f;
  jeep.maxSteeringAngle = 0.5f;
  jeep.maxSpeedFullSteeringAngle = 10.0f;
  jeep.torque = 500.0f;
  jeep.minRPM = 1000.0f;
  jeep.optRPM = 3000.0f;
  jeep.maxRPM = 6000.0f;
  jeep.torqueFactorAtMinRPM = 1.0f;
  jeep.torqueFactorAtMaxRPM = 1.0f;
  jeep.upshiftRPM = 5000.0f;
  jeep.downshiftRPM = 1000.0f;
  jeep.primaryTransmissionRatio = 2.0f;
  jeep.reverseGearRatio = 2.0f;
  jeep.gearCount = 1;
  jeep.gearsRatio[0] = 2.0f;
  jeep.maxSpeed = 100.0f;
  jeep.speedLimitBand = 1.0f;
  jeep.maxSpeedBrake = 1.0f;
  jeep.minDamage = 5.0f;
  jeep.maxDamage = 300.0f;
  jeep.smokeDamage = 150.0f;
  jeep.wreckRemoveDelay = -1.0f;
  jeep.slopeChangePointX = 0.5f;
  jeep.initialSlope = 1.0f;
  jeep.wheelCount = 4;
  for (int i = 0; i < 4; ++i) {
    SWheeledVehicleWheel& wheel = jeep.wheels[i];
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
    wheel.hardpoint[0] = i % 2 == 0 ? -0.8f : 0.8f;
    wheel.hardpoint[1] = i < 2 ? 1.5f : -1.5f;
    wheel.suspensionDirection[2] = -1.0f;
  }
  return jeep;
}

TEST(WheeledVehicleSetup, TheRaycastVehicleTakesTheRecordsValuesAndTheProgramsOwn) {
  SWheeledVehicleBehaviour jeep = Jeep();
  jeep.extraGravity[2] = -4.0f;
  jeep.autoReverse = true;
  jeep.wheels[3].minPedalInputToBlock = 0.7f;
  const Physics::Vehicle::RaycastVehicleSetup setup = VehicleSetup::buildVehicle(jeep);
  EXPECT_EQ(setup.wheelCollisionId, static_cast<uint32_t>(CLSN_ID_ENVIRONMENT_ONLY));
  EXPECT_FLOAT_EQ(setup.clutchSlipRPM, 2000.0f);
  EXPECT_FLOAT_EQ(setup.chassisMass, 1000.0f);
  EXPECT_FLOAT_EQ(setup.torque, 500.0f);
  EXPECT_FLOAT_EQ(setup.extraGravity.z, -4.0f);
  EXPECT_TRUE(setup.autoReverse);
  EXPECT_EQ(setup.wheelCount, 4);
  EXPECT_EQ(setup.gearCount, 1);
  EXPECT_FLOAT_EQ(setup.wheels[3].minPedalInputToBlock, 0.7f);
  EXPECT_FLOAT_EQ(setup.wheels[1].hardpoint.x, 0.8f);
  EXPECT_FLOAT_EQ(setup.wheels[1].suspensionDirection.z, -1.0f);
  EXPECT_TRUE(setup.wheels[0].doesSteer);
  EXPECT_FALSE(setup.wheels[2].doesSteer);
  // No gears and no wheels give an empty gearbox and no wheels.
  jeep.gearCount = 0;
  jeep.wheelCount = 0;
  const Physics::Vehicle::RaycastVehicleSetup bare = VehicleSetup::buildVehicle(jeep);
  EXPECT_EQ(bare.gearCount, 0);
  EXPECT_EQ(bare.wheelCount, 0);
  EXPECT_FLOAT_EQ(bare.wheels[0].radius, 0.0f);
}

// A wheel rolled forward a quarter turn carries its joint's top forward; the joint
// stands at the hardpoint moved along the suspension by its length (never negative).
TEST(WheeledVehiclePose, AWheelJointRollsForwardWithItsSpinAndHangsAtItsSuspensionsLength) {
  struct Case {
    const char* what;
    float spin, length;
    CVector3 up, position;
  };
  const Case cases[] = {
      {"still", 0.0f, 0.3f, {0.0f, 0.0f, 1.0f}, {0.8f, 1.5f, -0.3f}},
      {"a quarter turn forward", 1.5707964f, 0.3f, {0.0f, 1.0f, 0.0f}, {0.8f, 1.5f, -0.3f}},
      {"a quarter turn back", -1.5707964f, 0.5f, {0.0f, -1.0f, 0.0f}, {0.8f, 1.5f, -0.5f}},
      {"a negative length", 0.0f, -0.1f, {0.0f, 0.0f, 1.0f}, {0.8f, 1.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    Physics::Vehicle::WheelState wheel;
    wheel.spinAngle = c.spin;
    wheel.suspensionLength = c.length;
    const CMatrix posed =
        CWheeledVehicle::PoseWheelJoint(CMatrix(true), {0.8f, 1.5f, 0.0f}, {0.0f, 0.0f, -1.0f}, wheel);
    const CVector3 up = posed.GetUp();
    const CVector3 at = posed.GetPos();
    EXPECT_NEAR(up.x, c.up.x, 1e-5f) << c.what;
    EXPECT_NEAR(up.y, c.up.y, 1e-5f) << c.what;
    EXPECT_NEAR(up.z, c.up.z, 1e-5f) << c.what;
    EXPECT_NEAR(at.x, c.position.x, 1e-6f) << c.what;
    EXPECT_NEAR(at.y, c.position.y, 1e-6f) << c.what;
    EXPECT_NEAR(at.z, c.position.z, 1e-6f) << c.what;
  }
}

CMatrix At(const CVector3& position) {
  CMatrix matrix(true);
  matrix.SetPos(position);
  return matrix;
}

// The level's world with a wide floor (top at z = 0: a body's box has a skin of 0.1)
// and a jeep standing on it at its rest height, in the scene.
class WheeledVehicleDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    ASSERT_TRUE(CreateHavokWorld());
    CollisionInstance::Extents floorBox;
    floorBox.halfAxes[0] = {200.0f, 0.0f, 0.0f};
    floorBox.halfAxes[1] = {0.0f, 200.0f, 0.0f};
    floorBox.halfAxes[2] = {0.0f, 0.0f, 1.0f};
    floor_.Create(floorBox, {}, CollisionInstance::kBox, At({0.0f, 0.0f, -1.1f}), 0, nullptr);
    floor_.MakeKeyframed();  // held where it is
    floor_.SetCollisionFilterInfo(CLSN_ID_WORLD);
    jeep_ = std::make_unique<CWheeledVehicle>();
    CScene::g_scene.Add(*jeep_, nullptr);
    CollisionInstance::Extents box;
    box.halfAxes[0] = {1.0f, 0.0f, 0.0f};
    box.halfAxes[1] = {0.0f, 2.0f, 0.0f};
    box.halfAxes[2] = {0.0f, 0.0f, 0.3f};
    CollisionInstance& body = jeep_->GetCollisionInstance();
    body.Create(box, {}, CollisionInstance::kBox, At({0.0f, 0.0f, kRestHeight}), 0, jeep_.get());
    body.MakeDynamic();
    body.SetCollisionFilterInfo(CLSN_ID_COMMON_TARGET);
    driver_ = new Driver;
    ASSERT_TRUE(jeep_->AddController(driver_));
  }
  void TearDown() override {
    if (jeep_ != nullptr) jeep_->GetCollisionInstance().Destroy();
    jeep_.reset();
    floor_.Destroy();
    CScene::g_scene.Reset();
    CVehicle::Reset();
    ReleaseHavokWorld();
  }
  // Frames of two ticks with the driver's acceleration: the vehicle's update, then two
  // physics steps of a tick each, as the scene's update runs them. (The body is
  // physics-driven only under a smart-object state that says so, which this bare
  // vehicle has not.)
  void Run(int frames, float accel = 0.0f) {
    driver_->accel = accel;
    for (int i = 0; i < frames; ++i) {
      jeep_->BeginUpdate(2.0f);
      for (int step = 0; step < 2; ++step) kestrel::scene::g_steps.stepPhysics(kSecondsPerTick);
    }
  }
  // A controller that hands the vehicle fixed controls, as the input's does.
  struct Driver : IControlContext {
    void PreUpdate(IControlled* controlled, float) override {
      static_cast<CWheeledVehicle*>(controlled->AsVehicle())
          ->DoVehicleInput(nullptr, steer, accel, 0.0f, 0.0f, false, false, false);
    }
    void PostUpdate(IControlled*) override {}
    float steer = 0.0f;
    float accel = 0.0f;
  };
  Driver* driver_ = nullptr;
  CVector3 Position() const {
    CMatrix matrix(true);
    jeep_->GetCollisionInstance().GetTransform(matrix);
    return matrix.GetPos();
  }

  CollisionInstance floor_;
  std::unique_ptr<CWheeledVehicle> jeep_;
};

TEST_F(WheeledVehicleDrive, WithoutAPlayerItTakesTheCrewsControlsAndThePlayersThrottleGivesTheEnginesFigure) {
  jeep_->InitVehicleBehaviour(Jeep());
  ASSERT_NE(jeep_->GetRaycastVehicle(), 0u);
  EXPECT_FLOAT_EQ(jeep_->GetIdleRpm(), 1000.0f);
  Run(90);
  EXPECT_NEAR(Position().z, kRestHeight, 2e-3f);
  EXPECT_NEAR(Position().y, 0.0f, 1e-3f);
  // Nobody at the wheel: the crew's controls (none given: no steering, no throttle)
  // rule, whatever the driver's.
  EXPECT_FLOAT_EQ(jeep_->GetDriverInput().acceleration, 0.0f);
  jeep_->CrewInput().steering = 0.25f;
  jeep_->CrewInput().throttle = 0.5f;
  Run(1);
  EXPECT_FLOAT_EQ(jeep_->GetDriverInput().steering, 0.25f);
  EXPECT_FLOAT_EQ(jeep_->GetDriverInput().acceleration, 0.5f);
  jeep_->CrewInput().Stand();
  // A player at the wheel, full throttle for 30 frames (one second of 60 steps of two
  // ticks each): the speed is 5 x 60 x 2 / 59.94 x 1/60 ... = 5 x seconds run.
  jeep_->PlayerEnter(nullptr);
  ASSERT_TRUE(jeep_->IsPlayerDriving());
  const float startY = Position().y;
  Run(30, -1.0f);
  const float seconds = 30 * 2.0f * kSecondsPerTick;
  EXPECT_NEAR(jeep_->GetSpeed(), kDriveAcceleration * seconds, 0.06f);
  EXPECT_NEAR(Position().y - startY, 0.5f * kDriveAcceleration * seconds * seconds, 0.06f);
  EXPECT_GT(jeep_->GetRpm(), 0.0f);
}

TEST_F(WheeledVehicleDrive, TheSpeedLimiterKeepsTheJeepWithinItsBandAndAWreckHoldsItsHandbrake) {
  SWheeledVehicleBehaviour jeep = Jeep();
  jeep.maxSpeed = 3.0f;
  jeep.speedLimitBand = 1.0f;
  jeep.maxSpeedBrake = 0.5f;
  jeep_->InitVehicleBehaviour(jeep);
  jeep_->PlayerEnter(nullptr);
  Run(30);
  float fastest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    Run(1, -1.0f);
    fastest = std::fmax(fastest, jeep_->GetSpeed());
  }
  EXPECT_LE(fastest, 3.0f + 0.1f);
  EXPECT_GE(jeep_->GetSpeed(), 2.0f);
  // Steered, the front wheel's posed joint turns its axle as the kit turns the wheel
  // (the chassis' space: the chassis' rotation taken off the kit's world axle).
  driver_->steer = 1.0f;
  Run(10, -0.2f);
  Physics::Vehicle::WheelState front;
  ASSERT_TRUE(Physics::Vehicle::GetWheelState(jeep_->GetRaycastVehicle(), 0, front));
  CMatrix chassis(true);
  jeep_->GetCollisionInstance().GetTransform(chassis);
  const CVector3 axle(chassis.GetRight().Dot(front.axle), chassis.GetFront().Dot(front.axle),
                      chassis.GetUp().Dot(front.axle));
  EXPECT_LT(axle.y, -0.1f);  // turned right: the axle's right end swings back
  const CMatrix posed =
      CWheeledVehicle::PoseWheelJoint(CMatrix(true), jeep_->GetWheelHardpoint(0), {0.0f, 0.0f, -1.0f}, front);
  EXPECT_NEAR(posed.GetRight().x, axle.x, 1e-3f);
  EXPECT_NEAR(posed.GetRight().y, axle.y, 1e-3f);
  driver_->steer = 0.0f;
  jeep_->PlayerExit(nullptr);
  jeep_->IDied(false);
  Run(1);
  EXPECT_TRUE(jeep_->GetDriverInput().handbrake);
  EXPECT_FLOAT_EQ(jeep_->GetDriverInput().steering, 0.0f);
}

// The jeep with tyre marks, on ground raised well above the world's origin.
class WheeledVehicleMarks : public WheeledVehicleDrive {
 protected:
  static constexpr float kGround = 10.0f;
  void SetUp() override {
    WheeledVehicleDrive::SetUp();
    floor_.SetPosition({0.0f, 0.0f, kGround - 1.1f});
    jeep_->GetCollisionInstance().SetPosition({0.0f, 0.0f, kGround + kRestHeight});
    jeep_->InitVehicle(vehicles_test::StartTrackMarkStrips(0.2f));
    jeep_->InitVehicleBehaviour(Jeep());
  }
  void TearDown() override {
    vehicles_test::EndTrackMarkVehicle(jeep_);
    WheeledVehicleDrive::TearDown();
    CStripManager::Shutdown();
  }
};

// A wheel already on the ground when its track begins starts the track where it
// touches: its travel is not measured from the world's origin.
TEST_F(WheeledVehicleMarks, TheTrackStartsAtTheWheelsFirstContact) {
  for (int step = 0; step < 2; ++step) kestrel::scene::g_steps.stepPhysics(kSecondsPerTick);
  jeep_->GetCollisionInstance().SetLinearVelocity({0.0f, 3.0f, 0.0f});
  Run(1);
  for (int wheel = 0; wheel < 4; ++wheel) {
    const CStripSet* set = jeep_->GetTrackStrips(wheel);
    ASSERT_NE(set, nullptr) << wheel;
    ASSERT_EQ(set->GetCount(), 1) << "wheel " << wheel;
    const Strip& first = CStripManager::GetSingleton()->GetStrip(set->GetStripIndex(0));
    EXPECT_FALSE(first.cut) << "wheel " << wheel;
    EXPECT_NEAR(first.first.z, kGround + CWheeledVehicle::kTrackLift, 0.01f) << "wheel " << wheel;
  }
}

// A wreck with a remove delay vanishes (parked, not destroyed) only once the delay has
// passed while it lies behind the first player; with a delay of -1 it stays.
TEST_F(WheeledVehicleDrive, AWreckVanishesAfterItsDelayOnlyBehindTheFirstPlayer) {
  SceneNode watcher;
  CMatrix facingIt(true);  // 20 south of the jeep, looking north at it
  facingIt.SetPos({0.0f, -20.0f, 0.0f});
  watcher.SetTMLocalToWorld(facingIt);
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&watcher));
  struct Case {
    const char* what;
    float delay;
    bool vanishes;
  };
  for (const Case& c : {Case{"a delay of one second", 1.0f, true}, Case{"no removal", -1.0f, false}}) {
    SWheeledVehicleBehaviour jeep = Jeep();
    jeep.wreckRemoveDelay = c.delay;
    jeep_->InitVehicleBehaviour(jeep);
    jeep_->SetParked(false);
    jeep_->IDied(false);
    Run(40);  // 1.33 seconds, in the player's sight
    EXPECT_TRUE(jeep_->IsDestroyed()) << c.what;
    EXPECT_FALSE(jeep_->IsParked()) << c.what;
    CMatrix lookingAway(true);
    lookingAway.SetFront({0.0f, -1.0f, 0.0f});
    lookingAway.SetRight({-1.0f, 0.0f, 0.0f});
    lookingAway.SetPos({0.0f, -20.0f, 0.0f});
    watcher.SetTMLocalToWorld(lookingAway);
    Run(1);
    EXPECT_EQ(jeep_->IsParked(), c.vanishes) << c.what;
    EXPECT_EQ(jeep_->IsDestroyed(), !c.vanishes) << c.what;
    EXPECT_GT(jeep_->GetTimeSinceDeath(), 1.3f) << c.what;
    watcher.SetTMLocalToWorld(facingIt);
  }
  CScene::g_scene.Reset();
}

}  // namespace
}  // namespace wheeled_vehicle_test
