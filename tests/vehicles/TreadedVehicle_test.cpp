// The tank: its track speed and turn follow the crew's throttle and steering at the
// behaviour's rates, its treads slow on the side it turns to, the turret and gun turn
// at their rates within their limits (a wreck's stay put), the gun's tilt loop ends
// with its one-shot at a limit, and in the physics world its treads push the chassis
// along its own forward axis; its treads' textures scroll and its track marks trail
// the treads.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/GameTicks.h"
#include "core/VOP.h"
#include "render/CStripManager.h"
#include "scene/CScene.h"
#include "scene/SceneSteps.h"
#include "tests/vehicles/TrackMarkStrips.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/VehicleDataHandler.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

namespace treaded_vehicle_test {
namespace {

using Physics::StaticObject::CollisionInstance;
namespace Motion = TreadedVehicleMotion;

TEST(TreadedVehicleMotion, TheTrackSpeedFollowsTheThrottleAtTheAccelerationOrDeceleration) {
  // maxTrackSpeed 0.6 forward, 0.4 otherwise; acceleration 2, deceleration 4.
  struct Case {
    const char* what;
    float throttle;
    bool destroyed;
    float speed, step, expected;
  };
  const Case cases[] = {
      {"positive throttle: 0.6 a unit", 10.0f, false, 6.0f, 1.0f, 6.0f},
      {"negative throttle: 0.4 a unit", -10.0f, false, -4.0f, 1.0f, -4.0f},
      {"toward the target at the acceleration", 10.0f, false, 0.0f, 0.5f, 1.0f},
      {"reaching a near target", 1.0f, false, 0.5f, 0.5f, 0.6f},
      {"against the speed: the deceleration", -10.0f, false, 3.0f, 0.5f, 1.0f},
      {"a wreck's tracks stop", 10.0f, true, 3.0f, 0.5f, 2.0f},
      {"a wreck's stopped tracks stay", 10.0f, true, 0.0f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    const float target = Motion::TrackSpeedTarget(c.throttle, c.destroyed, 0.6f, 0.4f);
    EXPECT_FLOAT_EQ(Motion::StepTrackSpeed(c.speed, target, 2.0f, 4.0f, c.step), c.expected) << c.what;
  }
}

TEST(TreadedVehicleMotion, TurningSlowsOneTreadWhoseTextureNeverRunsBackward) {
  // turnFactor 1.5.
  struct Case {
    const char* what;
    float speed, turn;
    float left, right, leftTexture, rightTexture;
  };
  const Case cases[] = {
      {"straight: both at -speed", 2.0f, 0.0f, -2.0f, -2.0f, -2.0f, -2.0f},
      {"turn 0.2: the right tread slows", 2.0f, 0.2f, -2.0f, -1.4f, -2.0f, -1.4f},
      {"turn -0.2: the left tread slows", 2.0f, -0.2f, -1.4f, -2.0f, -1.4f, -2.0f},
      {"turn 1: the right tread reverses, its texture stops", 2.0f, 1.0f, -2.0f, 1.0f, -2.0f, 0.0f},
      {"backing, turn 1", -2.0f, 1.0f, 2.0f, -1.0f, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const Motion::TreadSpeeds treads = Motion::TreadsFor(c.speed, c.turn, 1.5f);
    EXPECT_FLOAT_EQ(treads.left, c.left) << c.what;
    EXPECT_FLOAT_EQ(treads.right, c.right) << c.what;
    EXPECT_FLOAT_EQ(Motion::TextureSpeed(c.speed, treads.left), c.leftTexture) << c.what;
    EXPECT_FLOAT_EQ(Motion::TextureSpeed(c.speed, treads.right), c.rightTexture) << c.what;
  }
}

TEST(TreadedVehicleMotion, ATreadTextureScrollsAgainstItsSpeedAndStaysWithinOne) {
  struct Case {
    const char* what;
    float offset, factor, speed, step, expected;
  };
  const Case cases[] = {
      {"forward", 0.5f, 1.0f, 0.25f, 1.0f, 0.25f},
      {"past 0 wraps to 1", 0.1f, 1.0f, 0.3f, 1.0f, 0.8f},
      {"backward past 1 wraps to 0", 0.9f, 1.0f, -0.3f, 1.0f, 0.2f},
      {"the factor scales the travel", 0.5f, 0.5f, 0.5f, 1.0f, 0.25f},
      {"many turns in one step", 0.0f, 1.0f, 10.25f, 1.0f, 0.75f},
      {"still", 0.4f, 1.0f, 0.0f, 1.0f, 0.4f},
      {"no number starts again", 0.4f, 1.0f, NAN, 1.0f, 0.0f},
      {"infinite travel starts again", 0.4f, INFINITY, 1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Motion::ScrollTread(c.offset, c.factor, c.speed, c.step), c.expected, 1e-5f) << c.what;
  }
}

TEST(TreadedVehicleMotion, TrackMarksTrailTheTreadsAndStartAnewWhenTheTravelTurns) {
  struct Case {
    float travel, lastTravel;
    bool restart;
    Motion::TrackPair pair;
  };
  const Case cases[] = {
      {2.0f, 1.0f, false, Motion::kRearPair},  {-2.0f, -1.0f, false, Motion::kFrontPair},
      {2.0f, -1.0f, true, Motion::kRearPair},  {-2.0f, 1.0f, true, Motion::kFrontPair},
      {2.0f, 0.0f, true, Motion::kRearPair},   {0.0f, 1.0f, true, Motion::kRearPair},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Motion::TrackMarksRestart(c.travel, c.lastTravel), c.restart) << c.travel << " after " << c.lastTravel;
    EXPECT_EQ(Motion::TrailingPair(c.travel), c.pair) << c.travel;
  }
}

TEST(TreadedVehicleMotion, AWrecksExplosionShowsAgainAfterAPositiveIntervalAndOnceOtherwise) {
  struct Case {
    float sinceShown, interval;
    bool again;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.4f, 0.5f, false}, {0.5f, 0.5f, false}, {0.6f, 0.5f, true},  {0.02f, 0.0f, false},
      {100.0f, 0.0f, false}, {100.0f, -1.0f, false}, {100.0f, nan, false}, {100.0f, inf, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Motion::ExplosionShowsAgain(c.sinceShown, c.interval), c.again)
        << c.sinceShown << " s, interval " << c.interval;
  }
}

STreadedVehicleBehaviour Panzer() {
  STreadedVehicleBehaviour b;
  b.maxTrackSpeed = 0.6f;
  b.maxTrackSpeedNegativeThrottle = 0.4f;
  b.trackAcceleration = 2.0f;
  b.trackDeceleration = 4.0f;
  b.turnRateChange = 1.5f;
  b.turnFactor = 1.5f;
  b.turretTraverseSpeed = 0.6f;
  b.turretMinElevation = -0.15f;
  b.turretMaxElevation = 0.35f;
  b.gunTiltSpeed = 0.3f;
  b.coaxAzimuthLimit = 0.3f;
  b.coaxMinElevation = -0.2f;
  b.coaxMaxElevation = 0.3f;
  b.extraGravity[2] = -10.0f;
  b.maxDamage = 1000.0f;
  b.smokeDamage = 500.0f;
  b.minDamage = 20.0f;
  b.maxHitDamage = 200.0f;
  b.wreckRemoveDelay = -1.0f;
  b.aiAcceleration = -0.8f;
  b.aiReverseAcceleration = 0.6f;
  return b;
}

CMatrix At(const CVector3& position) {
  CMatrix matrix(true);
  matrix.SetPos(position);
  return matrix;
}

// A tank in the scene, its chassis a 4 x 6 x 1.8 box of 25 t high in the level's
// world (no ground: what the treads do is not mixed with friction).
class TreadedVehicleDrive : public ::testing::Test {
 protected:
  static constexpr float kMass = 25000.0f;
  void SetUp() override {
    VOP_startmemory();
    ASSERT_TRUE(CreateHavokWorld());
    tank_ = std::make_unique<CTreadedVehicle>();
    CScene::g_scene.Add(*tank_, nullptr);
    CollisionInstance::Extents box;
    box.halfAxes[0] = {2.0f, 0.0f, 0.0f};
    box.halfAxes[1] = {0.0f, 3.0f, 0.0f};
    box.halfAxes[2] = {0.0f, 0.0f, 0.9f};
    CollisionInstance::Attributes attributes;
    attributes.density = kMass / (4.0f * 6.0f * 1.8f);
    CollisionInstance& body = tank_->GetCollisionInstance();
    body.Create(box, attributes, CollisionInstance::kBox, At({0.0f, 0.0f, 500.0f}), 0, tank_.get());
    body.MakeDynamic();
    body.SetCollisionFilterInfo(CLSN_ID_COMMON_TARGET);
  }
  void TearDown() override {
    if (tank_ != nullptr) tank_->GetCollisionInstance().Destroy();
    tank_.reset();
    CScene::g_scene.Reset();
    CVehicle::Reset();
    ReleaseHavokWorld();
  }
  // Frames of a tick: the tank's update, then the physics step of a tick, as the
  // scene's update runs them at the full frame rate (a push lasts one step).
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      tank_->BeginUpdate(1.0f);
      kestrel::scene::g_steps.stepPhysics(kSecondsPerTick);
    }
  }
  CVector3 Velocity() const { return tank_->GetCollisionInstance().GetLinearVelocity(); }

