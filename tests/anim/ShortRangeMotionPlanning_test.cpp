// The short-range planner: turns cut into pieces of about 45 degrees, steps of the
// bank's step length in the direction the end heading makes of the move, a fade
// between core poses, blends into and out of the moving pose, and the moves played
// frame by frame through the soldier's animation controller.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/LocomotionHeadings.h"
#include "anim/ShortRangeMotionPlanning.h"
#include "anim/ShortRangeTasks.h"
#include "anim/SoldierAnimationController.h"
#include "tests/anim/LocomotionFixture.h"

namespace short_range_test {

using namespace LOCOMOTION;
constexpr float kDegree = 3.14159265f / 180.0f;
constexpr float kFrame = 1.0f / 59.94f;

TEST(ShortRangeSteps, TheStepTypeAndBodyHeadingFollowTheTravelAgainstTheEndHeading) {
  const struct {
    float travel;
    STEP_TYPE step;
    float body;
  } cases[] = {
      {0, ST_FORWARD, 0},       {44, ST_FORWARD, 44},   {46, ST_SIDE_LEFT, 316}, {134, ST_SIDE_LEFT, 44},
      {136, ST_BACKWARD, 316},  {180, ST_BACKWARD, 0},  {-90, ST_SIDE_RIGHT, 0}, {-136, ST_BACKWARD, 44},
  };
  for (const auto& c : cases) {
    const float travel = UTIL::ForceOrientationWithinRangeRadians(c.travel * kDegree);
    EXPECT_EQ(ShortRangeMotionPlanning::GetStepDirection(travel, 0.0f), c.step) << c.travel;
    EXPECT_NEAR(ShortRangeMotionPlanning::GetStepOrientation(travel, c.step), c.body * kDegree, 1e-5f) << c.travel;
  }
}

class ShortRange : public anim_test::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    LoadGaits();
    Name("step", 0xCD833ECB);       // forward, high standing
    Name("stepright", 0x06412B9D);  // right, high standing
    Name("turnleft", 0x16DD8F17);
    Name("turnright", 0x9031529D);
    Name("walk", 0x39366897);       // forward, low standing (1.4 long)
    Name("walk", 0xC8B542BD);       // the run's entry from low standing
    Bank().Load(m_character.skeleton);
    LocomotionBank::Shutdown();
    Bank().Load(m_character.skeleton);
    m_controller.Init(*m_character.skeleton.GetData());
  }
  bool Frame(ShortRangeMotionPlanning& planner) {
    const bool done = planner.Execute(kFrame, m_controller);
    m_controller.Update(kFrame, m_character.position, m_character.heading, false);
    return done;
  }
  int Play(ShortRangeMotionPlanning& planner) {
    int frames = 0;
    while (!Frame(planner) && frames < 2000) ++frames;
    return frames;
  }
  static StartWayPoint Start(CVector3 at, float degrees, uint32_t pose = 51) {
    StartWayPoint start(at);
    start.SetOrientationAndCorePose(degrees * kDegree, pose);
    return start;
  }
  static EndWayPoint End(CVector3 at, float degrees, uint32_t pose = 51) {
    EndWayPoint end(at);
    end.SetOrientationAndCorePose(degrees * kDegree, pose);
    return end;
  }

  SoldierAnimationController m_controller{&m_character};
};

TEST_F(ShortRange, AHundredDegreesOnTheSpotAreTwoLeftTurnsOfFifty) {
  // A stance a stationary animation left (another heading, a pose of no class) is not
  // what the next move starts from once this one has ended.
  m_controller.GetLocomotionPersistantInfo().SetInfo(2.5f, 99, AD_NONE);
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 0), {}, End({0, 0, 0}, 100), m_controller);
  ASSERT_EQ(planner.GetTasks().size(), 2u);
  for (ShortRangeTask* task : planner.GetTasks()) {
    auto* turn = dynamic_cast<ShortRangeTurn*>(task);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->GetClip()->GetStepType(), ST_TURN_LEFT);
    EXPECT_NEAR(UTIL::ChangeBetween(turn->GetStartHeading(), turn->GetEndHeading()), 50 * kDegree, 1e-5f);
  }
  const int frames = Play(planner);
  EXPECT_NEAR(frames, 72, 2);  // two turns of 0.6 seconds
  EXPECT_NEAR(UTIL::ChangeBetween(m_character.heading, 100 * kDegree), 0.0f, 1e-4f);
  EXPECT_NEAR(m_character.position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(m_character.position.y, 0.0f, 1e-5f);
  float heading = 0.0f;
  uint32_t pose = 0;
  AIM_DIRECTION aim = AD_FORWARD;
  m_controller.GetLocomotionPersistantInfo().GetInfo(heading, pose, aim);
  EXPECT_NEAR(UTIL::ChangeBetween(heading, 100 * kDegree), 0.0f, 1e-5f);
  EXPECT_EQ(pose, 51u);
  EXPECT_EQ(aim, AD_NONE);
}

TEST_F(ShortRange, TheSetUpMakesItsClipTasksOnTheSoldiersChoreographerWithNoneCurrent) {
  m_choreographer.StopUse();
  ASSERT_EQ(ORVO::Anim::Pose::Choreographer::Current(), nullptr);
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 0), {}, End({0, 1.2f, 0}, 90), m_controller);
  EXPECT_EQ(ORVO::Anim::Pose::Choreographer::Current(), nullptr);
  m_choreographer.StartUse();
  // Two turns of 45 degrees and two steps, none of them left out for want of a task.
  EXPECT_EQ(planner.GetTasks().size(), 4u);
}

