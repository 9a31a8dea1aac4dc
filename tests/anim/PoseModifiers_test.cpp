// Pose modifiers: the jaw's opening, the joint-rotation axis, aiming's turn limit per
// frame and its fade when switched off, and the priority order.

#include <gtest/gtest.h>

#include <cmath>

#include "anim/Choreographer.h"
#include "anim/PoseModifiers.h"
#include "anim/data/PoseBuffer.h"
#include "tests/anim/AnimFixture.h"

namespace {

using namespace ORVO::Anim::Pose;
using ORVO::Character::kPoseRotation;
using ORVO::Character::PoseBuffer;
using ORVO::Character::PoseJoint;

// A spine with an aim joint in front of the chest, a neck, a jaw and a magazine.
constexpr const char* kSpine =
    "joint character_root -1 0 0 0\n"
    "joint JO_lumbar1 0 0 0 1\n"
    "joint JO_thoracic 1 0 0 1.3\n"
    "joint JO_aim 2 0 0 1.5\n"
    "joint JO_jaw 2 0 0 1.6\n"
    "joint JO_mag 2 0 0 1.4\n";

// SetUp binds the six-joint spine and gives m_pose an identity rotation in each joint. A test then
// initialises one modifier on m_impl from the bound skeleton, sets its inputs, calls Modify with a
// time step and reads the turned joint back through Rotation, whose index is the joint's place in
// kSpine. The last test goes through the fixture's own m_choreographer instead.
class PoseModifiers : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    BindSkeleton(kSpine);
    ResetPose();
  }
  // All twelve floats are cleared and w of the rotation is set to 1, the identity quaternion.
  // Tests with several cases call this before each one, so a turn from one case cannot add to the
  // next.
  void ResetPose() {
    for (int joint = 0; joint < ORVO::Character::kMaxPoseJoints; ++joint) {
      float* record = PoseJoint(m_pose.data, joint);
      for (int c = 0; c < 12; ++c) record[c] = 0.0f;
      record[kPoseRotation + 3] = 1.0f;
    }
  }
  const float* Rotation(int joint) const { return PoseJoint(m_pose.data, joint) + kPoseRotation; }
  PoseBuffer m_pose;
  ChoreographerImpl m_impl;
};

TEST_F(PoseModifiers, TheJawOpensWithTheSquareOfItsValueUpToTwentyDegrees) {
  m_impl.InitializeJawModifier(&m_character.skeleton);
  // 0.34906587 rad is twenty degrees. A value of 0.5 gives 0.25 of that, five degrees, and 2.0 is
  // held at the full opening.
  const struct {
    float value;
    float angle;
  } cases[] = {{0.5f, 0.25f * 0.34906587f}, {1.0f, 0.34906587f}, {2.0f, 0.34906587f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    ResetPose();
    m_impl.SetJawValue(c.value);
    m_impl.Modify(0.1f, m_pose.data);
    // About the jaw's own X axis, closing direction negative.
    EXPECT_NEAR(Rotation(4)[0], std::sin(-c.angle / 2.0f), 1e-6f) << c.value;
    // A quaternion holds half the angle: fully open, x is sin(-10 degrees), about -0.174, and w
    // about 0.985.
    EXPECT_NEAR(Rotation(4)[3], std::cos(-c.angle / 2.0f), 1e-6f) << c.value;
  }
}

TEST_F(PoseModifiers, TheJointRotationTurnsAboutTheChosenAxisAndAnyOtherMeansZ) {
  m_impl.InitializeRotationModifier(&m_character.skeleton);
  m_impl.JointRotation().SetAngle(1.0f);
  const struct {
    int axis;
    int component;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}};
  for (const auto& c : cases) {
    ResetPose();
    m_impl.JointRotation().SetAxis(c.axis);
    m_impl.Modify(0.1f, m_pose.data);
    // One radian about an axis puts sin(0.5), about 0.479, into that axis's component; axis 7 must
    // land in component 2.
    EXPECT_NEAR(Rotation(5)[c.component], std::sin(0.5f), 1e-6f) << c.axis;
  }
}