  std::unique_ptr<CTreadedVehicle> tank_;
};

TEST_F(TreadedVehicleDrive, TheCrewsThrottleIsClampedAndTheTracksReachTheirSpeedAtTheirRates) {
  tank_->InitVehicleBehaviour(Panzer());
  EXPECT_FLOAT_EQ(tank_->GetIdleRpm(), 1000.0f);
  // Full forward (negative) past the clamp: -25 acts as -10, a target of -4.
  tank_->CrewInput().throttle = -25.0f;
  tank_->CrewInput().steering = 0.5f;
  const float frame = kSecondsPerTick;
  Run(1);
  EXPECT_FLOAT_EQ(tank_->GetThrottle(), -10.0f);
  EXPECT_NEAR(tank_->GetTrackSpeed(), -2.0f * frame, 1e-6f);
  EXPECT_NEAR(tank_->GetTurn(), 1.5f * frame, 1e-6f);
  // Two seconds at 2 a second reach -4; the turn reaches 0.5 within a third of one.
  Run(120);
  EXPECT_FLOAT_EQ(tank_->GetTrackSpeed(), -4.0f);
  EXPECT_FLOAT_EQ(tank_->GetTurn(), 0.5f);
  EXPECT_FLOAT_EQ(tank_->GetRpm(), 5000.0f);
  // Backing up: the tracks first brake at the deceleration.
  tank_->CrewInput().throttle = 25.0f;
  Run(1);
  EXPECT_NEAR(tank_->GetTrackSpeed(), -4.0f + 4.0f * frame, 1e-5f);
}

