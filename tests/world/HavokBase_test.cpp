// The level's physics world and the game's ray queries.

#include <gtest/gtest.h>

#include "render/SceneNode.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;

// Ray kind 1 meets world geometry (group 1); group 1 itself does not.
constexpr uint32_t kWorldRay = 0x4001;

class RayQueries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateHavokWorld(HavokWorldSettings{})); }
  void TearDown() override { ReleaseHavokWorld(); }

  // A fixed slab at height z, owned by the node when one is given.
  kit::ObjectId Slab(float z, SceneNode* owner, uint32_t group = CLSN_ID_WORLD) {
    const kit::ShapeId shape = kit::CreateBoxShape({10, 10, 0.05f}, 0.0f);
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = {0, 0, z};
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = group;
    const kit::ObjectId body = kit::CreateRigidBody(cinfo);
    kit::RemoveShapeReference(shape);
    kit::AddEntity(Physics::g_phkWorld, body);
    if (owner != nullptr) kit::AddProperty(body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
    return body;
  }
};

TEST_F(RayQueries, SnapPrefersTheUpwardHitOnATie) {
  Slab(-0.55f, nullptr);
  Slab(0.55f, nullptr);
  CVector3 position(0, 0, 0);
  EXPECT_TRUE(Physics::SnapPositionToEnvironment(position, 2.0f, kWorldRay));
  EXPECT_NEAR(position.z, 0.5f, 1e-4f);
}

TEST_F(RayQueries, SnapMovesDownOntoAFloorAndLeavesAPositionWithNothingInRange) {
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
  float fraction = 0.25f;
  EXPECT_FALSE(Physics::CheckVisionLineToEnvironment(from, to, &wall, &fraction, nullptr, kWorldRay));
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  EXPECT_TRUE(Physics::CheckVisionLineToEnvironment(from, to, nullptr, &fraction, nullptr, kWorldRay));
  EXPECT_NEAR(fraction, 0.495f, 1e-4f);
  float kept = 0.25f;
  EXPECT_FALSE(Physics::CastRay(CVector3(20, 20, 5), CVector3(20, 20, -5), kept, kWorldRay));
  EXPECT_FLOAT_EQ(kept, 0.25f);
  // Group 8 (hearing volumes) does not meet the world.
  EXPECT_FALSE(Physics::CastRay(from, to, kept, CLSN_ID_HEARING_VOLUME));
  EXPECT_FALSE(Physics::CastRay(from, to, kept, CLSN_ID_WORLD));
}

TEST(AimingCollector, IgnoresHitsAtOrBelowFivePercent) {
  Physics::myHitCollector collector;
  kit::RayHit hit;
  hit.hitFraction = 0.05f;
  collector.AddRayHit(hit);
  EXPECT_FLOAT_EQ(collector.m_fraction, 1.0f);
  hit.hitFraction = 0.0501f;
  collector.AddRayHit(hit);
  EXPECT_FLOAT_EQ(collector.m_fraction, 0.0501f);
}

}  // namespace
