// Character hit boxes: scaling by hit zone, the definition cache, posing and rays.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "world/CharacterCollisionData.h"
#include "anim/Skeleton.h"
#include "scene/SceneNode.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"
#include "tests/support/CollisionBlock.h"

namespace {

using namespace Physics::Character;

using Block = testsupport::CollisionBlock;

// Gives each test an empty definition cache and a skeleton whose joints are numbered in the order
// they are added: head 0, left elbow 1, left knee 2. The hit zone factors are shared state outside
// the fixture, so they are set before a test and put back to 1 after it.
class HitBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    CollisionDefinition::InitClass();
    skeleton.AddJoint("JO_head", CMatrix(true));
    skeleton.AddJoint("JO_elbow_L", CMatrix(true));
    skeleton.AddJoint("JO_knee_L", CMatrix(true));
    const float factors[4] = {1.5f, 1.0f, 2.0f, 2.0f};
    CollisionDefinition::SetHitZoneScales(1, factors);  // the difficulty without settings
  }
  void TearDown() override {
    CollisionDefinition::ShutdownClass();
    const float ones[4] = {1, 1, 1, 1};
    CollisionDefinition::SetHitZoneScales(1, ones);
  }
  ORVO::Character::Skeleton skeleton;
};

TEST_F(HitBoxes, ZonesScaleTheirBoxesAndLimbsKeepTheirLongestSize) {
  const Block block({{CVector3(0.2f, 0.25f, 0.3f), "JO_head"},
                     {CVector3(0.1f, 0.3f, 0.1f), "JO_elbow_L"},
                     {CVector3(0.2f, 0.2f, 0.2f), "JO_knee_L"},
                     {CVector3(1, 1, 1), "JO_missing"}});
  // The fourth box still goes into the block, so the count of 3 below comes from the joint lookup
  // by name and not from a shorter block.
  CollisionDefinition* definition = CollisionDefinition::FindOrCreateDefinition({&skeleton, block.Data(), 14, 0});
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->GetNumBoxes(), 3);  // the missing joint gives no box
  const CVector3 head = definition->GetShape(0).scaledHalfSizes;
  // The block gives full sizes: 0.2 is halved to 0.1, and the head factor 1.5 makes 0.15. In the
  // same way 0.25 gives 0.1875 and 0.3 gives 0.225; a head has no axis that stays unscaled.
  EXPECT_FLOAT_EQ(head.x, 0.15f);
  EXPECT_FLOAT_EQ(head.y, 0.1875f);
  EXPECT_FLOAT_EQ(head.z, 0.225f);
  // Halved sizes are 0.05, 0.15 and 0.05. The limb factor 2 doubles x and z, while y, the longest,
  // stays 0.15.
  EXPECT_EQ(definition->GetShape(1).scaledHalfSizes, CVector3(0.1f, 0.15f, 0.1f));
  EXPECT_EQ(definition->GetShape(2).scaledHalfSizes, CVector3(0.2f, 0.2f, 0.1f));  // equal sizes keep z
  // Asking again with the same skeleton and data must return the same pointer, not a second
  // definition.
  EXPECT_EQ(CollisionDefinition::FindOrCreateDefinition({&skeleton, block.Data(), 14, 0}), definition);
}

TEST_F(HitBoxes, TheTwentyFirstDataFindsNoSlotAndItsInstanceHasNoHitBoxes) {
  // The blocks have equal contents and must stay alive together: the cache tells them apart
  // although their boxes match, so each needs its own storage.
  std::vector<std::unique_ptr<Block>> blocks;
  for (int i = 0; i < CollisionDefinition::kCacheSize; ++i) {
    blocks.push_back(std::make_unique<Block>(std::vector<std::pair<CVector3, const char*>>{{CVector3(1, 1, 1), "JO_head"}}));
    ASSERT_NE(CollisionDefinition::FindOrCreateDefinition({&skeleton, blocks.back()->Data(), 14, 0}), nullptr);
  }
  const Block extra({{CVector3(1, 1, 1), "JO_head"}});
  EXPECT_EQ(CollisionDefinition::FindOrCreateDefinition({&skeleton, extra.Data(), 14, 0}), nullptr);
  SceneNode owner;
  // The instance must accept a refused definition and answer rays with no hit, even for one that
  // runs straight through the origin.
  CollisionInstance instance({&owner, 0, &skeleton, extra.Data(), 14, 0});
  EXPECT_FALSE(instance.HasDefinition());
  CollisionRayCastOutput output;
  EXPECT_FALSE(instance.CastRay(CVector3(-5, 0, 0), CVector3(5, 0, 0), output));
}

TEST_F(HitBoxes, PosedBoxesAnswerRaysWithTheirJointAndThePhantomAloneIsNoHit) {
  ASSERT_TRUE(CreateHavokWorld());
  const Block block({{CVector3(0.2f, 0.2f, 0.2f), "JO_head"}});
  SceneNode owner;
  CollisionInstance instance({&owner, Physics::g_phkWorld, &skeleton, block.Data(), 14, 0});
  CMatrix joint(true);
  // The Y-up to Z-up turn changes the axes only: the joint sits half a unit up.
  joint.SetPos(CVector3(0.0f, 0.0f, 0.5f));
  skeleton.SetJointMatrix(0, joint);
  CMatrix world(true);
  world.SetPos(CVector3(10, 0, 0));
  instance.Pose(0, skeleton, world);
  instance.SetPosition(CVector3(10, 0, 0));
  CollisionRayCastOutput output;
  // The box centre is the joint offset added to the world position, (10, 0, 0.5). Its near face is
  // at x = 9.8, so the ray meets it at fraction 0.48.
  ASSERT_TRUE(instance.CastRay(CVector3(5, 0, 0.5f), CVector3(15, 0, 0.5f), output));
  EXPECT_EQ(output.jointIndex, 0);
  // Half size 0.1 x 1.5 for the head, plus the convex radius 0.05.
  EXPECT_NEAR(output.hitFraction, (5.0f - 0.2f) / 10.0f, 1e-3f);
  // Through the radius-1 phantom but past the box.
  EXPECT_FALSE(instance.CastRay(CVector3(5, 0, -0.5f), CVector3(15, 0, -0.5f), output));
  float fraction = 1.0f;
  // The world ray takes the path the instance has just refused and does hit, because it stops at
  // the phantom. A world hit therefore needs the instance's own ray test before it counts as a hit
  // on the body.
  EXPECT_TRUE(Physics::CastRay(CVector3(5, 0, -0.5f), CVector3(15, 0, -0.5f), fraction, 4));
  ReleaseHavokWorld();
}

}  // namespace