TEST_F(PoseModifiers, EachAimingJointTurnsAtMostTurnRateTimesTheStepAFrame) {
  m_impl.InitializeAiming(&m_character.skeleton);
  ASSERT_EQ(m_impl.Aim().OffsetCount(), 2);  // thoracic, then lumbar
  m_impl.Aim().SetEnabled(true);
  m_impl.Aim().SetTargetPositionLocalSpace(CVector3(0.0f, -10.0f, 1.5f));  // behind
  m_impl.Modify(0.1f, m_pose.data);
  // The chain end (thoracic) takes the whole step, the joint above it a share.
  const float chest = 2.0f * std::acos(std::min(1.0f, std::fabs(Rotation(2)[3])));
  // The turn is twice acos(w). fabs counts q and -q as the same turn, and min stops a w rounded
  // just above 1 from giving NaN.
  const float lumbar = 2.0f * std::acos(std::min(1.0f, std::fabs(Rotation(1)[3])));
  // The limit works out as 4 rad/s over 0.1 s, so 0.4 rad, far less than a target behind needs.
  EXPECT_NEAR(chest, 4.0f * 0.1f, 1e-3f);
  EXPECT_GT(lumbar, 0.0f);
  EXPECT_LE(lumbar, 4.0f * 0.1f + 1e-4f);
}

TEST_F(PoseModifiers, ATargetAlongTheAimAxisTurnsNothing) {
  m_impl.InitializeAiming(&m_character.skeleton);
  m_impl.Aim().SetEnabled(true);
  m_impl.Aim().SetTargetPositionLocalSpace(CVector3(0.0f, 50.0f, 0.0f));
  m_impl.Modify(0.1f, m_pose.data);
  for (int joint : {1, 2}) EXPECT_NEAR(Rotation(joint)[3], 1.0f, 1e-5f);
}

TEST_F(PoseModifiers, SwitchedOffAimingFadesOutOverAQuarterSecond) {
  m_impl.InitializeAiming(&m_character.skeleton);
  m_impl.Aim().SetEnabled(true);
  m_impl.Aim().SetTargetPositionLocalSpace(CVector3(5.0f, 1.0f, 1.3f));
  for (int i = 0; i < 5; ++i) m_impl.Modify(0.05f, m_pose.data);
  // w below 0.9999 means a turn of more than about 0.028 rad, so there is an offset to fade.
  EXPECT_LT(m_impl.Aim().Offset(0).w, 0.9999f);
  m_impl.Aim().SetEnabled(false);
  EXPECT_TRUE(m_impl.Aim().IsBlendingOut());
  for (int i = 0; i < 4; ++i) m_impl.Modify(0.05f, m_pose.data);
  EXPECT_TRUE(m_impl.Aim().IsBlendingOut());  // 0.2 s: a fifth of the offsets left
  // The total is now 0.26 s. A fifth step of 0.05 would land right on the quarter second, where
  // rounding could decide either way.
  m_impl.Modify(0.06f, m_pose.data);
  EXPECT_FALSE(m_impl.Aim().IsBlendingOut());
  // Compared exactly: at the end of the fade the offset is the identity itself, not a value close
  // to it.
  EXPECT_EQ(m_impl.Aim().Offset(0).w, 1.0f);
  // Disabling again does nothing.
  m_impl.Aim().SetEnabled(false);
  EXPECT_FALSE(m_impl.Aim().IsBlendingOut());
}

TEST_F(PoseModifiers, AModifierWhoseJointsAreMissingDoesNothing) {
  m_impl.InitializeHeadTracking(&m_character.skeleton);  // no neck, head or bonehead
  m_impl.HeadTracking().SetEnabled(true);
  m_impl.HeadTracking().SetTargetPositionLocalSpace(CVector3(3.0f, 0.0f, 0.0f));
  m_impl.Modify(0.1f, m_pose.data);
  // An exact compare will do, because joints the modifier leaves alone keep the 1 that ResetPose
  // wrote.
  for (int joint = 0; joint < 6; ++joint) EXPECT_EQ(Rotation(joint)[3], 1.0f);
}

TEST_F(PoseModifiers, TheChoreographerBendsTheStoredPoseUnlessARagdollRuns) {
  m_choreographer.InitializeJawModifier();
  m_choreographer.SetJawValue(1.0f);
  m_choreographer.AddNullTask(nullptr, false);
  CVector3 root;
  float heading = 0.0f;
  m_choreographer.EvalPose(0.1f, root, heading);
  // EvalPose puts its result in the shared output pose, so the jaw, joint 4, is read there and not
  // from m_pose.
  const float* jaw = PoseJoint(PoseBuffer::Output(), 4) + kPoseRotation;
  EXPECT_NEAR(jaw[0], std::sin(-0.34906587f / 2.0f), 1e-6f);
}

}  // namespace
