// The demo levels' placed soldiers (the rifleman of the first level, the guard of the
// second) as the game loop animates them: each is bound to his type's skeleton at the
// soldier scale when he is made, posed in full (his body has no far meshes), and every
// frame his animation controller turns his head and his aim towards the world points
// it holds, taken through his placement of that frame, and an activated anchor pulls
// him onto its point and heading until the request is reset.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/AnchorController.h"
#include "anim/Choreographer.h"
#include "anim/LocomotionBank.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_soldier_animation_test {

namespace {

// The first live soldier not hanging from a parachute.
CSoldierObject* StandingSoldier() {
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    if (!soldier->IsParachuting()) return soldier;
  }
  return nullptr;
}

// A world point in the soldier's own space, as his placement stands now.
CVector3 InSoldierSpace(const CSoldierObject& soldier, const CVector3& world) {
  CMatrix toLocal;
  toLocal.FastInverse(soldier.SceneNode::GetTMLocalToWorld());
  return toLocal.TransformPoint(world);
}

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance, const char* what, int frame) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " frame " << frame;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " frame " << frame;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " frame " << frame;
}

struct DemoLevel {
  int index;  // in the level table
};
const DemoLevel kLevels[] = {{0}, {1}};

class DemoSoldierAnimation : public ::testing::TestWithParam<DemoLevel> {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Game::s_Game.levelInfo.SelectLevel(GetParam().index);
    Gameloop_BeginLevel();
    m_soldier = StandingSoldier();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  CSoldierObject* m_soldier = nullptr;
};

TEST_P(DemoSoldierAnimation, TheSoldierIsBoundToHisSkeletonAtTheSoldierScaleWhenMade) {
  ASSERT_NE(m_soldier, nullptr);
  SoldierAnimationController& controller = m_soldier->GetAnimationController();
  const ORVO::Character::Skeleton& skeleton = controller.GetPoseSkeleton();
  EXPECT_GT(skeleton.GetNumJoints(), 0);
  EXPECT_EQ(skeleton.GetScale(), SoldierAnimationController::GetSoldierSkeletonScale());
  EXPECT_EQ(controller.GetChoreographer().GetSkeleton(), &skeleton);
  // His body has one mesh for every distance: every joint is posed, and a new task
  // blends in as asked.
  EXPECT_EQ(controller.GetLodLevel(), CSkinnedRenderNode::SKIN_LOD_0);
  EXPECT_EQ(skeleton.GetActivePartition(), nullptr);
  EXPECT_NE(controller.GetLipSyncController(), nullptr);
  EXPECT_NE(controller.GetHeadTrackController(), nullptr);
  EXPECT_TRUE(SoldierAnimationController::m_PartitionLOD2.IsInitialized());
  EXPECT_TRUE(SoldierAnimationController::m_PartitionLODBillboard.Contains(skeleton.FindJoint("character_root")));
  EXPECT_TRUE(LocomotionBank::GetInstance().IsLoaded());
}

TEST_P(DemoSoldierAnimation, EveryFrameHisHeadAndAimFollowTheirPointsInHisOwnSpace) {
  ASSERT_NE(m_soldier, nullptr);
  SoldierAnimationController& controller = m_soldier->GetAnimationController();
  const ORVO::Anim::Pose::Choreographer& pose = controller.GetChoreographer();
  controller.EnableHeadTracking();
  controller.GetAimingControl().SetActive(true);
  const CVector3 at = m_soldier->GetPosition();
  for (int frame = 0; frame < 10; ++frame) {
    // New points each frame: only that frame's update can have put them in the pose.
    const CVector3 look = at + CVector3(3.0f - static_cast<float>(frame), 6.0f, 1.5f);
    const CVector3 aim = at + CVector3(-2.0f, 4.0f + static_cast<float>(frame), 1.0f);
    controller.SetLookAtPosition(look);
    controller.GetAimingControl().SetTargetPosition(aim);
    const CVector3 lookHere = InSoldierSpace(*m_soldier, look);
    const CVector3 aimHere = InSoldierSpace(*m_soldier, aim);
    Gameloop_Update(&g_StaticScreen);
    ASSERT_TRUE(pose.IsHeadTracking());
    ASSERT_TRUE(pose.IsAiming());
    ExpectNear(pose.GetLookAtPosition(), lookHere, 1e-3f, "look-at", frame);
    ExpectNear(pose.GetAimPosition(), aimHere, 1e-3f, "aim", frame);
  }
  // Switched off, the pose keeps the last point given.
  controller.DisableHeadTracking();
  const CVector3 kept = pose.GetLookAtPosition();
  controller.SetLookAtPosition(at + CVector3(0.0f, -9.0f, 0.0f));
  Gameloop_Update(&g_StaticScreen);
  EXPECT_FALSE(pose.IsHeadTracking());
  ExpectNear(pose.GetLookAtPosition(), kept, 0.0f, "kept look-at", 10);
  controller.GetAimingControl().SetActive(false);
}

TEST_P(DemoSoldierAnimation, AnActivatedAnchorPullsHimOntoItsPointUntilTheRequestIsReset) {
  ASSERT_NE(m_soldier, nullptr);
  SoldierAnimationController& controller = m_soldier->GetAnimationController();
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  const CVector3 from = m_soldier->GetPosition();
  const float heading = m_soldier->GetOrientation();
  const CVector3 point = from + CVector3(0.5f, 0.25f, 0.0f);

  // Requested but not activated: he stays where his idle keeps him.
  controller.RequestAnchor(point, heading + 0.5f, AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_NEAR(m_soldier->GetPosition().x, from.x, 1e-2f);
  EXPECT_NEAR(m_soldier->GetPosition().y, from.y, 1e-2f);

  controller.ActivateAnchor();
  for (int frame = 0; frame < 3; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    // His anchor joint stands on the point, facing the requested heading.
    CMatrix anchor;
    controller.GetChoreographer().GetAnchorBoneTransform(anchor);
    CMatrix world;
    world.Multiply(anchor, m_soldier->SceneNode::GetTMLocalToWorld());
    EXPECT_NEAR(world.GetPos().x, point.x, 1e-2f) << frame;
    EXPECT_NEAR(world.GetPos().y, point.y, 1e-2f) << frame;
    float x, y, z;
    world.ToEulerXYZ(x, y, z);
    EXPECT_NEAR(std::remainder(z - (heading + 0.5f), 2.0f * 3.14159265f), 0.0f, 1e-3f) << frame;
  }

  // Reset, the anchor lets him go: he stays where it left him.
  controller.ResetRigIsRequested();
  const CVector3 left = m_soldier->GetPosition();
  controller.RequestAnchor(from, heading, AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_NEAR(m_soldier->GetPosition().x, left.x, 1e-2f);
  EXPECT_NEAR(m_soldier->GetPosition().y, left.y, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(RiflemanAndGuard, DemoSoldierAnimation, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<DemoLevel>& info) {
                           return info.param.index == 0 ? std::string("Rifleman") : std::string("Guard");
                         });

}  // namespace

}  // namespace demo_soldier_animation_test