TEST_F(TreadedVehicleDrive, TheTreadsPushTheChassisAlongItsForwardAxisAndTurnItToTheSlowerSide) {
  tank_->InitVehicleBehaviour(Panzer());
  EXPECT_NE(tank_->GetChassis().extraGravity, 0u);
  EXPECT_NE(tank_->GetChassis().reorientX, 0u);
  EXPECT_NE(tank_->GetChassis().reorientY, 0u);
  // A box is no list of parts: no tread grips, the push alone moves the chassis.
  EXPECT_EQ(tank_->GetChassis().treads, 0u);
  tank_->CrewInput().throttle = -10.0f;
  Run(121);
  ASSERT_FLOAT_EQ(tank_->GetTrackSpeed(), -4.0f);
  // The pushes of the frames past: each tread's force is its speed times the mass,
  // so the chassis gains 2 x 4 x (the seconds at full speed) forward, and the extra
  // gravity adds 10 to the world's 9.8 downward.
  const float startY = Velocity().y;
  const float startZ = Velocity().z;
  Run(60);
  const float seconds = 60 * kSecondsPerTick;
  EXPECT_NEAR(Velocity().y - startY, 8.0f * seconds, 0.05f);
  EXPECT_NEAR(Velocity().z - startZ, -19.8f * seconds, 0.05f);
  EXPECT_NEAR(Velocity().x, 0.0f, 1e-3f);
  // Turning right slows the right tread: the chassis turns clockwise about its up, its
  // forward axis toward the world's +x.
  tank_->CrewInput().steering = 0.5f;
  Run(60);
  CMatrix matrix(true);
  tank_->GetCollisionInstance().GetTransform(matrix);
  EXPECT_GT(matrix.GetFront().x, 0.1f) << "the chassis did not turn toward its right";
}

