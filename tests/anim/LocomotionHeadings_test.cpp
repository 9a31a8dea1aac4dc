// Heading helpers, way points and the planner base of the locomotion planners.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/LocomotionHeadings.h"
#include "anim/LocomotionPersistantInfo.h"
#include "anim/MotionPlanning.h"

namespace locomotion_headings_test {

constexpr float kPi = 3.14159265f;

// Whole turns are added or taken off until the heading lies in [0, 2 pi), so 2 pi itself becomes
// 0: -7.5 pi plus four turns is 0.5 pi, and 13 less two turns is about 0.434.
TEST(LocomotionHeadings, WrappingBringsEveryHeadingIntoOneTurn) {
  const struct {
    float in;
    float out;
  } cases[] = {
      {2.0f * kPi, 0.0f}, {-2.0f * kPi, 0.0f}, {0.0f, 0.0f},          {-kPi / 2.0f, 1.5f * kPi},
      {7.0f * kPi, kPi},  {1.0f, 1.0f},        {-7.5f * kPi, 0.5f * kPi}, {13.0f, 13.0f - 4.0f * kPi},
  };
  for (const auto& c : cases) {
    const float wrapped = UTIL::ForceOrientationWithinRangeRadians(c.in);
    EXPECT_NEAR(wrapped, c.out, 2e-6f) << c.in;
    // The tolerance above would accept a result just below zero where 0 is expected; this check
    // keeps the lower bound strict.
    EXPECT_GE(wrapped, 0.0f) << c.in;
    EXPECT_LT(wrapped, 2.0f * kPi) << c.in;
  }
}

// A raw difference beyond half a turn is brought back by a full one: 0 to 1.5 pi gives 1.5 pi - 2
// pi = -pi / 2, and 0.1 to 6.2 gives 6.1 - 2 pi, about -0.183. From pi to 0 the raw value is -pi,
// yet the answer must be +pi, so the sign of a half turn does not depend on the order of the
// headings.
TEST(LocomotionHeadings, TheSignedChangeTakesTheShortWayAndHalfATurnIsAlwaysPositive) {
  const struct {
    float from;
    float to;
    float change;
  } cases[] = {
      {0.0f, 1.5f * kPi, -kPi / 2.0f}, {1.5f * kPi, 0.0f, kPi / 2.0f}, {0.0f, kPi, kPi},
      {kPi, 0.0f, kPi},                {0.1f, 6.2f, -0.1f - (2.0f * kPi - 6.2f)}, {kPi / 2.0f, 1.5f * kPi, kPi},
  };
  for (const auto& c : cases) {
    float change = 0.0f;
    UTIL::GetDirectedChangeInOrientationRadians(c.from, c.to, &change);
    EXPECT_NEAR(change, c.change, 2e-6f) << c.from << " to " << c.to;
  }
}

// Headings grow counterclockwise from +y, so -x is a quarter turn and +x three quarters. Length
// plays no part, as (0, 5) shows, and the zero vector, which has no direction, yields pi / 2.
TEST(LocomotionHeadings, VectorsAndHeadingsConvertWithHeadingZeroFacingPlusY) {
  const struct {
    CVector2 v;
    float heading;
  } cases[] = {
      {{0.0f, 1.0f}, 0.0f},          {{-1.0f, 0.0f}, kPi / 2.0f}, {{1.0f, 0.0f}, 1.5f * kPi},
      {{0.0f, -1.0f}, kPi},          {{0.0f, 0.0f}, kPi / 2.0f},  {{0.0f, 5.0f}, 0.0f},
      {{-3.0f, 3.0f}, kPi / 4.0f},
  };
  for (const auto& c : cases) {
    // No conversion gives -1, so an output left unwritten fails the comparison.
    float heading = -1.0f;
    UTIL::ConvertVectorToOrientationRadians(c.v, &heading);
    EXPECT_NEAR(heading, c.heading, 2e-6f) << c.v.x << "," << c.v.y;
  }
  CVector2 v(0.0f, 0.0f);
  UTIL::ConvertOrientationToVectorRadians(kPi / 2.0f, v);
  EXPECT_NEAR(v.x, -1.0f, 1e-6f);
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);
}

TEST(LocomotionWayPoints, HeadingsAreStoredWrappedAndFlagsStayClearUntilSet) {
  StartWayPoint start(CVector3(1.0f, 2.0f, 3.0f));
  EXPECT_FALSE(start.IsOrientationAndCorePoseSpecified());
  EXPECT_FALSE(start.IsSpeedSpecified());
  start.SetOrientationAndCorePose(-kPi / 2.0f, 51);
  EXPECT_TRUE(start.IsOrientationAndCorePoseSpecified());
  EXPECT_NEAR(start.GetOrientation(), 1.5f * kPi, 2e-6f);
  EXPECT_EQ(start.GetCorePose(), 51u);
  // A speed of zero still counts as specified: the flag records the call, not the value.
  start.SetSpeed(0.0f);
  EXPECT_TRUE(start.IsSpeedSpecified());
  CVector3 position(0.0f, 0.0f, 0.0f);
  start.GetPosition(position);
  EXPECT_EQ(position, CVector3(1.0f, 2.0f, 3.0f));

  MiddleWayPoint middle(CVector3(4.0f, 5.0f, 6.0f));
  EXPECT_FALSE(middle.IsSpeedSpecified());
  middle.SetSpeed(2.5f);
  EXPECT_EQ(middle.GetSpeed(), 2.5f);
}

// Supplies just enough overrides to create a planner, leaving the agent and the repath answer to
// the base class.
class StandingSolver : public MotionPlanning {
 public:
  bool Execute(float, SoldierAnimationController&) override { return true; }
  bool CanHandleHitReactions() const override { return false; }
  bool LastPoseCanBeRagdolled() const override { return false; }
  uint32_t GetAnimPackage() const override { return 0; }
  uint32_t GetAnimState() const override { return 0; }
};

TEST(MotionPlanning, TheBaseAsksForNoRepathAndTheCarriedInfoIsInvalidUntilSet) {
  StandingSolver solver;
  EXPECT_EQ(solver.GetAgent(), nullptr);
  RepathInfo repath;
  EXPECT_FALSE(solver.IsRepathNeeded(repath));

  LocomotionPersistantInfo info;
  EXPECT_FALSE(info.IsInfoValid());
  info.SetInfo(1.0f, 722, LOCOMOTION::AD_LEFT);
  // These starting values differ from the stored ones, so GetInfo has to write all three.
  float heading = 0.0f;
  uint32_t pose = 0;
  LOCOMOTION::AIM_DIRECTION aim = LOCOMOTION::AD_NONE;
  info.GetInfo(heading, pose, aim);
  EXPECT_TRUE(info.IsInfoValid());
  EXPECT_EQ(heading, 1.0f);
  EXPECT_EQ(pose, 722u);
  EXPECT_EQ(aim, LOCOMOTION::AD_LEFT);
}

}  // namespace locomotion_headings_test