TEST_F(ShortRange, TwentyDegreesGetNoTurnAndTheFirstStepTakesThemUp) {
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 20), {}, End({0, 1.8f, 0}, 0), m_controller);
  ASSERT_EQ(planner.GetTasks().size(), 3u);  // three steps of 0.6
  for (ShortRangeTask* task : planner.GetTasks()) EXPECT_NE(dynamic_cast<ShortRangeStep*>(task), nullptr);
  Frame(planner);
  EXPECT_GT(m_character.heading, 15 * kDegree);  // still turned by nearly all of it
  Play(planner);
  EXPECT_NEAR(m_character.position.x, 0.0f, 1e-4f);
  EXPECT_NEAR(m_character.position.y, 1.8f, 1e-4f);
  EXPECT_NEAR(UTIL::ChangeBetween(m_character.heading, 0.0f), 0.0f, 1e-4f);
}

TEST_F(ShortRange, AMoveOffToTheRightIsSideStepsFacingTheEndHeading) {
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 0), {}, End({1.0f, 0, 0}, 0), m_controller);
  ASSERT_EQ(planner.GetTasks().size(), 2u);
  auto* step = dynamic_cast<ShortRangeStep*>(planner.GetTasks()[0]);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetClip()->GetStepType(), ST_SIDE_RIGHT);
  int frames = 0;
  while (!Frame(planner) && frames < 500) {
    EXPECT_NEAR(UTIL::ChangeBetween(m_character.heading, 0.0f), 0.0f, 1e-3f) << frames;
    ++frames;
  }
  EXPECT_NEAR(m_character.position.x, 1.0f, 1e-4f);
  EXPECT_NEAR(m_character.position.y, 0.0f, 1e-4f);
}

TEST_F(ShortRange, AMoveShorterThanHalfAStepOnlyTurnsToTheStepsBody) {
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 90), {}, End({0.2f, 0, 0}, 0), m_controller);
  ASSERT_EQ(planner.GetTasks().size(), 2u);  // a quarter turn to the right, in two
  for (ShortRangeTask* task : planner.GetTasks()) EXPECT_NE(dynamic_cast<ShortRangeTurn*>(task), nullptr);
  Play(planner);
  EXPECT_NEAR(UTIL::ChangeBetween(m_character.heading, 0.0f), 0.0f, 1e-4f);
  EXPECT_NEAR(m_character.position.x, 0.0f, 1e-4f);
}

TEST_F(ShortRange, AChangeOfStandingPoseFadesTheFirstStepFromThePreviousPose) {
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 0), {}, End({0, 1.4f, 0}, 0, 21), m_controller);
  ASSERT_EQ(planner.GetTasks().size(), 1u);
  auto* step = dynamic_cast<ShortRangeStep*>(planner.GetTasks()[0]);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetClip()->GetCorePose(), CP_STAND_LOW);
  EXPECT_TRUE(step->FadesFromPreviousPose());
  Play(planner);
  EXPECT_NEAR(m_character.position.y, 1.4f, 1e-4f);
}

TEST_F(ShortRange, ABlendIntoTheMovingPoseAcceleratesFromRestToTheRunSpeed) {
  const struct {
    uint32_t startPose;
    float duration;  // 3 units: from rest 2d / run speed; at the run speed d / run speed
  } cases[] = {{21, 2.0f}, {722, 1.0f}};
  for (const auto& c : cases) {
    ShortRangeMotionPlanning planner;
    planner.Init(nullptr, Start({0, 0, 0}, 0, c.startPose), {}, End({0, 3, 0}, 0, 722), m_controller);
    ASSERT_EQ(planner.GetTasks().size(), 1u);
    auto* blend = dynamic_cast<ShortRangeBlend*>(planner.GetTasks()[0]);
    ASSERT_NE(blend, nullptr);
    EXPECT_NEAR(blend->GetDuration(), c.duration, 1e-5f) << c.startPose;
    m_character.position = CVector3(0, 0, 0);
    Play(planner);
    EXPECT_NEAR(m_character.position.y, 3.0f, 1e-4f) << c.startPose;
  }
}

TEST_F(ShortRange, AStartPoseOfNoClassWaitsForTheGraphsPoseChange) {
  ASSERT_TRUE(ORVO::Anim::Pose::TaskFactory::RegisterFactory(
      ShortRangeMotionPlanning::kPoseChangeState, ShortRangeMotionPlanning::kPoseChangeSubstate,
      m_package->GetSubstate(m_package->GetSubstateIndex("step"))));
  ShortRangeMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 0, 99), {}, End({0, 0.6f, 0}, 0), m_controller);
  ASSERT_EQ(planner.GetTasks().size(), 1u);
  EXPECT_TRUE(planner.IsWaitingForPoseChange());
  EXPECT_FALSE(dynamic_cast<ShortRangeStep*>(planner.GetTasks()[0])->FadesFromPreviousPose());
  for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(Frame(planner));
  EXPECT_TRUE(planner.IsWaitingForPoseChange());
  EXPECT_GT(m_character.position.y, 0.0f);  // the graph's clip moves him meanwhile
  Play(planner);
  EXPECT_FALSE(planner.IsWaitingForPoseChange());
  EXPECT_NEAR(m_character.position.y, 0.6f, 1e-4f);  // the step ends on the end way point
}

}  // namespace short_range_test
