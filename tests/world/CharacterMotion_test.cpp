// The test world: a floor that ends at a ledge 2 above a lower floor, walls, a
// 30-degree ramp, a 60-degree slope, an 86-degree wall, a pushable box, a fixed box and
// a stack of boxes, walked by character proxies in each motion state. Runs are
// compared frame by frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "objects/CProjectileBullet.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "world/CHearingVolume.h"
#include "world/CharacterMotion.h"
#include "world/CharacterProxyListeners.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace {

namespace kit = kestrel::physics;
using Physics::Character::PlayerProxyListener;
using Physics::Character::Proxy;

constexpr float kFrame = 1.0f / 59.94f;
constexpr uint32_t kWorldGroup = 1;
constexpr uint32_t kBoxGroup = 2;
constexpr uint32_t kCharacterGroup = 4;  // meets groups 1 and 2
constexpr float kPi = 3.14159265f;

// A fixed or dynamic box; angle turns it about the y axis.
kit::ObjectId Box(const kit::Vec3& half, const kit::Vec3& position, float angle, kit::MotionType type, uint32_t group,
                  float mass = 0.0f) {
  const kit::ShapeId shape = kit::CreateBoxShape(half, 0.0f);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = position;
  cinfo.rotation = {0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)};
  cinfo.motionType = type;
  cinfo.collisionFilterInfo = group;
  cinfo.friction = 0.6f;
  kit::SetShapeVolumeMassProperties(shape, mass, cinfo);
  const kit::ObjectId body = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  kit::AddEntity(Physics::g_phkWorld, body);
  return body;
}

struct TestWorld {
  TestWorld() {
    CreateHavokWorld();
    // Floor from x = -30 to x = 10; beyond x = 10 (the ledge) a lower floor 2 below.
    Box({20, 30, 0.5f}, {-10, 0, -0.5f}, 0.0f, kit::MOTION_FIXED, kWorldGroup);
    Box({20, 30, 0.5f}, {30, 0, -2.5f}, 0.0f, kit::MOTION_FIXED, kWorldGroup);
    // Walls along y = +-30.
    Box({20, 0.5f, 3}, {-10, 30.5f, 3}, 0.0f, kit::MOTION_FIXED, kWorldGroup);
    Box({20, 0.5f, 3}, {-10, -30.5f, 3}, 0.0f, kit::MOTION_FIXED, kWorldGroup);
    // A 30-degree ramp rising toward -x, its foot at x = -5, in the lane y = 10.
    Box({4, 2, 0.1f}, {-5 - 4 * std::cos(kPi / 6), 10, 4 * std::sin(kPi / 6) - 0.1f}, kPi / 6, kit::MOTION_FIXED,
        kWorldGroup);
    // A 60-degree slope rising toward -x, its foot at x = -5, in the lane y = -10.
    Box({4, 2, 0.1f}, {-5 - 4 * std::cos(kPi / 3), -10, 4 * std::sin(kPi / 3) - 0.1f}, kPi / 3, kit::MOTION_FIXED,
        kWorldGroup);
    // An 86-degree wall across the lane y = -5, its face toward +x leaning back by 4
    // degrees, its foot at x = -7.7.
    Box({0.5f, 2, 5}, {-8.5f, -5, 4.5f}, -4 * kPi / 180, kit::MOTION_FIXED, kWorldGroup);
    // A fixed box in the lane y = 20 and a pushable box in the lane y = -20.
    fixedBox = Box({0.5f, 0.5f, 0.5f}, {-4, 20, 0.5f}, 0.0f, kit::MOTION_FIXED, kBoxGroup);
    pushable = Box({0.5f, 0.5f, 0.5f}, {-4, -20, 0.5f}, 0.0f, kit::MOTION_DYNAMIC, kBoxGroup, 5.0f);
    kit::AddProperty(pushable, Physics::kPropertyPushable, 0);
    // A stack of three boxes.
    for (int i = 0; i < 3; ++i) {
      stack.push_back(Box({0.5f, 0.5f, 0.5f}, {-20, 0, 0.5f + 1.0f * static_cast<float>(i)}, 0.0f, kit::MOTION_DYNAMIC,
                          kBoxGroup, 10.0f));
    }
  }
  ~TestWorld() { ReleaseHavokWorld(); }

