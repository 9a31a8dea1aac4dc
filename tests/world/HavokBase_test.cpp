// The level's physics world and the game's ray queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/SceneNode.h"
#include "world/CSurfaceType.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace {

namespace kit = kestrel::physics;

// Ray kind 1 meets world geometry (group 1); group 1 itself does not.
constexpr uint32_t kWorldRay = 0x4001;

// gtest makes a new fixture object for each test, so one world's lifetime wraps each test body.
// The tests do not remove the slabs they place; those stay in the world until it is released.
class RayQueries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateHavokWorld()); }
  void TearDown() override { ReleaseHavokWorld(); }

  // A fixed slab at height z, owned by the node when one is given.
  kit::ObjectId Slab(float z, SceneNode* owner, uint32_t group = CLSN_ID_WORLD) {
    // The extents are halves: a slab placed at z has its top at z + 0.05 and its underside at z -
    // 0.05, which is where the expected positions and fractions below come from.
    const kit::ShapeId shape = kit::CreateBoxShape({10, 10, 0.05f}, 0.0f);
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = {0, 0, z};
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = group;
    const kit::ObjectId body = kit::CreateRigidBody(cinfo);
    kit::RemoveShapeReference(shape);
    kit::AddEntity(Physics::g_phkWorld, body);
    // The property holds the node's bare address, so the node must still exist whenever a query
    // meets the body.
    if (owner != nullptr) kit::AddProperty(body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
    return body;
  }
};

TEST_F(RayQueries, SnapPrefersTheUpwardHitOnATie) {
  // The top of the lower slab is at -0.55 + 0.05 = -0.5 and the underside of the upper one at 0.55
  // - 0.05 = 0.5, so both surfaces are equally far from the start.
  Slab(-0.55f, nullptr);
  Slab(0.55f, nullptr);
  CVector3 position(0, 0, 0);
  EXPECT_TRUE(Physics::SnapPositionToEnvironment(position, 2.0f, kWorldRay));
  EXPECT_NEAR(position.z, 0.5f, 1e-4f);
}

TEST_F(RayQueries, SnapMovesDownOntoAFloorAndLeavesAPositionWithNothingInRange) {
  // The top is at -1.05 + 0.05 = -1, one unit below the start and within the range of 2. From z =
  // 50 the same top is 51 units away.
  Slab(-1.05f, nullptr);
  CVector3 position(0, 0, 0);
  EXPECT_TRUE(Physics::SnapPositionToEnvironment(position, 2.0f, kWorldRay));
  EXPECT_NEAR(position.z, -1.0f, 1e-4f);
  CVector3 far(0, 0, 50);
  EXPECT_FALSE(Physics::SnapPositionToEnvironment(far, 2.0f, kWorldRay));
  EXPECT_EQ(far, CVector3(0, 0, 50));
}

TEST_F(RayQueries, VisionLinesIgnoreTheTwoNodesAndCastRayKeepsTheFractionOnAMiss) {
  SceneNode wall;
  Slab(0.0f, &wall);
  const CVector3 from(0, 0, 5), to(0, 0, -5);
  SceneNode other;
  // The wall is ignored as either of the two nodes, whatever the other one is.
  struct Ignored {
    const SceneNode* first;
    const SceneNode* second;
  };
  for (const Ignored& ignored : {Ignored{&wall, nullptr}, Ignored{nullptr, &wall}, Ignored{&other, &wall},
                                 Ignored{&wall, &other}}) {
    // Starting at 0.25 shows that a miss writes 1 to the fraction instead of leaving it alone,
    // unlike CastRay further down.
    float fraction = 0.25f;
    EXPECT_FALSE(
        Physics::CheckVisionLineToEnvironment(from, to, ignored.first, &fraction, ignored.second, kWorldRay));
    EXPECT_FLOAT_EQ(fraction, 1.0f);
  }
  float fraction = 0.25f;
  EXPECT_TRUE(Physics::CheckVisionLineToEnvironment(from, to, &other, &fraction, &other, kWorldRay));
  EXPECT_TRUE(Physics::CheckVisionLineToEnvironment(from, to, nullptr, &fraction, nullptr, kWorldRay));
  // The line is 10 long and meets the slab's top after 5 - 0.05 = 4.95, giving 4.95 / 10 = 0.495.
  EXPECT_NEAR(fraction, 0.495f, 1e-4f);
  float kept = 0.25f;
  EXPECT_FALSE(Physics::CastRay(CVector3(20, 20, 5), CVector3(20, 20, -5), kept, kWorldRay));
  EXPECT_FLOAT_EQ(kept, 0.25f);
  // Group 8 (hearing volumes) does not meet the world.
  EXPECT_FALSE(Physics::CastRay(from, to, kept, CLSN_ID_HEARING_VOLUME));
  EXPECT_FALSE(Physics::CastRay(from, to, kept, CLSN_ID_WORLD));
}

