// The tread contact controller, its averaged chassis velocity, extra gravity and
// reorientation, against figures worked out here.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/Physics.h"
#include "platform/physics/VehicleActions.h"

namespace vehicle_actions_test {

using namespace kestrel::physics;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.8f;

class VehicleActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldCinfo cinfo;
    cinfo.enableDeactivation = false;
    world = CreateWorld(cinfo);
  }
  void TearDown() override { DestroyWorld(world); }

  ObjectId AddBody(ShapeId shape, const Vec3& position, const Quat& rotation, MotionType type, float mass,
                   float friction) {
    RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = position;
    cinfo.rotation = rotation;
    cinfo.motionType = type;
    cinfo.friction = friction;
    cinfo.restitution = 0.0f;
    SetShapeVolumeMassProperties(shape, mass, cinfo);
    const ObjectId body = CreateRigidBody(cinfo);
    RemoveShapeReference(shape);
    AddEntity(world, body);
    return body;
  }
  // Frictionless ground whose top is at z = 0.
  ObjectId AddGround(MotionType type = MOTION_FIXED, float mass = 0.0f, float top = 0.0f) {
    return AddBody(CreateBoxShape({100, 100, 0.5f}, 0.0f), {0, 0, top - 0.5f}, {}, type, mass, 0.0f);
  }
  // A 2000 kg tank whose list shape is two treads (0.3 x 2 x 0.5 half extents, at
  // x = -1 and 1, each inside a transform) and nothing else, so it rests on a tread
  // whichever way up it lies; frictionless, so only the controller moves it.
  ObjectId AddTank(const Vec3& position, const Quat& rotation = {}) {
    leftTread = CreateBoxShape({0.3f, 2.0f, 0.5f}, 0.0f);
    rightTread = CreateBoxShape({0.3f, 2.0f, 0.5f}, 0.0f);
    AddShapeReference(leftTread);
    AddShapeReference(rightTread);
    const ShapeId children[2] = {CreateTransformShape(leftTread, {}, {-1, 0, 0}),
                                 CreateTransformShape(rightTread, {}, {1, 0, 0})};
    const ShapeId list = CreateListShape(children, nullptr, 2);
    RemoveShapeReference(children[0]);
    RemoveShapeReference(children[1]);
    return chassis = AddBody(list, position, rotation, MOTION_DYNAMIC, 2000.0f, 0.0f);
  }
  void ReleaseTreads() {
    RemoveShapeReference(leftTread);
    RemoveShapeReference(rightTread);
  }
  void Step(int steps) {
    for (int i = 0; i < steps; ++i) StepDeltaTime(world, kStep);
  }

  WorldId world = 0;
  ObjectId chassis = 0;
  ShapeId leftTread = 0, rightTread = 0;
};

TEST_F(VehicleActionsTest, TreadsPullTheChassisUprightOnlyWithTaggedContactsAndRunningTreads) {
  // Each tread's one chosen point pulls with 5 m/s^2 while it slides faster than
  // 0.02: both together 10 m/s^2 toward the treads' 3 m/s. After 12 steps that is
  // 10 x 12 / 60 = 2.0 m/s, less one step (contacts exist from the second step on):
  // 1.83, within a step's worth either way. After 2 s the chassis runs at the treads'
  // speed, within the one step's change (0.17) the threshold allows around it.
  const Quat upsideDown{0.0f, 1.0f, 0.0f, 0.0f};
  // Where nothing pushes, the chassis stays at rest to the last bit of its solver.
  struct Case {
    const char* what;
    Quat rotation;
    bool tagged;
    float treadSpeed;
    float speedAfter12, speedAfter120, margin;
  };
  for (const Case& c : {Case{"upright", {}, true, 3.0f, 1.83f, 3.0f, 0.17f},
                        Case{"on its roof", upsideDown, true, 3.0f, 0.0f, 0.0f, 1e-3f},
                        Case{"no tread shapes", {}, false, 3.0f, 0.0f, 0.0f, 1e-3f},
                        Case{"treads stopped", {}, true, 0.0f, 0.0f, 0.0f, 1e-3f},
                        Case{"sliding at 0.015", {}, true, 0.015f, 0.0f, 0.0f, 1e-3f}}) {
    DestroyWorld(world);
    SetUp();
    AddGround();
    AddTank({0, 0, 0.5f}, c.rotation);
    const ActionId controller =
        c.tagged ? CreateTreadController(chassis, leftTread, rightTread) : CreateTreadController(chassis, 0, 0);
    ReleaseTreads();
    ASSERT_NE(controller, 0u) << c.what;
    Step(30);  // settle
    SetTreadVelocities(controller, {0, c.treadSpeed, 0}, {0, c.treadSpeed, 0});
    Step(12);
    const float sign = c.rotation.y != 0.0f ? -1.0f : 1.0f;  // the roof's forward is -y
    EXPECT_NEAR(GetLinearVelocity(chassis).y * sign, c.speedAfter12, c.margin) << c.what;
    Step(108);
    EXPECT_NEAR(GetLinearVelocity(chassis).y * sign, c.speedAfter120, c.margin) << c.what;
    EXPECT_NEAR(GetLinearVelocity(chassis).x, 0.0f, 0.01f) << c.what;
    DestroyAction(controller);
  }
}