  void Step() { kit::StepDeltaTime(Physics::g_phkWorld, kFrame); }

  kit::ObjectId fixedBox = 0, pushable = 0;
  std::vector<kit::ObjectId> stack;
};

kit::Vec3 BodyPosition(kit::ObjectId body) {
  kit::Vec3 p;
  kit::Quat q;
  kit::GetTransform(body, p, q);
  return p;
}

// A character walking in the solver state at a velocity (units per second).
struct Walker {
  Walker(const CVector3& start) : proxy(Physics::Character::ProxyCinfo{&owner, kCharacterGroup}) {
    proxy.SetState(Proxy::sm_stateSimplexSolver, Proxy::kEnvironmentOnly);
    proxy.SetCollisionId(kCharacterGroup);
    proxy.GetKitProxy().SetPosition(Physics::ToKit(start));
    player = std::make_unique<PlayerProxyListener>(&proxy.GetKitProxy());
    proxy.GetKitProxy().AddListener(player.get());
  }
  ~Walker() { proxy.GetKitProxy().RemoveListener(player.get()); }
  CVector3 Position() {
    CVector3 p;
    proxy.GetPosition(p);
    return p;
  }
  void Walk(const CVector3& velocity, int frames, TestWorld& world) {
    for (int i = 0; i < frames; ++i) {
      proxy.Update(kFrame, Position() + velocity * kFrame);
      world.Step();
    }
  }
  // As the player moves its own proxy: the walking velocity, gravity while nothing is
  // underfoot, then the kit's integration.
  void PlayerWalk(const CVector3& velocity, int frames, TestWorld& world) {
    kit::CharacterProxy& kitProxy = proxy.GetKitProxy();
    for (int i = 0; i < frames; ++i) {
      float fall = kitProxy.GetLinearVelocity().z;
      fall = kitProxy.CheckSupport({0, 0, -1}).supported ? 0.0f : fall - 9.8f * kFrame;
      kitProxy.SetLinearVelocity({velocity.x, velocity.y, fall});
      kitProxy.Integrate(kFrame);
      world.Step();
    }
  }
  SceneNode owner;
  Proxy proxy;
  std::unique_ptr<PlayerProxyListener> player;
};

TEST(TestWorld, ACharacterWalksOnTheFloorAndFallsOffTheEdge) {
  TestWorld world;
  Walker walker(CVector3(0, 0, 0.05f));
  walker.Walk(CVector3(4, 0, 0), 60, world);
  CVector3 p = walker.Position();
  EXPECT_NEAR(p.x, 4.0f, 0.3f);
  EXPECT_NEAR(p.z, 0.0f, 0.1f);
  walker.Walk(CVector3(4, 0, 0), 150, world);
  p = walker.Position();
  EXPECT_GT(p.x, 10.0f);
  EXPECT_LT(p.z, -1.0f);  // fell off the edge
}

// Off the ledge the character falls at its walking speed: the 2-unit drop takes
// sqrt(2 x 2 / 9.8) = 0.64 s, in which it crosses 2.6 units at 4 units per second.
TEST(TestWorld, ACharacterWalkingOffTheLedgeLandsAtItsWalkingSpeedsReach) {
  TestWorld world;
  Walker walker(CVector3(8, 0, 0.05f));
  float leftAt = 0.0f, landedAt = 0.0f;
  for (int frame = 0; frame < 180 && landedAt == 0.0f; ++frame) {
    walker.Walk(CVector3(4, 0, 0), 1, world);
    const CVector3 p = walker.Position();
    if (leftAt == 0.0f && p.z < -0.02f) leftAt = p.x;
    if (p.z < -1.98f) landedAt = p.x;
  }
  ASSERT_GT(leftAt, 0.0f);
  ASSERT_GT(landedAt, 0.0f);
  EXPECT_NEAR(landedAt - leftAt, 4.0f * std::sqrt(2.0f * 2.0f / 9.8f), 0.3f);
  walker.Walk(CVector3(4, 0, 0), 30, world);
  EXPECT_NEAR(walker.Position().z, -1.99f, 0.01f);  // walking on, at the keep distance
}

