// The walking characters' probes keep their phantoms between tests: a capsule taken out
// of the world stands in it again for the next that asks for it (a new capsule of the
// same owner and filter reshapes it; another owner gets a phantom of his own), one
// standing in the world is never handed out twice, and a sphere sweep leaves nothing in
// the world behind it.

#include <gtest/gtest.h>

#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"
#include "world/MotionProbes.h"

namespace {

namespace kit = kestrel::physics;

class MotionProbes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateHavokWorld()); }
  void TearDown() override { ReleaseHavokWorld(); }

  static bool InWorld(Physics::ObjectId phantom) { return kit::GetObjectWorld(phantom) == Physics::g_phkWorld; }
  static Physics::ObjectId Capsule(const CVector3& at, float height, SceneNode* owner) {
    return Physics::AddCapsuleProbePhantom(at, CVector3(0, 0, 0.3f), CVector3(0, 0, height), 0.5f, 2, owner);
  }
};

TEST_F(MotionProbes, ACapsuleTakenOutStandsInTheWorldAgainForTheNextOfItsOwner) {
  SceneNode player;
  SceneNode other;
  const Physics::ObjectId first = Capsule(CVector3(1, 2, 0), 1.0f, &player);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(InWorld(first));
  // While it stands, another capsule is a phantom of its own, destroyed when removed.
  const Physics::ObjectId second = Capsule(CVector3(5, 2, 0), 1.0f, &player);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  Physics::RemoveProbePhantom(second);
  Physics::RemoveProbePhantom(first);
  EXPECT_FALSE(InWorld(first));
  struct Case {
    const char* what;
    float height;
    SceneNode* owner;
    bool same;  // the kept phantom again
  };
  const Case cases[] = {
      {"the same capsule", 1.0f, &player, true},
      {"a longer capsule of the same owner", 2.0f, &player, true},
      {"another owner", 2.0f, &other, false},
  };
  Physics::ObjectId kept = first;
  for (const Case& c : cases) {
    const Physics::ObjectId next = Capsule(CVector3(3, 4, 0), c.height, c.owner);
    ASSERT_NE(next, 0u) << c.what;
    EXPECT_EQ(next == kept, c.same) << c.what;
    EXPECT_TRUE(InWorld(next)) << c.what;
    CVector3 low(0, 0, 0), high(0, 0, 0);
    Physics::GetObjectAabb(next, low, high);
    EXPECT_NEAR(high.z, c.height + 0.5f, 1e-3f) << c.what;
    EXPECT_NEAR(0.5f * (low.x + high.x), 3.0f, 1e-3f) << c.what;
    Physics::RemoveProbePhantom(next);
    EXPECT_FALSE(InWorld(next)) << c.what;
    kept = next;
  }
}

TEST_F(MotionProbes, EachSweepMovesASphereOfItsOwnRadiusTheKeptOneOrANewOne) {
  // A wall of world geometry across the way, its south face at y 4.5.
  const kit::ShapeId shape = kit::CreateBoxShape({5, 0.5f, 2}, 0.0f);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = {0, 5, 1};
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.collisionFilterInfo = CLSN_ID_WORLD;
  const kit::ObjectId wall = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  kit::AddEntity(Physics::g_phkWorld, wall);
  struct Case {
    float radius;
    float stop;  // y where the sphere's centre stops
  };
  for (const Case& c : {Case{0.3f, 4.2f}, Case{0.3f, 4.2f}, Case{0.5f, 4.0f}, Case{0.3f, 4.2f}}) {
    Physics::ProbeHit hit;
    EXPECT_TRUE(Physics::ProbeSphere(CVector3(0, 0, 1), CVector3(0, 10, 1), c.radius, CLSN_ID_ENVIRONMENT_ONLY, hit))
        << c.radius;
    EXPECT_NEAR(hit.point.y, c.stop, 0.02f) << c.radius;
  }
  // Away from the wall nothing is met: no sphere of an earlier sweep is left standing.
  Physics::ProbeHit clear;
  EXPECT_FALSE(Physics::ProbeSphere(CVector3(0, -10, 1), CVector3(0, 1, 1), 0.3f, CLSN_ID_ENVIRONMENT_ONLY, clear));
}

}  // namespace
