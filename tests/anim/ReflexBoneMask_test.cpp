// The hit-reaction mask: built once per skeleton data and shared, the eleven upper-
// body joints the data has, and built again after a level restart.

#include <gtest/gtest.h>

#include "anim/ReflexBoneMaskManager.h"
#include "tests/anim/AnimFixture.h"

namespace {

using ORVO::Anim::Pose::ReflexBoneMaskManager;

// No helmet: the mask holds the other joints the skeleton has.
constexpr const char* kUpperBody =
    "joint JO_root -1 0 0 0\n"
    "joint JO_lumbar2 0 0 0 1\n"
    "joint JO_thoracic 1 0 0 1.3\n"
    "joint JO_neck 2 0 0 1.5\n"
    "joint JO_head 3 0 0 1.6\n"
    "joint JO_shoulder_L 2 -0.2 0 1.4\n"
    "joint JO_knee_L 0 -0.2 0 0.5\n";

class ReflexBoneMask : public anim_test::AnimFixture {
 protected:
  void TearDown() override {
    ReflexBoneMaskManager::Shutdown();
    AnimFixture::TearDown();
  }
};

TEST_F(ReflexBoneMask, TheMaskHoldsTheUpperBodyJointsTheSkeletonHasAndIsShared) {
  BindSkeleton(kUpperBody);
  const ORVO::Anim::Pose::Mask* mask = ReflexBoneMaskManager::GetHitReactionBoneMask(m_character.skeleton);
  ASSERT_NE(mask, nullptr);
  for (int joint = 1; joint <= 5; ++joint) EXPECT_TRUE(mask->Contains(joint)) << joint;
  EXPECT_FALSE(mask->Contains(0));
  EXPECT_FALSE(mask->Contains(6));
  EXPECT_EQ(ReflexBoneMaskManager::GetHitReactionBoneMask(m_character.skeleton), mask);
  EXPECT_EQ(ReflexBoneMaskManager::CachedCount(), 1);
  ReflexBoneMaskManager::Reset();
  EXPECT_EQ(ReflexBoneMaskManager::CachedCount(), 0);
  EXPECT_TRUE(ReflexBoneMaskManager::GetHitReactionBoneMask(m_character.skeleton)->Contains(5));
}

}  // namespace