TEST_F(TreadedVehicleDrive, TheTurretAndGunTurnAtTheirRatesWithinTheirLimitsAndAWrecksStay) {
  tank_->InitVehicleBehaviour(Panzer());
  struct Case {
    const char* what;
    float traverse, tilt, coaxAzimuth, coaxElevation;
    float azimuth, elevation, coaxAz, coaxEl;
    bool atLimit;
  };
  // One second of turning from rest at each rate (the angles go the other way from the
  // inputs: the crew writes the negated rate).
  const Case cases[] = {
      {"traverse 0.5 at 0.6", -0.5f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, false},
      {"tilt 0.5 at 0.3", 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.0f, false},
      {"tilt up past 0.35", 0.0f, -2.0f, 0.0f, 0.0f, 0.0f, 0.35f, 0.0f, 0.0f, true},
      {"tilt down past -0.15", 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, -0.15f, 0.0f, 0.0f, true},
      {"the coaxial mount within 0.3", 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.3f, -0.2f, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    tank_->InitVehicleBehaviour(Panzer());
    tank_->CrewInput().turretAzimuthRate = c.traverse;
    tank_->CrewInput().turretElevationRate = c.tilt;
    tank_->CrewInput().machineGunAzimuthRate = c.coaxAzimuth;
    tank_->CrewInput().machineGunElevationRate = c.coaxElevation;
    Run(1);  // the crew's rates are read
    tank_->TurnTurret(1.0f - kSecondsPerTick);
    EXPECT_NEAR(tank_->GetTurretAzimuth(), c.azimuth, 1e-5f) << c.what;
    EXPECT_NEAR(tank_->GetTurretElevation(), c.elevation, 1e-5f) << c.what;
    EXPECT_NEAR(tank_->GetCoaxAzimuth(), c.coaxAz, 1e-5f) << c.what;
    EXPECT_NEAR(tank_->GetCoaxElevation(), c.coaxEl, 1e-5f) << c.what;
    EXPECT_EQ(tank_->IsTurretElevationLimitReached(), c.atLimit) << c.what;
  }
  // A wreck's turret holds whatever its crew's rates.
  tank_->CrewInput().turretAzimuthRate = -1.0f;
  tank_->IDied(false);
  const float azimuth = tank_->GetTurretAzimuth();
  Run(10);
  EXPECT_FLOAT_EQ(tank_->GetTurretAzimuth(), azimuth);
  EXPECT_FLOAT_EQ(tank_->GetTrackSpeed(), 0.0f);
}

TEST_F(TreadedVehicleDrive, HoldingTheGunAtALimitEndsTheTiltLoopWithItsOneShotAndDeathEndsItWithout) {
  tank_->InitVehicleBehaviour(Panzer());
  // Tilting up fast: the loop plays until the gun stops at its upper limit.
  tank_->CrewInput().turretElevationRate = -2.0f;
  tank_->CrewInput().turretAzimuthRate = -1.0f;
  Run(1);
  EXPECT_TRUE(tank_->IsTiltSoundPlaying());
  EXPECT_TRUE(tank_->IsTraverseSoundPlaying());
  Run(120);
  EXPECT_TRUE(tank_->IsTurretElevationLimitReached());
  EXPECT_FALSE(tank_->IsTiltSoundPlaying());
  EXPECT_EQ(tank_->GetTiltEndings(), 1);
  // The turret still traverses; its loop ends silently when the tank dies.
  EXPECT_TRUE(tank_->IsTraverseSoundPlaying());
  tank_->IDied(false);
  EXPECT_FALSE(tank_->IsTraverseSoundPlaying());
  EXPECT_EQ(tank_->GetTraverseEndings(), 0);
  EXPECT_TRUE(tank_->IsDestroyed());
}

TEST(TreadedVehicleCrew, TheCrewReadsTheBehavioursSteeringAndAcceleration) {
  VOP_startmemory();
  CTreadedVehicle tank;
  tank.InitVehicleBehaviour(Panzer());
  STreadedVehicleBehaviour b = Panzer();
  b.aiSteerScale = 2.0f;
  tank.InitVehicleBehaviour(b);
  EXPECT_FLOAT_EQ(tank.GetSteerValue(0.25f), -0.5f);
  EXPECT_FLOAT_EQ(tank.GetAcceleration(-0.4f, false), -0.8f + 0.2f);
  EXPECT_FLOAT_EQ(tank.GetAcceleration(0.4f, true), 0.6f + 0.2f);
  EXPECT_TRUE(tank.HasTurret());
  ASSERT_NE(tank.GetMainGunPivot(), nullptr);
  CVehicle::Reset();
}

// The tank with track marks of a strip 0.5 wide, its record's box 4 x 6 x 1.8 about
// the origin: without track-mark joints the marks lie at the box's bottom corners.
class TreadedVehicleMarks : public TreadedVehicleDrive {
 protected:
  void SetUp() override {
    TreadedVehicleDrive::SetUp();
    ResourceManager::SVehicleData data = vehicles_test::StartTrackMarkStrips(0.5f);
    data.collisionBoxSize[0] = 4.0f;
    data.collisionBoxSize[1] = 6.0f;
    data.collisionBoxSize[2] = 1.8f;
    tank_->InitVehicle(data);
    tank_->InitVehicleBehaviour(Panzer());
  }
  void TearDown() override {
    vehicles_test::EndTrackMarkVehicle(tank_);
    TreadedVehicleDrive::TearDown();
    CStripManager::Shutdown();
  }
  // Frames moving the chassis at a set velocity (no tread pushes it).
  void Move(const CVector3& velocity, int frames) {
    for (int i = 0; i < frames; ++i) {
      tank_->GetCollisionInstance().SetLinearVelocity(velocity);
      Run(1);
    }
  }
  const Strip& Newest(int track) {
    const CStripSet* set = tank_->GetTrackStrips(track);
    return CStripManager::GetSingleton()->GetStrip(set->GetStripIndex(set->GetCount() - 1));
  }
  // Where the corner was at the frame's start: the marks are laid before the step.
  CVector3 World(const CVector3& local) {
    CMatrix placed(true);
    tank_->GetCollisionInstance().GetTransform(placed);
    return placed.TransformPoint(local) - Velocity() * kSecondsPerTick;
  }
};

TEST_F(TreadedVehicleMarks, TheMarksFollowTheTrailingCornersAMetreASegmentAndCutWhenReversingOrStill) {
  struct Corner {
    int track;
    Motion::TrackPair pair;
    int corner;
    CVector3 expected;
  };
  const Corner corners[] = {
      {0, Motion::kRearPair, 0, {-2.25f, -3.0f, -0.9f}}, {0, Motion::kRearPair, 1, {-1.75f, -3.0f, -0.9f}},
      {1, Motion::kFrontPair, 0, {1.75f, 3.0f, -0.9f}},  {1, Motion::kFrontPair, 1, {2.25f, 3.0f, -0.9f}},
  };
  for (const Corner& c : corners) {
    const CVector3& at = tank_->GetTrackMarkCorner(c.track, c.pair, c.corner);
    EXPECT_NEAR(at.DistanceSquared(c.expected), 0.0f, 1e-8f) << c.track << " " << c.pair << " " << c.corner;
  }
  ASSERT_NE(tank_->GetTrackStrips(0), nullptr);
  ASSERT_NE(tank_->GetTrackStrips(1), nullptr);
  // Forward 6 m at 3 m/s: the first segment at once, then one for each metre passed.
  Move({0.0f, 3.0f, 0.0f}, 120);
  const int forward = tank_->GetTrackStrips(0)->GetCount();
  EXPECT_GE(forward, 6);
  EXPECT_LE(forward, 7);
  // The newest cross-section sits at the rear corners where they are now.
  EXPECT_NEAR(Newest(0).first.DistanceSquared(World({-2.25f, -3.0f, -0.9f})), 0.0f, 1e-4f);
  EXPECT_NEAR(Newest(1).second.DistanceSquared(World({2.25f, -3.0f, -0.9f})), 0.0f, 1e-4f);
  // Backing up cuts both ribbons and starts new ones at the front corners.
  Move({0.0f, -3.0f, 0.0f}, 1);
  const CStripSet* left = tank_->GetTrackStrips(0);
  ASSERT_EQ(left->GetCount(), forward + 2);
  EXPECT_TRUE(CStripManager::GetSingleton()->GetStrip(left->GetStripIndex(forward)).cut);
  EXPECT_NEAR(Newest(0).first.DistanceSquared(World({-2.25f, 3.0f, -0.9f})), 0.0f, 1e-4f);
  // Standing still cuts them; nothing more is laid.
  Move({0.0f, 0.0f, 0.0f}, 1);
  const int still = left->GetCount();
  EXPECT_TRUE(Newest(0).cut);
  Move({0.0f, 0.0f, 0.0f}, 30);
  EXPECT_EQ(left->GetCount(), still);
}

TEST_F(TreadedVehicleMarks, TheTreadTexturesScrollWithTheTreadsAndAWreckLaysNoMarks) {
  STreadedVehicleBehaviour panzer = Panzer();
  panzer.treadScrollFactor = 0.5f;
  tank_->InitVehicleBehaviour(panzer);
  tank_->CrewInput().throttle = -10.0f;
  Run(2);
  // The second frame's treads run at the first frame's track speed (-2 x frame)
  // reversed; the textures move back by half their travel.
  const float frame = kSecondsPerTick;
  const float tread = 2.0f * frame;
  EXPECT_NEAR(tank_->GetLeftTextureSpeed(), tread, 1e-6f);
  EXPECT_NEAR(tank_->GetTreadScroll(0), 1.0f - 0.5f * tread * frame, 1e-5f);
  EXPECT_NEAR(tank_->GetTreadScroll(1), tank_->GetTreadScroll(0), 1e-7f);
  // A cut ribbon goes on once the corner is a metre past the last mark.
  Move({0.0f, 3.0f, 0.0f}, 30);
  EXPECT_FALSE(Newest(0).cut);
  tank_->IDied(false);
  EXPECT_TRUE(Newest(0).cut);
  const int laid = tank_->GetTrackStrips(0)->GetCount();
  Move({0.0f, 3.0f, 0.0f}, 60);
  EXPECT_EQ(tank_->GetTrackStrips(0)->GetCount(), laid);
}

}  // namespace
}  // namespace treaded_vehicle_test
