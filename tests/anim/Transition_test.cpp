// Transitions: the previous side frozen, the weight taken at the middle of each
// frame, the end below 1 ms, the motion-preserving sum, notifications gated by the
// phase, and the choreographer wrapping a change with a blend time.

#include <gtest/gtest.h>

#include <cmath>

#include "anim/Choreographer.h"
#include "anim/Transition.h"
#include "anim/data/PoseBuffer.h"
#include "core/CRC32.h"
#include "tests/anim/AnimFixture.h"
#include "tests/anim/PoseTasksSupport.h"

namespace {

using namespace ORVO::Anim::Pose;
using anim_test::KnownPoseTask;
using anim_test::X;
using ORVO::Character::PoseBuffer;

class Transitions : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    BindSkeleton(anim_test::kChain);
  }
  // One evaluation under the choreographer.
  void Step(Task& task, float dt) {
    ChoreographerScope scope(&m_choreographer);
    task.Evaluate(dt, m_pose.data);
  }
  PoseBuffer m_pose;
};

TEST_F(Transitions, AOneSecondCrossFadeStartsAtWeightPointNineFiveAndShowsTheNextTaskAloneOnTheTenthStep) {
  auto previous = KnownPoseTask::Make(0.0f);
  auto next = KnownPoseTask::Make(10.0f);
  TaskPointer transition = Transition::Create(previous, next, 1.0f);
  Step(*transition, 0.1f);
  // Previous weight 0.5 (1.0 + 0.9) = 0.95: 10 + 0.95 (0 - 10).
  EXPECT_NEAR(X(m_pose.data), 0.5f, 1e-5f);
  for (int frame = 2; frame <= 9; ++frame) Step(*transition, 0.1f);
  EXPECT_TRUE(static_cast<Transition&>(*transition).HoldsFrozenSides());
  Step(*transition, 0.1f);
  EXPECT_FALSE(static_cast<Transition&>(*transition).HoldsFrozenSides());
  EXPECT_FLOAT_EQ(X(m_pose.data), 10.0f);
  // The previous task was captured once, at time 0, and never advanced.
  EXPECT_EQ(previous->elapsed, 0.0f);
  EXPECT_EQ(previous->posed, 1);
}

TEST_F(Transitions, AZeroDurationShowsTheNextTaskFromTheFirstFrame) {
  TaskPointer transition = Transition::Create(KnownPoseTask::Make(0.0f), KnownPoseTask::Make(4.0f), 0.0f);
  Step(*transition, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(X(m_pose.data), 4.0f);
}

TEST_F(Transitions, LessThanAMillisecondLeftCountsAsOver) {
  TaskPointer transition = Transition::Create(KnownPoseTask::Make(0.0f), KnownPoseTask::Make(4.0f), 0.1f);
  Step(*transition, 0.0995f);
  EXPECT_EQ(static_cast<Transition&>(*transition).GetRemaining(), 0.0f);
  EXPECT_FLOAT_EQ(X(m_pose.data), 4.0f);
}

TEST_F(Transitions, ANextTaskThatIsNotBusyStillBlendsForTheWholeTime) {
  auto next = KnownPoseTask::Make(4.0f);
  next->busy = false;
  TaskPointer transition = Transition::Create(KnownPoseTask::Make(0.0f), next, 0.5f);
  Step(*transition, 0.1f);
  EXPECT_TRUE(transition->Busy());
  for (int frame = 0; frame < 4; ++frame) Step(*transition, 0.1f);
  EXPECT_FALSE(transition->Busy());
}

TEST_F(Transitions, AMotionPreservingTransitionAddsWhatTheNextTaskMovedToTheFadedStart) {
  auto next = KnownPoseTask::Make(10.0f, 1.0f);  // moves 1 a second from 10
  TaskPointer transition = Transition::Create(KnownPoseTask::Make(0.0f), next, -1.0f);
  Step(*transition, 0.1f);
  // Faded start 10 + 0.95 (0 - 10) = 0.5, plus the 0.1 moved since the start.
  EXPECT_NEAR(X(m_pose.data), 0.6f, 1e-5f);
}

TEST_F(Transitions, OppositeRotationHemispheresBlendTowardTheNegatedQuaternion) {
  auto previous = KnownPoseTask::Make(0.0f);
  auto next = KnownPoseTask::Make(0.0f);
  // next = (0, 0, 0.6, -0.8), previous the identity: d < 0.
  next->rotation[2] = 0.6f;
  next->rotation[3] = -0.8f;
  TaskPointer transition = Transition::Create(previous, next, 1.0f);
  Step(*transition, 0.1f);
  const float* q = ORVO::Character::PoseJoint(m_pose.data, 0) + ORVO::Character::kPoseRotation;
  // next - w (previous + next) with w 0.95, normalised: the z part keeps next's sign
  // opposite to the identity's hemisphere, so w rises from -0.8 toward +1.
  const float z = 0.6f - 0.95f * 0.6f, w = -0.8f - 0.95f * (1.0f - 0.8f);
  const float length = std::sqrt(z * z + w * w);
  EXPECT_NEAR(q[2], z / length, 1e-5f);
  EXPECT_NEAR(q[3], w / length, 1e-5f);
}

TEST_F(Transitions, CorePoseChangesOutsideTheNextSidesEvaluationDoNotPass) {
  TaskPointer transition = Transition::Create(KnownPoseTask::Make(0.0f), KnownPoseTask::Make(1.0f), 1.0f);
  ChoreographerScope scope(&m_choreographer);
  const uint32_t before = m_choreographer.GetCorePose();
  transition->HandlePose(0x1234u);
  EXPECT_EQ(m_choreographer.GetCorePose(), before);
}

TEST_F(Transitions, TheChoreographerWrapsAChangeWithABlendTimeInATransition) {
  InstallBank(
      "clip stand 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 0 0\n"
      "clip walk 1\nkeys 0 30\njoint JO_root\npos 0 0 0\npos 0 0 0\n");
  LoadClipGraph("soldier", {"stand", "walk"});
  const uint32_t state = ZQ::CRC32::CalcString("soldier");
  m_choreographer.AddTask(state, ZQ::CRC32::CalcString("stand"), nullptr, nullptr, true, 0.0f);
  EXPECT_EQ(dynamic_cast<Transition*>(m_choreographer.GetContext(nullptr)->task.Get()), nullptr);
  m_choreographer.AddTask(state, ZQ::CRC32::CalcString("walk"), nullptr, nullptr, true, 0.25f);
  auto* transition = dynamic_cast<Transition*>(m_choreographer.GetContext(nullptr)->task.Get());
  ASSERT_NE(transition, nullptr);
  EXPECT_FLOAT_EQ(transition->GetTotal(), 0.25f);
  // Without a blend time the new task takes over at once.
  m_choreographer.AddTask(state, ZQ::CRC32::CalcString("stand"), nullptr, nullptr, true, 0.0f);
  EXPECT_EQ(dynamic_cast<Transition*>(m_choreographer.GetContext(nullptr)->task.Get()), nullptr);
}

}  // namespace
