// A locomotion clip played on the high-resolution planner's path: the generic hit
// reaction laid over the hit-reaction joints and ended after its span, the pose status
// during a change of aim, the clip's rate following the speed profile, and the real
// time a finished task leaves for the next.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/AimAnimController.h"
#include "anim/AnimTask.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionPlayBack.h"
#include "anim/PathRepresentation.h"
#include "anim/ReflexBoneMaskManager.h"
#include "anim/SoldierAnimationController.h"
#include "anim/SpeedRepresentation.h"
#include "anim/data/PoseBuffer.h"
#include "tests/anim/LocomotionFixture.h"

namespace locomotion_playback_test {

using namespace LOCOMOTION;
using ORVO::Character::kPoseRotation;
using ORVO::Character::kPoseTranslation;
using ORVO::Character::PoseJoint;

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

// The locomotion skeleton with a chest, which hit reactions move, over the pelvis,
// which they do not.
constexpr const char* kSkeleton =
    "joint character_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_thoracic 1 0 0 0.3\n"
    "joint JO_ball_L 1 -0.1 0 -0.9\n"
    "joint JO_ball_R 1 0.1 0 -0.9\n";
constexpr int kPelvis = 1;
constexpr int kChest = 2;
// The flinch: half a second bending the chest back 40 degrees and dropping the pelvis.
constexpr const char* kFlinch =
    "clip flinch 0.5\nkeys 0 15\njoint JO_thoracic\npos 0 0 0.3\nturn 1 0 0 -40\njoint JO_pelvis\npos 0 0 0.5\n";
constexpr float kFlinchSpan = LocomotionPlayBack::kHitReactionSpan * 0.5f;

class ClipPlayback : public anim_test::LocomotionFixture {
 protected:
  ClipPlayback() {
    m_skeletonSource = kSkeleton;
    m_clipSource += kFlinch;
  }
  void SetUp() override {
    LocomotionFixture::SetUp();
    // The state of the reactions, "FixedFire", and its substate known by id alone.
    m_reflexes = LoadGraph("FixedFire", "substate @0xB7C04189\nplay flinch 1\n");
    ASSERT_TRUE(m_reflexes);
    LoadGaits();
    m_controller.Init(*m_character.skeleton.GetData());
  }
  void TearDown() override {
    ORVO::Anim::Pose::ReflexBoneMaskManager::Reset();
    LocomotionFixture::TearDown();
  }

  const LocomotionData& Run() const { return *LocomotionBank::GetInstance().SearchForwardMotionData(MS_RUN); }

  // The run at half its length with the reaction at the reflex time (which the call
  // may end); the pose in `pose`, the status returned.
  int Evaluate(LocomotionPlayBack& playback, const AimAnimController& aim, int reflexType, float& reflexTime) {
    CVector3 root;
    float heading = 0.0f;
    ORVO::Anim::Pose::TaskPointer noStartBlend;
    int status = 0;
    playback.EvalAnimationAbs(0.5f, &m_character.skeleton, m_pose.data, root, heading, aim, 0.0f, noStartBlend,
                              reflexType, reflexTime, status);
    return status;
  }

  // How far a joint of the pose is turned about x, in degrees.
  float TurnAboutX(int joint) const {
    const float* rotation = PoseJoint(m_pose.data, joint) + kPoseRotation;
    return 2.0f * std::atan2(rotation[0], rotation[3]) / kDegree;
  }
  float Height(int joint) const { return PoseJoint(m_pose.data, joint)[kPoseTranslation + 2]; }

