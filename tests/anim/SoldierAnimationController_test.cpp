// A soldier's animation controller: the blend of a new task, the joint sets of the
// levels of detail, the placement a locomotion solver asks for, root motion and the
// anchor, the end of a task and of a ragdoll reaching the agent's observer, head
// tracking, and the jaw's bounded steps.

#include "anim/SoldierAnimationController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/HeadTrackController.h"
#include "anim/LipSyncController.h"
#include "anim/data/SkeletonData.h"
#include "core/VOP.h"
#include "tests/anim/PoseTasksSupport.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/SkeletonImage.h"

// This file's names stay its own when test files are compiled together.
namespace soldier_animation_controller_test {

namespace {

constexpr float kPi = 3.14159265358979f;
using Level = CSkinnedRenderNode::SKIN_LOD;

// The soldier as the controller's client sees it.
class FakeSoldier : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return nullptr; }
  void GetPosition(CVector3& position) const override { position = m_position; }
  float GetOrientation() const override { return m_heading; }
  void SetPosition(const CVector3& position) override { m_position = position; }
  void SetOrientation(float heading) override { m_heading = heading; }
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix.BuildRotZ(m_heading);
    matrix.SetPos(m_position);
  }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

  CVector3 m_position{0.0f, 0.0f, 0.0f};
  float m_heading = 0.0f;
};

class CountingObserver : public ORVO::Reflex::IReflexObserver {
 public:
  void Destroy() override {}
  void OnPlaybackCycleEnd() override { ++ends; }
  int ends = 0;
};

std::vector<uint8_t> SkeletonBytes(const std::vector<std::string>& joints) {
  std::string text;
  for (size_t i = 0; i < joints.size(); ++i) {
    text += "joint " + joints[i] + " -1 " + std::to_string(i) + " 0 0\n";
  }
  return testsupport::SkeletonBytes(text);
}

class SoldierAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    SoldierAnimationController::Shutdown();
    m_image.Assign(SkeletonBytes({"character_root", "JO_pelvis", "JO_loarm_L", "JO_ball_R", "JO_anchor", "JO_head",
                                  "JO_tail"}));
    m_data = ORVO::Character::SkeletonData::Load(m_image.data(), m_image.size());
    ASSERT_NE(m_data, nullptr);
  }
  void TearDown() override {
    SoldierAnimationController::Shutdown();
    ORVO::Character::SkeletonData::Reset();
  }

  testsupport::ConsoleImage m_image;
  const ORVO::Character::SkeletonData* m_data = nullptr;
  FakeSoldier m_soldier;
};