TEST_F(VehicleActionsTest, TreadsPushAMovableGroundTheOtherWayByItsOwnMass) {
  // A 500 kg slab on frictionless ice: the treads push it back with the same 5 m/s^2
  // per tread as they pull the tank forward (each by its own mass).
  AddGround();
  const ObjectId slab = AddBody(CreateBoxShape({10, 10, 0.1f}, 0.0f), {0, 0, 0.1f}, {}, MOTION_DYNAMIC, 500.0f, 0.0f);
  AddTank({0, 0, 0.7f});
  const ActionId controller = CreateTreadController(chassis, leftTread, rightTread);
  ReleaseTreads();
  Step(30);
  SetTreadVelocities(controller, {0, 3, 0}, {0, 3, 0});
  Step(6);
  // The slide is tank minus slab: both change by 10 x dt a step for 5 steps.
  EXPECT_NEAR(GetLinearVelocity(chassis).y, 10.0f * 5 * kStep, 0.17f);
  EXPECT_NEAR(GetLinearVelocity(slab).y, -10.0f * 5 * kStep, 0.17f);
  DestroyAction(controller);
}

TEST_F(VehicleActionsTest, TheEnergyRecordAveragesTheLastFourSteps) {
  // Falling freely, the velocity at the start of step n is -9.8 n dt; after ten steps
  // the ring holds n = 6 to 9: an average of -9.8 x 7.5 / 60 = -1.225.
  AddTank({0, 0, 100});
  const ActionId controller = CreateTreadController(chassis, leftTread, rightTread);
  ReleaseTreads();
  Vec3 linear{1, 1, 1}, angular{1, 1, 1};
  GetTreadControllerAverageVelocity(controller, linear, angular);
  EXPECT_EQ(linear.z, 0.0f);  // before the first step
  Step(10);
  GetTreadControllerAverageVelocity(controller, linear, angular);
  EXPECT_NEAR(linear.z, -kGravity * 7.5f * kStep, 1e-4f);
  EXPECT_NEAR(angular.x, 0.0f, 1e-6f);
  DestroyAction(controller);
}

TEST_F(VehicleActionsTest, ExtraGravityAddsItsForceEveryStep) {
  // 10 m/s^2 more on a 2000 kg body: after 60 steps it falls at 19.8 m/s.
  const ObjectId body = AddBody(CreateBoxShape({1, 1, 1}, 0.0f), {0, 0, 100}, {}, MOTION_DYNAMIC, 2000.0f, 0.5f);
  const ActionId action = CreateExtraGravityAction(body, {0, 0, -10.0f * 2000.0f});
  ASSERT_NE(action, 0u);
  Step(60);
  EXPECT_NEAR(GetLinearVelocity(body).z, -(kGravity + 10.0f), 1e-3f);
  DestroyAction(action);
  Step(60);
  EXPECT_NEAR(GetLinearVelocity(body).z, -(2 * kGravity + 10.0f), 1e-3f);
}