TEST(AimingCollector, IgnoresHitsAtOrBelowFivePercent) {
  // 0.05 is the bound itself and is dropped, leaving m_fraction at its starting 1; 0.0501 is just
  // past it and is taken.
  Physics::myHitCollector collector;
  kit::RayHit hit;
  hit.hitFraction = 0.05f;
  collector.AddRayHit(hit);
  EXPECT_FLOAT_EQ(collector.m_fraction, 1.0f);
  hit.hitFraction = 0.0501f;
  collector.AddRayHit(hit);
  EXPECT_FLOAT_EQ(collector.m_fraction, 0.0501f);
}

// A body's own listener, reached from the level world's contacts through the body.
class RecordingListener : public Physics::BodyCollisionListener {
 public:
  void ContactPointAdded(const Physics::BodyContact& contact) override {
    ++contacts;
    ++contactsThisStep;
    last = contact;
    // Later contacts overwrite last, so the speed of the first impact has to be kept as a maximum.
    fastest = std::max(fastest, contact.approachSpeed);
  }
  void ContactProcess() override {
    ++processed;
    mostInOneStep = std::max(mostInOneStep, contactsThisStep);
    contactsThisStep = 0;
  }
  int contacts = 0;
  int contactsThisStep = 0;
  int mostInOneStep = 0;
  int processed = 0;
  float fastest = 0.0f;
  Physics::BodyContact last;
};

TEST_F(RayQueries, ABodysListenerHearsItsContactsWithTheStruckSurfaceAndTheStepsEnd) {
  // A floor of two triangles whose material table gives surface 1 (sound index 9).
  const kit::Vec3 vertices[] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
  const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
  const kit::ShapeId mesh = kit::CreateMeshShape(vertices, 4, indices, 2);
  kit::RigidBodyCinfo floorInfo;
  floorInfo.shape = mesh;
  floorInfo.motionType = kit::MOTION_FIXED;
  floorInfo.collisionFilterInfo = CLSN_ID_WORLD;
  const kit::ObjectId floor = kit::CreateRigidBody(floorInfo);
  kit::RemoveShapeReference(mesh);
  kit::AddEntity(Physics::g_phkWorld, floor);
  // Each triangle has eight bytes. The property holds the table's address, so the array has to
  // last until the floor is removed at the end of the test.
  uint8_t table[16] = {};
  table[7] = 1;   // triangle 0: surface 1 (big-endian at byte 6)
  table[15] = 1;  // triangle 1: surface 1
  kit::AddProperty(floor, Physics::kPropertyMaterialTable, reinterpret_cast<uintptr_t>(table));
  CDBMaterial materials[2] = {};
  materials[1].soundIndex = 9;
  CSurfaceType::InitClass(materials, 2);

  const kit::ShapeId box = kit::CreateBoxShape({0.25f, 0.25f, 0.25f}, 0.0f);
  kit::RigidBodyCinfo boxInfo;
  boxInfo.shape = box;
  boxInfo.position = {0, 0, 3.25f};  // 3 units above the floor
  boxInfo.mass = 1.0f;
  boxInfo.collisionFilterInfo = CLSN_ID_ENVIRONMENT_ONLY;
  const kit::ObjectId falling = kit::CreateRigidBody(boxInfo);
  kit::RemoveShapeReference(box);
  kit::AddEntity(Physics::g_phkWorld, falling);
  RecordingListener listener;
  Physics::AddCollisionListener(falling, &listener);

  // 180 steps are about 3 seconds. Falling 3 units at 9.8 takes about 0.78 seconds, some 47 steps,
  // so the run also covers the time after the impact.
  for (int i = 0; i < 180; ++i) kit::StepDeltaTime(Physics::g_phkWorld, 1.0f / 59.94f);
  ASSERT_GT(listener.contacts, 0);
  EXPECT_EQ(listener.last.body, falling);
  EXPECT_EQ(listener.last.other, floor);
  EXPECT_EQ(Physics::GetSurfaceSoundIndex(listener.last.other, listener.last.otherShapeKey), 9);
  EXPECT_NEAR(listener.last.position.z, 0.0f, 0.05f);
  EXPECT_NEAR(listener.fastest, std::sqrt(2.0f * 9.8f * 3.0f), 0.6f);  // the speed of the fall
  EXPECT_EQ(listener.mostInOneStep, 1);  // one pair, one report a step
  EXPECT_EQ(listener.processed, listener.contacts);
  EXPECT_EQ(Physics::GetSurfaceSoundIndex(falling, 0), 0);  // no material table

  // Once removed, the listener hears nothing more.
  Physics::RemoveCollisionListener(falling);
  const int heard = listener.contacts;
  // After three seconds the box may have come to rest and gone to sleep, and a sleeping body could
  // be silent anyway; waking it makes the silence prove the removal.
  kit::Activate(falling);
  for (int i = 0; i < 30; ++i) kit::StepDeltaTime(Physics::g_phkWorld, 1.0f / 59.94f);
  EXPECT_EQ(listener.contacts, heard);

  // The materials and the table are locals, so the surface types are reset and the bodies removed
  // before they go out of scope.
  CSurfaceType::InitClass(nullptr, 0);
  kit::RemoveEntity(falling);
  kit::RemoveEntity(floor);
}

}  // namespace