TEST_F(SoldierAnimation, ANewTaskSnapsInAwayFromFullDetailOrAfterLocomotionAndCancelsAnAnchor) {
  struct Case {
    Level level;
    bool locomotion;
    float blend;
  };
  const Case cases[] = {
      {CSkinnedRenderNode::SKIN_LOD_0, false, 0.3f},
      {CSkinnedRenderNode::SKIN_LOD_1, false, 0.0f},
      {CSkinnedRenderNode::SKIN_LOD_2, false, 0.0f},
      {CSkinnedRenderNode::SKIN_LOD_0, true, 0.0f},
  };
  for (const Case& c : cases) {
    SoldierAnimationController controller(&m_soldier);
    controller.Init(*m_data);
    controller.SetLodLevel(c.level);
    controller.SetLocomotionDrivesPosition(c.locomotion);
    controller.RequestAnchor(CVector3(1.0f, 2.0f, 3.0f), 0.0f, AnchorController::CONSTRAIN_POSITION, false);
    controller.ActivateAnchor();
    controller.AddTask(7, 9, nullptr, 0.3f);
    const auto* task = controller.GetChoreographer().GetContext(nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(controller.GetLastBlendTime(), c.blend) << c.level << c.locomotion;
    EXPECT_EQ(task->stateId, 7u);
    EXPECT_EQ(task->substateId, 9u);
    EXPECT_EQ(task->reflexObserver.Get(), &controller);  // the end comes back through the controller
    EXPECT_EQ(controller.WasDrivenByLocomotion(), c.locomotion);
    EXPECT_FALSE(controller.GetLocomotionDrivesPosition());
    EXPECT_FALSE(controller.IsRigRequested());
    EXPECT_FALSE(controller.IsAnchorActive());
  }
}

TEST_F(SoldierAnimation, EachLevelOfDetailEvaluatesItsJointSet) {
  SoldierAnimationController controller(&m_soldier);
  EXPECT_EQ(controller.GetLodLevel(), CSkinnedRenderNode::SKIN_LOD_4);
  controller.Init(*m_data);
  const ORVO::Character::Skeleton& skeleton = controller.GetPoseSkeleton();
  const int root = skeleton.FindJoint("character_root"), pelvis = skeleton.FindJoint("JO_pelvis"),
            forearm = skeleton.FindJoint("JO_loarm_L"), ball = skeleton.FindJoint("JO_ball_R"),
            anchor = skeleton.FindJoint("JO_anchor"), tail = skeleton.FindJoint("JO_tail");
  struct Case {
    int level;
    bool all;  // no partition: every joint
    bool root, pelvis, forearm, ball, anchor, tail;
  };
  const Case cases[] = {
      {1, false, true, true, true, true, true, false},     {2, false, true, true, false, false, true, false},
      {3, false, true, false, false, false, true, false},  {0, true, true, true, true, true, true, true},
      {4, false, true, false, false, false, true, false},  {7, false, true, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    controller.SetLodLevel(static_cast<Level>(c.level));
    EXPECT_EQ(controller.GetLodLevel(), c.level);
    const auto* active = skeleton.GetActivePartition();
    ASSERT_EQ(active == nullptr, c.all) << c.level;
    if (active == nullptr) continue;
    EXPECT_EQ(active->GetIndex(), 1);
    EXPECT_EQ(active->Contains(root), c.root) << c.level;
    EXPECT_EQ(active->Contains(pelvis), c.pelvis) << c.level;
    EXPECT_EQ(active->Contains(forearm), c.forearm) << c.level;
    EXPECT_EQ(active->Contains(ball), c.ball) << c.level;
    EXPECT_EQ(active->Contains(anchor), c.anchor) << c.level;
    EXPECT_EQ(active->Contains(tail), c.tail) << c.level;
  }
}

TEST_F(SoldierAnimation, TheJointSetsAreBuiltOnceOnTheFirstSoldiersSkeleton) {
  SoldierAnimationController first(&m_soldier);
  first.Init(*m_data);
  // A second skeleton with the pelvis at another index does not rebuild them.
  const testsupport::ConsoleImage other(SkeletonBytes({"JO_tail", "JO_head", "JO_pelvis"}));
  const auto* otherData = ORVO::Character::SkeletonData::Load(other.data(), other.size());
  ASSERT_NE(otherData, nullptr);
  SoldierAnimationController second(&m_soldier);
  second.Init(*otherData);
  EXPECT_TRUE(SoldierAnimationController::m_PartitionLOD2.Contains(1));   // the first's pelvis
  EXPECT_FALSE(SoldierAnimationController::m_PartitionLOD2.Contains(6));  // the first's tail
  ASSERT_NE(second.GetLipSyncController(), nullptr);
  // The next level builds them again.
  SoldierAnimationController::Shutdown();
  EXPECT_FALSE(SoldierAnimationController::m_PartitionLOD2.IsInitialized());
  second.Init(*otherData);
  EXPECT_TRUE(SoldierAnimationController::m_PartitionLOD2.Contains(2));
}

TEST_F(SoldierAnimation, ALocomotionSolverPlacesTheSoldierWithTheHeightOfTheCallAndNothingIsEvaluated) {
  SoldierAnimationController controller(&m_soldier);
  controller.Init(*m_data);
  controller.EnableHeadTracking();
  controller.SetLookAtPosition(CVector3(0.0f, 10.0f, 0.0f));
  m_soldier.m_position = CVector3(1.0f, 1.0f, 3.0f);
  controller.SetNpcPositionOrientation(CVector3(5.0f, 6.0f, 99.0f), 1.0f);
  m_soldier.m_position = CVector3(1.0f, 1.0f, 10.0f);  // the soldier moves on meanwhile
  controller.SetLocomotionDrivesPosition(true);

  CVector3 position;
  float heading = 0.0f;
  controller.Update(1.0f / 60.0f, position, heading, false);
  EXPECT_EQ(position.x, 5.0f);
  EXPECT_EQ(position.y, 6.0f);
  EXPECT_EQ(position.z, 3.0f);
  EXPECT_EQ(heading, 1.0f);
  const ORVO::Anim::Pose::Choreographer& pose = controller.GetChoreographer();
  EXPECT_TRUE(pose.IsHeadTracking());
  EXPECT_EQ(pose.GetLookAtPosition().y, 0.0f);  // head tracking did not run

  // Keeping root motion, the controller animates the soldier itself.
  controller.SetRootMotionDuringLocomotion(true);
  controller.Update(1.0f / 60.0f, position, heading, false);
  EXPECT_EQ(position.z, 10.0f);
  EXPECT_NEAR(pose.GetLookAtPosition().y, 9.0f, 1e-4f);
  controller.DisableHeadTracking();
  EXPECT_FALSE(pose.IsHeadTracking());
}

TEST_F(SoldierAnimation, RootMotionTurnsWithTheSoldierAndAnAnchorPullsOnlyOnceActivated) {
  SoldierAnimationController controller(&m_soldier);
  controller.Init(*m_data);
  controller.GetChoreographer().AddNullTask(nullptr, false);  // as the soldier rests
  m_soldier.m_position = CVector3(10.0f, 0.0f, 1.0f);
  m_soldier.m_heading = 3.0f;
  CVector3 position;
  float heading = 0.0f;
  controller.DetermineNewPositionAndOrientationBasedOnAnimationRootDeltas(CVector3(1.0f, 0.0f, 0.0f), 1.0f, position,
                                                                          heading);
  CMatrix turn;
  turn.BuildRotZ(3.0f);
  const CVector3 expected = CVector3(10.0f, 0.0f, 1.0f) + turn.TransformVector(CVector3(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(position.x, expected.x, 1e-5f);
  EXPECT_NEAR(position.y, expected.y, 1e-5f);
  EXPECT_EQ(heading, 4.0f);  // not wrapped into [-pi, pi]

  // The still pose moves nothing: the soldier stays where it is until an anchor pulls.
  m_soldier.m_heading = kPi / 2.0f;
  controller.RequestAnchor(CVector3(20.0f, 5.0f, 1.0f), 0.0f, AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION,
                           false);
  controller.Update(1.0f / 60.0f, position, heading, false);
  EXPECT_EQ(position.x, 10.0f);
  EXPECT_EQ(heading, kPi / 2.0f);

  controller.ActivateAnchor();
  controller.Update(1.0f / 60.0f, position, heading, false);
  // The anchor joint sits 4 units along the root's X axis: the root stands that far
  // short of the point, facing the requested heading.
  EXPECT_NEAR(position.x, 16.0f, 1e-3f);
  EXPECT_NEAR(position.y, 5.0f, 1e-3f);
  EXPECT_NEAR(heading, 0.0f, 1e-4f);

  controller.ResetRigIsRequested();
  controller.Update(1.0f / 60.0f, position, heading, false);
  EXPECT_EQ(position.x, 10.0f);
}

TEST_F(SoldierAnimation, TheRootMotionIsScaledOnceWithTheSoldierSkeleton) {
  // A clip moving the root one unit along its X axis a frame, on skeletons drawn at
  // different scales: the soldier moves as far as his scaled feet do.
  const float scales[] = {1.0f, SoldierAnimationController::GetSoldierSkeletonScale(), 2.0f};
  for (const float scale : scales) {
    SoldierAnimationController controller(&m_soldier);
    controller.Init(*m_data);
    controller.GetSkeleton()->SetScale(scale);
    controller.GetChoreographer().AddNullTask(nullptr, false);  // the whole skeleton's place
    controller.GetChoreographer().AddTask(anim_test::KnownPoseTask::Make(1.0f));
    m_soldier.m_position = CVector3(10.0f, 0.0f, 1.0f);
    m_soldier.m_heading = kPi / 2.0f;  // facing -X: his X axis points along +Y
    CVector3 position;
    float heading = 0.0f;
    controller.Update(1.0f / 60.0f, position, heading, false);
    EXPECT_NEAR(position.x, 10.0f, 1e-3f) << scale;
    EXPECT_NEAR(position.y, scale, 1e-3f) << scale;
    EXPECT_EQ(position.z, 1.0f) << scale;
    EXPECT_EQ(heading, kPi / 2.0f) << scale;
  }
}

TEST_F(SoldierAnimation, TaskAndRagdollEndsReachTheObserverWhileItLives) {
  SoldierAnimationController controller(&m_soldier);
  controller.Init(*m_data);
  CountingObserver observer;
  controller.AddTask(1, 2, &observer, 0.2f);
  controller.OnPlaybackCycleEnd();
  EXPECT_EQ(observer.ends, 1);

  // A ragdoll places the soldier where it reports until its task ends.
  m_soldier.m_position = CVector3(10.0f, 0.0f, 0.0f);
  controller.SetRagdoll(CVector3(0.0f, 0.0f, 0.0f), &observer, true, 1.0f, 3, 2.0f, nullptr);
  EXPECT_TRUE(controller.IsRagdollActive());
  CVector3 position;
  float heading = 1.0f;
  controller.Update(1.0f / 60.0f, position, heading, false);
  // Without a level's ragdoll bodies the ragdoll reports the soldier where he stands.
  EXPECT_EQ(position.x, 10.0f);
  EXPECT_EQ(heading, 0.0f);
  controller.GetPlaybackEndObserver().OnAnimationCycleEnd(nullptr);  // the ragdoll's pose task ends
  EXPECT_FALSE(controller.IsRagdollActive());
  EXPECT_EQ(observer.ends, 2);

  // An observer destroyed while held, or none at all, hears nothing and stops nothing.
  const struct {
    bool destroyed;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    auto* held = new CountingObserver;
    controller.SetRagdoll(CVector3(0.0f, 0.0f, 0.0f), c.destroyed ? held : nullptr, false, 1.0f, 0, 1.0f, nullptr);
    if (c.destroyed) {
      delete held;
      held = nullptr;
    }
    EXPECT_EQ(controller.GetReflexObserver(), nullptr);
    controller.OnPlaybackCycleEnd();
    EXPECT_TRUE(controller.IsRagdollActive());
    delete held;
  }
}

TEST(LipSyncController, TheJawStepsAQuarterAtMostAndAtLeastOnceAFrame) {
  ORVO::Anim::Pose::Choreographer pose(nullptr);
  ORVO::Anim::Control::LipSyncController lips(pose);
  EXPECT_TRUE(pose.HasJawModifier());

  // From closed to open: four steps, the first at the call, the rest one per frame.
  lips.SetJawValue(1.0f);
  std::vector<float> steps = {pose.GetJawValue()};
  lips.Update();  // the frame of the call steps no further
  EXPECT_EQ(pose.GetJawValue(), 0.25f);
  for (int frame = 0; frame < 4; ++frame) {
    lips.Update();
    steps.push_back(pose.GetJawValue());
  }
  EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));

  // Within a step the target is reached at once, both ways.
  lips.SetJawValue(0.8f);
  EXPECT_EQ(lips.GetCurrentJawValue(), 0.8f);
  ORVO::Anim::Control::LipSyncController fresh(pose);
  fresh.SetJawValue(0.2f);
  EXPECT_EQ(pose.GetJawValue(), 0.2f);

  // Two calls in one frame step twice, and that frame's update does not step again.
  ORVO::Anim::Control::LipSyncController twice(pose);
  twice.SetJawValue(1.0f);
  twice.SetJawValue(1.0f);
  EXPECT_EQ(pose.GetJawValue(), 0.5f);
  twice.Update();
  EXPECT_EQ(pose.GetJawValue(), 0.5f);
  twice.Update();
  EXPECT_EQ(pose.GetJawValue(), 0.75f);
}

TEST_F(SoldierAnimation, TheJawWaitsForInitAndThenMovesThroughTheControllersUpdate) {
  SoldierAnimationController controller(&m_soldier);
  controller.SetJawValue(1.0f);  // no lip sync before Init
  EXPECT_EQ(controller.GetChoreographer().GetJawValue(), 0.0f);
  CVector3 position;
  float heading = 0.0f;
  controller.Update(1.0f / 60.0f, position, heading, false);  // before Init: nothing to run
  controller.Init(*m_data);
  controller.SetJawValue(1.0f);
  controller.Update(1.0f / 60.0f, position, heading, false);
  EXPECT_EQ(controller.GetChoreographer().GetJawValue(), 0.25f);
  controller.Update(1.0f / 60.0f, position, heading, false);
  EXPECT_EQ(controller.GetChoreographer().GetJawValue(), 0.5f);
  EXPECT_EQ(SoldierAnimationController::GetSoldierSkeletonScale(), 1.092f);
}

}  // namespace

}  // namespace soldier_animation_controller_test
