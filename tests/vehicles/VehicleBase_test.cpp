// The vehicle's own sums and states: how a hit is weighed by its side and counted
// against the behaviour (a cap on one hit, death at or past the maximum), one hit a
// frame, the engine sound's states over the rpm, the tracked vehicle's throttle, rpm,
// barrel recoil and turret joints' pose, and the messages that park, reveal, hold and
// kill a vehicle.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/MathFun.h"
#include "core/VOP.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/ScriptMessages.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/CVehicle.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/SWheeledVehicleBehaviour.h"
#include "vehicles/TreadedVehicleMotion.h"
#include "vehicles/VehicleDamage.h"
#include "vehicles/VehicleEngineSound.h"

namespace vehicle_base_test {
namespace {

// Checks the vehicle arithmetic first as plain functions fed from tables, then as state held by a
// live CVehicle. The table tests need no scene: each row gives inputs and the expected result, and
// a label or index in the failure output tells which row broke. The engine sound is the exception
// among them, since one object runs through its rows in order and each result depends on the rows
// before. The VehicleStates fixture puts a vehicle in the global scene and drives it through
// HandleEventOrMessage, so hits and script messages take the same entry point.
TEST(VehicleDamage, AHitIsWeighedByTheSideItComesFrom) {
  // The expected values show the order: a threshold for the facing, then the front, side and rear
  // multipliers. A threshold of 0 turns the weighing off, as the last case shows.
  const SVehicleDamageSides sides{0.5f, 2.0f, 1.0f, 3.0f};
  const CVector3 position(10.0f, 0.0f, 0.0f);
  const CVector3 forward(0.0f, 1.0f, 0.0f);
  struct Case {
    SVehicleDamageSides sides;
    CVector3 from;
    float expected;
  };
  // The way to the hit is compared with forward, here +y. From (10, 20, 0) it is (0, 20, 0), dead
  // ahead, so 100 * 2 = 200; from (30, 0, 0) it is square to forward, so the side's 1 leaves 100.
  // The hit 0.005 away also lies ahead, yet stays at 100 because so short a way gives no usable
  // direction.
  const Case cases[] = {
      {sides, {10.0f, 20.0f, 0.0f}, 200.0f},      // straight ahead: front
      {sides, {30.0f, 0.0f, 0.0f}, 100.0f},       // the side
      {sides, {10.0f, -20.0f, 0.0f}, 300.0f},     // behind: rear
      {sides, {10.0f, 0.005f, 0.0f}, 100.0f},     // too close to have a side
      {SVehicleDamageSides{0.0f, 2.0f, 1.0f, 3.0f}, {10.0f, 20.0f, 0.0f}, 100.0f},  // no directional damage
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(VehicleDamage::FilterDamage(c.sides, position, forward, 100.0f, c.from), c.expected)
        << c.from.x << "," << c.from.y;
  }
}

TEST(VehicleDamage, AHitCountsAgainstTheBehavioursRules) {
  // The numbers are the minimum, the maximum, the smoke level and the cap on one hit, where a cap
  // of 0 means none. The flag marks the tracked kind, which dies on reaching the maximum and still
  // adds damage once destroyed.
  const SVehicleDamageRules tracked{20.0f, 1000.0f, 500.0f, 200.0f, true};
  const SVehicleDamageRules uncapped{20.0f, 1000.0f, 500.0f, 0.0f, true};
  const SVehicleDamageRules wheeled{5.0f, 300.0f, 150.0f, 0.0f, false};
  struct Case {
    const char* what;
    SVehicleDamageRules rules;
    bool destroyed;
    float before, amount, after;
    bool counted, died, smokes;
  };
  // The limits are inclusive for the minimum and for smoke: 5 against a minimum of 5 counts, and
  // 500 against a smoke level of 500 smokes. Death differs by kind: 800 + 200 = 1000 kills the
  // tracked vehicle, while 250 + 50 = 300 leaves the wheeled one alive until 305. The total can
  // grow without the hit being counted, as for the destroyed tracked vehicle going from 1000 to
  // 1050.
  const Case cases[] = {
      {"a hit of 500 with a cap of 200 adds 200", tracked, false, 0.0f, 500.0f, 200.0f, true, false, false},
      {"without a cap it adds 500", uncapped, false, 0.0f, 500.0f, 500.0f, true, false, true},
      {"below the minimum nothing", tracked, false, 0.0f, 19.0f, 0.0f, false, false, false},
      {"exactly the maximum kills a tracked one", tracked, false, 800.0f, 200.0f, 1000.0f, true, true, true},
      {"a destroyed tracked one still adds", tracked, true, 1000.0f, 50.0f, 1050.0f, false, false, false},
      {"past the maximum nothing more", tracked, false, 1001.0f, 50.0f, 1001.0f, false, false, false},
      {"exactly the minimum counts", wheeled, false, 0.0f, 5.0f, 5.0f, true, false, false},
      {"reaching the maximum leaves a wheeled one alive", wheeled, false, 250.0f, 50.0f, 300.0f, true, false, true},
      {"the next hit kills it", wheeled, false, 300.0f, 5.0f, 305.0f, true, true, true},
      {"a destroyed wheeled one adds nothing", wheeled, true, 100.0f, 50.0f, 100.0f, false, false, false},
  };
  for (const Case& c : cases) {
    // CountHit changes this total in place, so the row's starting value is copied and stays as
    // given.
    float accumulated = c.before;
    const SVehicleHitResult hit = VehicleDamage::CountHit(c.rules, c.destroyed, c.amount, accumulated);
    EXPECT_FLOAT_EQ(accumulated, c.after) << c.what;
    EXPECT_EQ(hit.counted, c.counted) << c.what;
    EXPECT_EQ(hit.died, c.died) << c.what;
    EXPECT_EQ(hit.smokes, c.smokes) << c.what;
  }
}

// Start once the rpm rises above 0, the idle loop at the idle rpm, Stop at 0, and a new
// Start only after a further frame at 0.
TEST(VehicleEngineSound, TheEngineSoundFollowsTheRpm) {
  using S = VehicleEngineSound;
  struct Step {
    float rpm;
    S::Kind plays;
    S::State state;
  };
  // At 900 the start sound goes on, since the idle loop waits for the full 1000. The 800 after the
  // stop plays nothing: the state must first reach kOff through another frame at 0, and only then
  // does 10 start the engine again.
  const Step steps[] = {
      {0.0f, S::kNone, S::kOff},         {500.0f, S::kStart, S::kStarting}, {900.0f, S::kNone, S::kStarting},
      {1000.0f, S::kIdleLoop, S::kIdling}, {3000.0f, S::kNone, S::kIdling},  {0.0f, S::kStop, S::kStopping},
      {800.0f, S::kNone, S::kStopping},  {0.0f, S::kNone, S::kOff},         {10.0f, S::kStart, S::kStarting},
  };
  // Declared outside the loop because the state must carry over from row to row.
  S sound;
  int frame = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(sound.Update(step.rpm, 1000.0f), step.plays) << "frame " << frame;
    EXPECT_EQ(sound.GetState(), step.state) << "frame " << frame;
    ++frame;
  }
}

TEST(TreadedVehicleMotion, ThrottleRpmAndRecoilTakeTheirValues) {
  using namespace TreadedVehicleMotion;
  struct Case {
    const char* what;
    float value;
    float expected;
  };
  // The limit is 10 either way, and a value inside it passes unchanged.
  const Case throttles[] = {{"25", 25.0f, 10.0f}, {"-25", -25.0f, -10.0f}, {"3", 3.0f, 3.0f}};
  for (const Case& c : throttles) EXPECT_FLOAT_EQ(ClampThrottle(c.value), c.expected) << c.what;
  // The rpm grows by 1000 for each unit of size, whatever the sign, from 1000 at rest: -2 gives
  // 1000 + 2 * 1000 = 3000.
  const Case rpms[] = {{"0", 0.0f, 1000.0f}, {"0.5", 0.5f, 1500.0f}, {"-2", -2.0f, 3000.0f}};
  for (const Case& c : rpms) EXPECT_FLOAT_EQ(EngineRpm(c.value), c.expected) << c.what;
  // The timer counts down from 78. The barrel is fully back at 75, with 76 two thirds of the way
  // at -1/3, then returns slowly in proportion to the time left: 30 / 75 * 0.5 = 0.2.
  const Case recoils[] = {{"78", 78.0f, 0.0f},       {"76", 76.0f, -1.0f / 3.0f}, {"75", 75.0f, -0.5f},
                          {"30", 30.0f, -0.2f},      {"0", 0.0f, 0.0f}};
  for (const Case& c : recoils) EXPECT_NEAR(BarrelRecoilOffset(c.value), c.expected, 1e-5f) << c.what;
}

// The turret turns left (counterclockwise seen from above) as its azimuth grows and
// the gun rises with its elevation, about the joints' own places; a wreck's gun hangs
// 0.4 down whatever its elevation and its turret tips; the barrel comes back 0.5 three
// ticks into its recoil.
TEST(TreadedVehiclePose, TheTurretGunCoaxAndBarrelJointsTakeTheirAnglesAndRecoil) {
  using Joint = CTreadedVehicle::TurretJoint;
  struct Case {
    const char* what;
    Joint joint;
    CTreadedVehicle::TurretPose pose;
    CVector3 front;
    CVector3 position;
  };
  // The parts of a unit front vector raised by 0.3 radians: c stays level and s points up.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  // Angles are in radians and front starts along +y, so a quarter turn left ends at -x. The coax
  // case fails if the gun is raised about the unturned x axis, which would leave its front at (-1,
  // 0, 0) instead of (-c, 0, s).
  const Case cases[] = {
      {"turret a quarter left", CTreadedVehicle::kTurretJoint, {.turretAzimuth = kestrel::core::kHalfPi},
       {-1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 1.5f}},
      {"gun raised", CTreadedVehicle::kGunJoint, {.turretElevation = 0.3f}, {0.0f, c, s}, {0.0f, 0.5f, 1.5f}},
      {"a wreck's gun", CTreadedVehicle::kGunJoint, {.turretElevation = 0.3f, .wreck = true},
       {0.0f, std::cos(0.4f), -std::sin(0.4f)}, {0.0f, 0.5f, 1.5f}},
      {"coax turned, then raised", CTreadedVehicle::kCoaxJoint, {.coaxAzimuth = kestrel::core::kHalfPi, .coaxElevation = 0.3f},
       {-c, 0.0f, s}, {0.0f, 0.5f, 1.5f}},
      {"barrel at the shot", CTreadedVehicle::kBarrelJoint, {.recoilTimer = 78.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 1.5f}},
      {"barrel three ticks on", CTreadedVehicle::kBarrelJoint, {.recoilTimer = 75.0f}, {0.0f, 1.0f, 0.0f},
       {0.0f, 0.0f, 1.5f}},
  };
  // The joint's rest place lies off the origin so that a rotation about the wrong point shows up
  // as a moved position. Its y of 0.5 equals the full recoil, which therefore brings the barrel to
  // y = 0.
  CMatrix still(true);
  still.SetPos(CVector3(0.0f, 0.5f, 1.5f));
  for (const Case& k : cases) {
    const CMatrix posed = CTreadedVehicle::PoseTurretJoint(k.joint, still, k.pose);
    // The length of the difference covers the three components in one check.
    EXPECT_NEAR((posed.GetFront() - k.front).Length(), 0.0f, 1e-5f) << k.what;
    EXPECT_NEAR((posed.GetPos() - k.position).Length(), 0.0f, 1e-5f) << k.what;
  }
  CTreadedVehicle::TurretPose wreck;
  wreck.wreck = true;
  // Only a lean is required, not its angle: an up vector with z below 0.999 is tilted by more than
  // about 2.5 degrees.
  EXPECT_LT(CTreadedVehicle::PoseTurretJoint(CTreadedVehicle::kTurretJoint, still, wreck).GetUp().z, 0.999f)
      << "a wreck's turret stands upright";
}

class VehicleStates : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    vehicle_ = std::make_unique<CVehicle>();
    CScene::g_scene.Add(*vehicle_, nullptr);
    STreadedVehicleBehaviour tank;
    tank.minDamage = 20.0f;
    tank.maxDamage = 1000.0f;
    tank.smokeDamage = 500.0f;
    // High enough that the 600 hits below arrive untrimmed.
    tank.maxHitDamage = 600.0f;
    vehicle_->InitVehicleBehaviour(tank);
  }
  // The test owns the vehicle and the scene was only handed a reference, so the vehicle goes
  // before the scene is reset. CVehicle::Reset then clears what vehicles share statically, so
  // nothing carries over into the next test.
  void TearDown() override {
    vehicle_.reset();
    CScene::g_scene.Reset();
    CVehicle::Reset();
  }
  void Send(uint32_t message) {
    SimpleEvent event(message);
    vehicle_->HandleEventOrMessage(event);
  }
  // With no attacker there is no side or role to filter by, so only the damage rules and the
  // one-hit latch decide whether it counts.
  void Hit(float amount) {
    DamageEvent hit;
    hit.InitializeAsGenericDamage(nullptr, vehicle_.get(), amount);
    vehicle_->HandleEventOrMessage(hit);
  }

  std::unique_ptr<CVehicle> vehicle_;
};