TEST_F(VehicleActionsTest, ReorientationRightsTheBodyAboutItsOwnAxisOnly) {
  // Without gravity: a body tipped 30 degrees about x comes back upright under an
  // action about x, and one tipped about y is left tipped.
  DestroyWorld(world);
  WorldCinfo cinfo;
  cinfo.gravity = {0, 0, 0};
  cinfo.enableDeactivation = false;
  world = CreateWorld(cinfo);
  const float half = 15.0f * 3.14159265f / 180.0f;
  struct Case {
    Quat tilt;
    float upZAfter;
  };
  for (const Case& c : {Case{{std::sin(half), 0, 0, std::cos(half)}, 1.0f},
                        Case{{0, std::sin(half), 0, std::cos(half)}, std::cos(2 * half)}}) {
    const ObjectId body = AddBody(CreateBoxShape({1, 2, 0.5f}, 0.0f), {0, 0, 0}, c.tilt, MOTION_DYNAMIC, 100.0f, 0.5f);
    const ActionId action = CreateReorientAction(body, {1, 0, 0}, {0, 0, 1}, 40.0f, 12.0f);
    ASSERT_NE(action, 0u);
    Step(300);
    Vec3 p;
    Quat q;
    GetTransform(body, p, q);
    const float upZ = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    EXPECT_NEAR(upZ, c.upZAfter, 1e-3f);
    DestroyAction(action);
    RemoveEntity(body);
  }
}

TEST_F(VehicleActionsTest, AForceAtAPointPushesAndTurnsTheBodyForOneStep) {
  // 100 N along y at 1 m to the right of a 12 kg, 1 x 1 x 1 cube's centre (inertia
  // 12 x (1 + 1) / 12 = 2 about each axis), without gravity: one step gives
  // v = 100 / 12 dt along y and a spin of 100 / 2 dt about z.
  DestroyWorld(world);
  WorldCinfo cinfo;
  cinfo.gravity = {0, 0, 0};
  world = CreateWorld(cinfo);
  const ObjectId cube = AddBody(CreateBoxShape({0.5f, 0.5f, 0.5f}, 0.0f), {3, 0, 0}, {}, MOTION_DYNAMIC, 12.0f, 0.5f);
  ApplyForceAtPoint(cube, {0, 100, 0}, {4, 0, 0});
  Step(1);
  EXPECT_NEAR(GetLinearVelocity(cube).y, 100.0f / 12.0f * kStep, 1e-5f);
  // The body's angular damping (0.05) takes its share of the spin within the step.
  EXPECT_NEAR(GetAngularVelocity(cube).z, 50.0f * kStep, 1e-3f);
  Step(1);
  EXPECT_NEAR(GetLinearVelocity(cube).y, 100.0f / 12.0f * kStep, 1e-5f);  // for one step only
}

// Refuses filter info 30 against anything but itself, and rays of filter info 1
// against it.
class NoThirtyFilter : public CollisionFilter {
 public:
  bool IsCollisionEnabled(uint32_t a, uint32_t b) const override { return (a == 30) == (b == 30); }
  bool IsRayCollisionEnabled(const WorldRayCastInput& ray, uint32_t b) const override {
    return !(ray.filterInfo == 1 && b == 30);
  }
};

TEST_F(VehicleActionsTest, AListChildsNewFilterInfoDecidesTheRaysThatMeetIt) {
  const NoThirtyFilter filter;
  SetCollisionFilter(world, &filter);
  AddTank({0, 0, 10});
  ReleaseTreads();
  const ShapeId list = GetObjectShape(chassis);
  SetListChildFilterInfo(list, 0, 30);
  SetListChildFilterInfo(list, 5, 30);  // no such child: nothing
  EXPECT_EQ(GetListChildFilterInfo(list, 0), 30u);
  EXPECT_EQ(GetListChildFilterInfo(list, 1), 0u);
  for (const float x : {-1.0f, 1.0f}) {
    WorldRayCastInput ray;
    ray.from = {x, 0, 20};
    ray.to = {x, 0, 5};
    ray.filterInfo = 1;
    ClosestRayHitCollector hit;
    CastRay(world, ray, hit);
    EXPECT_EQ(hit.HasHit(), x > 0.0f) << x;  // the left tread, now 30, is passed through
  }
  SetCollisionFilter(world, nullptr);
}

