// The aiming control (the aim point in the character's own space while it aims, kept
// while it does not) and the anchor controller (each policy, an anchor joint away from
// the root, a blended correction, a policy past the last).

#include <gtest/gtest.h>

#include "anim/AimingControl.h"
#include "anim/AnchorController.h"
#include "anim/Choreographer.h"
#include "anim/Skeleton.h"

#include "tests/support/ConsoleImage.h"
#include "tools/writers/SkeletonWriter.h"
#include "anim/data/SkeletonData.h"

namespace {

constexpr float kPi = 3.14159265358979f;
using Anchor = AnchorController;

TEST(AimingControl, AimsInTheCharactersOwnSpaceAndKeepsItsPointWhileSwitchedOff) {
  ORVO::Anim::Pose::Choreographer pose(nullptr);
  AimingControl aiming;
  aiming.Init(pose);
  CMatrix world;
  world.BuildRot(CVector3(0.0f, 0.0f, 1.0f), kPi);  // turned round, at (10, 0, 0)
  world.SetPos(CVector3(10.0f, 0.0f, 0.0f));

  aiming.SetTargetPosition(CVector3(10.0f, 5.0f, 2.0f));
  aiming.Update(world);
  EXPECT_FALSE(pose.IsAiming());  // nothing reaches the pose before it is switched on
  EXPECT_NEAR(pose.GetAimPosition().y, 0.0f, 1e-4f);

  aiming.SetActive(true);
  aiming.Update(world);
  EXPECT_TRUE(pose.IsAiming());
  EXPECT_NEAR(pose.GetAimPosition().x, 0.0f, 1e-3f);
  EXPECT_NEAR(pose.GetAimPosition().y, -5.0f, 1e-3f);
  EXPECT_NEAR(pose.GetAimPosition().z, 2.0f, 1e-3f);

  aiming.SetActive(false);
  EXPECT_FALSE(pose.IsAiming());
  aiming.SetActive(true);
  aiming.Update(world);
  EXPECT_NEAR(pose.GetAimPosition().y, -5.0f, 1e-3f);  // the old point
}

TEST(AnchorController, EachPolicyTakesItsPartFromTheRequestAndTheRestFromTheAnimation) {
  ORVO::Anim::Pose::Choreographer pose(nullptr);  // no skeleton: the anchor is the root
  const CVector3 animated(1.0f, 2.0f, 0.0f);
  const float animatedHeading = 0.5f;
  struct Case {
    int policy;
    CVector3 position;
    float heading;
  };
  const Case cases[] = {
      {Anchor::CONSTRAIN_NONE, animated, animatedHeading},
      {Anchor::CONSTRAIN_POSITION, CVector3(5.0f, 6.0f, 7.0f), animatedHeading},
      {Anchor::CONSTRAIN_ORIENTATION, animated, 1.25f},
      {Anchor::CONSTRAIN_POSITION_AND_ORIENTATION, CVector3(5.0f, 6.0f, 7.0f), 1.25f},
      {4, animated, animatedHeading},
  };
  for (const Case& c : cases) {
    Anchor anchor;
    anchor.RequestAnchor(CVector3(5.0f, 6.0f, 7.0f), 1.25f, static_cast<Anchor::ConstraintPolicy>(c.policy), false);
    CVector3 position;
    float heading = 0.0f;
    anchor.DetermineConstrainedPositionAndOrientation(1.0f / 30.0f, pose, animated, animatedHeading, position, heading);
    EXPECT_NEAR(position.x, c.position.x, 1e-3f) << c.policy;
    EXPECT_NEAR(position.y, c.position.y, 1e-3f) << c.policy;
    EXPECT_NEAR(position.z, c.position.z, 1e-3f) << c.policy;
    EXPECT_NEAR(heading, c.heading, 2e-3f) << c.policy;
  }
}

TEST(AnchorController, TheAnchorJointStandsOnThePointAndABlendedCorrectionIsRateLimited) {
  kestrel::tools::SkeletonSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseSkeletonSource("joint character_root -1 0 0 0\njoint JO_anchor 0 1 0 0\n", source,
                                                  error))
      << error;
  const testsupport::ConsoleImage image(kestrel::tools::WriteSkeletonImage(source));
  ORVO::Character::Skeleton skeleton;
  skeleton.Bind(ORVO::Character::SkeletonData::Load(image.data(), image.size(), "anchor skeleton"));
  ORVO::Anim::Pose::Choreographer pose(nullptr);
  pose.SetSkeleton(&skeleton);
  // The still pose, evaluated: the anchor joint's record in the output pose.
  pose.AddNullTask(nullptr, false);
  CVector3 root;
  float rootHeading = 0.0f;
  pose.EvalPose(0.0f, root, rootHeading);

  // The joint sits one unit ahead of the root: the root stops one unit short.
  Anchor anchor;
  anchor.RequestAnchor(CVector3(5.0f, 0.0f, 0.0f), 0.0f, Anchor::CONSTRAIN_POSITION, false);
  CVector3 position;
  float heading = 0.0f;
  anchor.DetermineConstrainedPositionAndOrientation(1.0f / 30.0f, pose, CVector3(0.0f, 0.0f, 0.0f), 0.0f, position,
                                                    heading);
  EXPECT_NEAR(position.x, 4.0f, 1e-3f);
  EXPECT_NEAR(position.y, 0.0f, 1e-3f);
  EXPECT_NEAR(heading, 0.0f, 1e-3f);

  // Blended, a correction of a unit across and a unit up: 4/30 across per frame,
  // the height at once.
  pose.SetSkeleton(nullptr);
  anchor.RequestAnchor(CVector3(1.0f, 0.0f, 1.0f), 0.0f, Anchor::CONSTRAIN_POSITION, true);
  anchor.DetermineConstrainedPositionAndOrientation(1.0f / 30.0f, pose, CVector3(0.0f, 0.0f, 0.0f), 0.0f, position,
                                                    heading);
  EXPECT_NEAR(position.z, 1.0f, 1e-4f);
  EXPECT_NEAR(position.x, 0.0943f, 1e-3f);  // 4/30 along (1, 0, 1), its horizontal part
  ORVO::Character::SkeletonData::Reset();
}

}  // namespace