  ORVO::Resource::Pointer<ORVO::Character::State> m_reflexes;
  SoldierAnimationController m_controller{&m_character};
  ORVO::Character::PoseBuffer m_pose;
};

// Over four times the flinch's length the walk fades out of the chest in the first
// fifth, leaves it to the flinch until the last fifth and fades back in; the pelvis,
// no hit-reaction joint, keeps the walk throughout. Past the span the reflex time goes
// back to 0 and the walk alone is played.
TEST_F(ClipPlayback, AHitReactionTakesOverTheHitJointsForTheMiddleOfItsSpanAndThenEnds) {
  LocomotionPlayBack playback(Run());
  ASSERT_NE(playback.GetSlotTask(0), nullptr);
  AimAnimController aim;
  const struct {
    float share;       // of the span
    float chestTurn;   // degrees
    float timeAfter;   // the reflex time the evaluation leaves
  } cases[] = {
      {0.0f, 0.0f, 0.0f},           {0.1f, -20.0f, 0.1f * kFlinchSpan}, {0.2f, -40.0f, 0.2f * kFlinchSpan},
      {0.5f, -40.0f, 0.5f * kFlinchSpan}, {0.9f, -20.0f, 0.9f * kFlinchSpan}, {1.25f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    float reflexTime = c.share * kFlinchSpan;
    Evaluate(playback, aim, ReflexReactions::kHitReaction, reflexTime);
    EXPECT_NEAR(TurnAboutX(kChest), c.chestTurn, 0.05f) << c.share;
    EXPECT_NEAR(Height(kPelvis), 1.0f, 1e-5f) << c.share;
    EXPECT_NEAR(reflexTime, c.timeAfter, 1e-6f) << c.share;
  }
  // Without a reaction asked for, the chest walks whatever the reflex time.
  float reflexTime = 0.5f * kFlinchSpan;
  Evaluate(playback, aim, ReflexReactions::kNoReflex, reflexTime);
  EXPECT_NEAR(TurnAboutX(kChest), 0.0f, 1e-4f);
}

// During a change of aim the pose is mainly the not-aiming variant (status 2) while
// more than a tenth of its weight is that variant's: from not aiming to aiming until
// the change's ratio falls to 0.1, and back from aiming once it falls below 0.9.
TEST_F(ClipPlayback, TheStatusDuringAChangeOfAimSaysWhenTheNotAimingVariantLeads) {
  LocomotionPlayBack playback(Run());
  const struct {
    const char* name;
    AIM_DIRECTION from, to;
    float seconds;  // into the change (0.25 seconds long)
    int status;
  } cases[] = {
      {"raising, at once", AD_NONE, AD_FORWARD, 0.0f, ReflexReactions::kNotAiming},
      {"raising, ratio 0.2", AD_NONE, AD_FORWARD, 0.2f, ReflexReactions::kNotAiming},
      {"raising, ratio 0.08", AD_NONE, AD_FORWARD, 0.23f, ReflexReactions::kOrdinary},
      {"lowering, at once", AD_FORWARD, AD_NONE, 0.0f, ReflexReactions::kOrdinary},
      {"lowering, ratio 0.96", AD_FORWARD, AD_NONE, 0.01f, ReflexReactions::kOrdinary},
      {"lowering, ratio 0.8", AD_FORWARD, AD_NONE, 0.05f, ReflexReactions::kNotAiming},
  };
  for (const auto& c : cases) {
    AimAnimController aim;
    aim.ForceDesiredState(c.from, true);
    aim.ProcessAimState(0.0f, m_controller);
    aim.ForceDesiredState(c.to, false);
    aim.ProcessAimState(0.0f, m_controller);
    ASSERT_EQ(aim.GetCurrentAimDirection(), c.from) << c.name;
    ASSERT_EQ(aim.GetRequestedAimDirection(), c.to) << c.name;
    aim.ForceDesiredState(c.to, false);
    aim.ProcessAimState(c.seconds, m_controller);
    ASSERT_EQ(aim.GetCurrentAimDirection(), c.from) << c.name;
    float reflexTime = 0.0f;
    EXPECT_EQ(Evaluate(playback, aim, ReflexReactions::kNoReflex, reflexTime), c.status) << c.name;
  }
}

// A task of the run on a straight path whose speed profile asks for 1.5 times the run
// from distance 20 to 30 (the way points there ask for the sprint).
class RunTask : public ClipPlayback {
 protected:
  void SetUp() override {
    ClipPlayback::SetUp();
    m_start.SetOrientationAndCorePose(0.0f, kMovingCorePose);
    m_start.SetSpeed(RunSpeed());
    m_sprintFrom.SetSpeed(1.5f * RunSpeed());
    m_sprintTo.SetSpeed(1.5f * RunSpeed());
    m_end.SetSpeed(RunSpeed());
    ASSERT_TRUE(m_path.Build(m_start, {&m_sprintFrom, &m_sprintTo}, m_end));
    m_speeds.AddGivenSpeeds(m_start, {&m_sprintFrom, &m_sprintTo}, m_end);
    m_speeds.DoInitialProcessing(m_start, m_end, m_path);
  }
  static float RunSpeed() { return LocomotionBank::GetInstance().GetMotionSpeed(MS_RUN); }

  // One step of dt seconds of a task from `start` whose clip has `elapsed` seconds
  // played; dt is what the step leaves for the next task.
  bool Step(AnimTask& task, float& dt) {
    float distance = 0.0f;
    float reflexTime = 0.0f;
    int status = 0;
    ORVO::Anim::Pose::TaskPointer noStartBlend;
    AnimTask::Frame frame{&dt,     &m_character.skeleton, &m_path,     &m_start,    &m_end,
                          &m_aim,  &m_speeds,             &distance,   0.0f,        &noStartBlend,
                          false,   ReflexReactions::kNoReflex, &reflexTime, &status};
    CVector3 position;
    float heading = 0.0f;
    return task.GetDataFromTicked(frame, position, heading);
  }

  StartWayPoint m_start{CVector3(0, 0, 0)};
  MiddleWayPoint m_sprintFrom{CVector3(0, 20, 0)};
  MiddleWayPoint m_sprintTo{CVector3(0, 30, 0)};
  EndWayPoint m_end{CVector3(0, 40, 0)};
  PathRepresentation m_path;
  SpeedRepresentation m_speeds;
  AimAnimController m_aim;
};

// The clip's time runs at the profile's speed over the gait's: 1.5 times as fast
// where the profile asks for 1.5 times the run. A step that crosses the clip's end
// finishes the task and leaves the next task the real time left of the frame (the
// clip time left divided by the rate).
TEST_F(RunTask, TheClipRunsAtTheProfilesRateAndAFinishedTaskLeavesTheRealTimeLeft) {
  ASSERT_NEAR(m_speeds.GetSpeedFromDistance(5.0f), RunSpeed(), 1e-4f);
  ASSERT_NEAR(m_speeds.GetSpeedFromDistance(25.0f), 1.5f * RunSpeed(), 1e-4f);
  const float duration = Run().GetDuration();
  const struct {
    const char* name;
    float start;        // the task's start distance
    float rate;         // the profile's speed there over the run's
  } places[] = {{"at the run", 5.0f, 1.0f}, {"at 1.5 times the run", 25.0f, 1.5f}};
  for (const auto& place : places) {
    AnimTask task(place.start, 3.0f);
    ASSERT_TRUE(task.SetAnimation(&Run())) << place.name;
    task.SetEndDistance(place.start + 3.0f);
    float dt = 0.1f;
    EXPECT_FALSE(Step(task, dt)) << place.name;
    EXPECT_NEAR(task.GetElapsed(), 0.1f * place.rate, 1e-5f) << place.name;
    EXPECT_NEAR(dt, 0.1f, 1e-6f) << place.name;

    // 0.03 clip seconds before the end, a step of 0.1 seconds uses 0.03 / rate of them.
    task.SetElapsed(duration - 0.03f);
    dt = 0.1f;
    EXPECT_TRUE(Step(task, dt)) << place.name;
    EXPECT_NEAR(task.GetElapsed(), duration, 1e-6f) << place.name;
    EXPECT_NEAR(dt, 0.1f - 0.03f / place.rate, 1e-5f) << place.name;
  }
}

}  // namespace locomotion_playback_test