TEST_F(VehicleActionsTest, AListChildCollidesByItsOwnFilterInfo) {
  // The tank dropped onto the ground: with both treads colliding it comes to rest on
  // them (its centre 0.5 up); with its left tread's filter info refused it tips onto
  // its left (its right tread alone cannot hold it level).
  const NoThirtyFilter filter;
  struct Case {
    uint32_t leftInfo;
    bool level;
  };
  for (const Case& c : {Case{0, true}, Case{30, false}}) {
    DestroyWorld(world);
    SetUp();
    SetCollisionFilter(world, &filter);
    AddGround();
    AddTank({0, 0, 0.6f});
    ReleaseTreads();
    SetListChildFilterInfo(GetObjectShape(chassis), 0, c.leftInfo);
    Step(120);
    Vec3 p;
    Quat q;
    GetTransform(chassis, p, q);
    const float upZ = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    EXPECT_EQ(upZ > 0.999f, c.level) << c.leftInfo << ": up z " << upZ;
    if (c.level) {
      EXPECT_NEAR(p.z, 0.5f, 0.02f);
    }
    SetCollisionFilter(world, nullptr);
  }
}

TEST_F(VehicleActionsTest, RefusesBodiesThatCannotCarryThemAndValuesThatAreNoNumbers) {
  const ObjectId ground = AddGround();
  const ObjectId box = AddBody(CreateBoxShape({1, 1, 1}, 0.0f), {0, 0, 5}, {}, MOTION_DYNAMIC, 10.0f, 0.5f);
  struct Case {
    const char* what;
    ActionId made;
    const char* message;
  };
  testing::internal::CaptureStdout();
  const ActionId onGround = CreateExtraGravityAction(ground, {0, 0, -1});
  const std::string groundSaid = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  const ActionId notAList = CreateTreadController(box, 0, 0);
  const std::string listSaid = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  const ActionId nanForce = CreateExtraGravityAction(box, {0, std::nanf(""), 0});
  const std::string nanSaid = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  const ActionId zeroAxis = CreateReorientAction(box, {0, 0, 0}, {0, 0, 1}, 1.0f, 1.0f);
  const std::string axisSaid = testing::internal::GetCapturedStdout();
  for (const Case& c : {Case{"fixed body", onGround, "no moving body"}, Case{"no list", notAList, "no list shape"},
                        Case{"NaN force", nanForce, "not a number"}, Case{"zero axis", zeroAxis, "axis is zero"}}) {
    EXPECT_EQ(c.made, 0u) << c.what;
  }
  EXPECT_NE(groundSaid.find("no moving body"), std::string::npos) << groundSaid;
  EXPECT_NE(listSaid.find("no list shape"), std::string::npos) << listSaid;
  EXPECT_NE(nanSaid.find("not a number"), std::string::npos) << nanSaid;
  EXPECT_NE(axisSaid.find("axis is zero"), std::string::npos) << axisSaid;

  // A tread velocity that is no number leaves the last good one.
  AddTank({5, 0, 0.5f});
  const ActionId controller = CreateTreadController(chassis, leftTread, rightTread);
  ReleaseTreads();
  testing::internal::CaptureStdout();
  SetTreadVelocities(controller, {0, INFINITY, 0}, {0, 1, 0});
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not a number"), std::string::npos);
  // Removing the chassis takes its actions out of the world.
  EXPECT_TRUE(IsActionInWorld(controller));
  RemoveEntity(chassis);
  EXPECT_FALSE(IsActionInWorld(controller));
  Step(1);
  DestroyAction(controller);
}

}  // namespace vehicle_actions_test