// Walking into a wall 4 degrees off vertical for 2 s neither climbs it nor lifts off
// the floor.
TEST(TestWorld, ACharacterWalkingIntoAnAlmostVerticalWallStaysOnTheFloor) {
  TestWorld world;
  for (float speed : {2.0f, 4.0f, 8.0f}) {
    SCOPED_TRACE(speed);
    Walker walker(CVector3(-6, -5, 0.05f));
    walker.Walk(CVector3(-speed, 0, 0), 120, world);
    EXPECT_LT(walker.Position().z, 0.05f);
    EXPECT_GT(walker.Position().x, -7.8f);
  }
}

// A character settles 1 cm (the keep distance) above what it stands on.
TEST(TestWorld, ACharacterDroppedOnTheFloorSettlesAtTheKeepDistance) {
  TestWorld world;
  Walker walker(CVector3(0, 0, 0.5f));
  walker.Walk(CVector3(0, 0, 0), 60, world);
  EXPECT_NEAR(walker.Position().z, 0.01f, 0.001f);
  walker.Walk(CVector3(1, 0, 0), 30, world);
  EXPECT_NEAR(walker.Position().z, 0.01f, 0.001f);
}

TEST(TestWorld, ACharacterClimbsTheRampButIsHeldBackByTheSteepSlope) {
  TestWorld world;
  Walker ramp(CVector3(-3, 10, 0.05f));
  ramp.Walk(CVector3(-4, 0, 0), 120, world);
  EXPECT_GT(ramp.Position().z, 1.5f);
  // The player walks into the 60-degree slope: it climbs for the quarter second the
  // timer allows, then the slope is a wall.
  Walker steep(CVector3(-3, -10, 0.05f));
  steep.PlayerWalk(CVector3(-4, 0, 0), 120, world);
  EXPECT_LT(steep.Position().z, 1.0f);
  EXPECT_GT(steep.Position().x, -6.0f);
  Walker walkable(CVector3(-3, 10, 0.05f));
  walkable.PlayerWalk(CVector3(-4, 0, 0), 120, world);
  EXPECT_GT(walkable.Position().z, 1.5f);
}

TEST(TestWorld, SteepSlopeTimerStartsFromTheSpeed) {
  PlayerProxyListener listener(nullptr);
  kit::CharacterSolverInput input;
  input.deltaTime = 0.0f;
  input.numConstraints = 1;
  input.constraints[0].plane.normal = {-std::sin(kPi / 3), 0.0f, std::cos(kPi / 3)};  // 60 degrees
  // Standing still: the timer starts at 1 s (the clamp).
  kit::CharacterProxyCinfo cinfo;
  kit::CharacterProxy proxy(cinfo);
  listener.ProcessConstraints(proxy, input);
  EXPECT_FLOAT_EQ(listener.GetSteepSlopeTimer(), 1.0f);
  PlayerProxyListener moving(&proxy);
  proxy.SetLinearVelocity({4.0f, 0.0f, 0.0f});
  moving.ProcessConstraints(proxy, input);
  EXPECT_FLOAT_EQ(moving.GetSteepSlopeTimer(), 0.25f);
}

TEST(TestWorld, ACharacterPushesThePushableBoxButNotTheFixedOne) {
  TestWorld world;
  const kit::Vec3 pushableStart = BodyPosition(world.pushable);
  Walker pusher(CVector3(-1, -20, 0.05f));
  pusher.Walk(CVector3(-3, 0, 0), 120, world);
  EXPECT_LT(BodyPosition(world.pushable).x, pushableStart.x - 0.5f);
  Walker blocked(CVector3(-1, 20, 0.05f));
  blocked.Walk(CVector3(-3, 0, 0), 120, world);
  EXPECT_EQ(BodyPosition(world.fixedBox).x, -4.0f);
  EXPECT_GT(blocked.Position().x, -3.6f);
}