TEST_F(VehicleStates, OneHitAFrameCountsAndTheVehicleDiesAtItsMaximum) {
  Hit(600.0f);
  Hit(600.0f);  // the same frame: ignored whatever its size
  EXPECT_FLOAT_EQ(vehicle_->GetAccumulatedDamage(), 600.0f);
  EXPECT_TRUE(vehicle_->IsDamaged());
  EXPECT_FALSE(vehicle_->IsDestroyed());
  // Clears the latch the first hit set; without this step the 400 below would be ignored like the
  // second 600. With it the total is 600 + 400 = 1000, exactly the maximum, which is enough for a
  // tracked behaviour.
  vehicle_->BeginUpdate(1.0f);
  EXPECT_FLOAT_EQ(vehicle_->GetDamageLatch(), 0.0f);
  Hit(400.0f);
  EXPECT_TRUE(vehicle_->IsDestroyed());
  EXPECT_FALSE(vehicle_->MayDrive());
  // The reveal brings it back whole.
  Send(ScriptMessage::kDeactivate);
  EXPECT_TRUE(vehicle_->IsParked());
  Send(ScriptMessage::kActivate);
  EXPECT_FALSE(vehicle_->IsParked());
  EXPECT_FALSE(vehicle_->IsDestroyed());
  EXPECT_FALSE(vehicle_->IsDamaged());
  EXPECT_FLOAT_EQ(vehicle_->GetAccumulatedDamage(), 0.0f);
}

TEST_F(VehicleStates, MessagesHoldReleaseAndKillTheVehicle) {
  Send(CVehicle::kMessageMayNotMove);
  EXPECT_FALSE(vehicle_->MayDrive());
  Send(CVehicle::kMessageMayMove);
  EXPECT_TRUE(vehicle_->MayDrive());
  Send(CVehicle::kMessageKill);
  EXPECT_TRUE(vehicle_->IsDestroyed());
  // Permission to move must not undo the kill, so MayDrive depends on the destroyed state as well
  // as on the hold.
  Send(CVehicle::kMessageMayMove);
  EXPECT_FALSE(vehicle_->MayDrive()) << "a destroyed vehicle stays still";
}

}  // namespace
}  // namespace vehicle_base_test