TEST(TestWorld, KeyFramedAndSnappedCharactersFollowTheirTargets) {
  TestWorld world;
  SceneNode owner;
  Proxy proxy(Physics::Character::ProxyCinfo{&owner, kCharacterGroup});
  proxy.Update(kFrame, CVector3(1, 2, 3));
  CVector3 p;
  proxy.GetPosition(p);
  EXPECT_EQ(p, CVector3(1, 2, 3));
  proxy.SetState(Proxy::sm_stateSnapToTerrain, Proxy::kEnvironmentOnly);
  proxy.Update(kFrame, CVector3(0, 0, -0.5f));  // the floor is within 0.9 above
  proxy.GetPosition(p);
  EXPECT_NEAR(p.z, 0.0f, 1e-4f);
  EXPECT_EQ(proxy.GetSurfaceSoundIndex(), 0);
  proxy.Update(kFrame, CVector3(15, 40, 5));  // beyond the floors: no ground
  proxy.GetPosition(p);
  EXPECT_EQ(p, CVector3(15, 40, 5));
  EXPECT_EQ(proxy.GetSurfaceSoundIndex(), -1);
}

TEST(TestWorld, RaysMeetWhatTheirGroupsAllow) {
  TestWorld world;
  float fraction = 1.0f;
  const CVector3 above(-4, 20, 5), below(-4, 20, -5);
  EXPECT_TRUE(Physics::CastRay(above, below, fraction, kCharacterGroup));  // the fixed box
  EXPECT_NEAR(fraction, 0.4f, 1e-3f);
  EXPECT_TRUE(Physics::CastRay(above, below, fraction, 0x4001));  // world rays pass boxes
  EXPECT_NEAR(fraction, 0.5f, 1e-3f);
  EXPECT_FALSE(Physics::CastRay(above, below, fraction, 8));  // hearing volumes meet neither
}

// One headless run of the whole scenario: every character's and box's position after
// each frame.
std::vector<float> RunScenario() {
  std::vector<float> trace;
  TestWorld world;
  Walker a(CVector3(0, 0, 0.05f)), b(CVector3(-3, 10, 0.05f)), c(CVector3(-1, -20, 0.05f));
  for (int frame = 0; frame < 150; ++frame) {
    a.Walk(CVector3(4, 0, 0), 1, world);
      b.proxy.Update(kFrame, b.Position() + CVector3(-4, 0, 0) * kFrame);
    c.proxy.Update(kFrame, c.Position() + CVector3(-3, 0, 0) * kFrame);
    for (Walker* w : {&a, &b, &c}) {
      const CVector3 p = w->Position();
      trace.insert(trace.end(), {p.x, p.y, p.z});
    }
    for (kit::ObjectId box : world.stack) {
      const kit::Vec3 p = BodyPosition(box);
      trace.insert(trace.end(), {p.x, p.y, p.z});
    }
  }
  return trace;
}

TEST(TestWorld, HeadlessRunsAreIdenticalFrameByFrame) {
  const std::vector<float> first = RunScenario();
  const std::vector<float> second = RunScenario();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(HearingVolume, FollowsItsOwnerAndPassesProjectilesOn) {
  TestWorld world;
  static int s_heard = 0;
  s_heard = 0;
  SceneNode owner;
  owner.SetPosition(CVector3(2, 3, 4));
  CHearingVolume volume;
  volume.Init(&owner, 8, 3.0f, 0.0f, [](SceneNode&, CBullet&) { ++s_heard; });
  volume.BeginUpdate(1.0f);
  EXPECT_EQ(volume.GetPosition(), CVector3(2, 3, 4));
  EXPECT_EQ(Physics::GetOwner(volume.GetPhantom()), &volume);
  CProjectileBullet* bullet = new CProjectileBullet;
  ASSERT_NE(bullet, nullptr);
  CCollision record;
  bullet->m_inCollision = true;
  volume.HandleBulletCollision(*bullet, record);
  EXPECT_EQ(s_heard, 1);
  EXPECT_FALSE(bullet->m_inCollision);
  delete bullet;
  const CMatrix frame =
      CHearingVolume::BuildDeflectionFrame(CVector3(1, 0, 0), CVector3(1, 0, 0), CVector3(0, 0, 0));
  EXPECT_NEAR(frame.GetUp().x, -1.0f, 1e-6f);
  EXPECT_NEAR(frame.GetRight().y, 1.0f, 1e-6f);  // from the (0, 0, 1) reference
}

}  // namespace
