// The low-detail planner: the travel speed from the way points, the run cycle fitted a
// whole number of times to the path, the bounded turn, and a soldier walking his
// path frame by frame through his animation controller.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/LocomotionHeadings.h"
#include "anim/LowResLocomotionPlayBack.h"
#include "anim/LowResMotionPlanning.h"
#include "anim/SoldierAnimationController.h"
#include "tests/anim/LocomotionFixture.h"

namespace low_res_motion_planning_test {

using namespace LOCOMOTION;
constexpr float kPi = 3.14159265f;
// At the run's 3 units a second, one such frame covers about 0.05 units.
constexpr float kFrame = 1.0f / 59.94f;

class LowResPlanner : public anim_test::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    LoadGaits();  // run 3 units a second, 3 units a cycle; walk 1.4
    // The gaits are filed and loaded first, because a controller's first Init loads the bank and
    // should find these clips there.
    m_controller.Init(*m_character.skeleton.GetData());
  }
  // One frame as the soldier runs it: the planner, then the controller places him.
  bool Frame(LowResMotionPlanning& planner, float seconds = kFrame) {
    // The planner runs before the controller's update, which writes the character's position and
    // heading; the tests read both from m_character afterwards. The planner's own result, true
    // once the path and the final turn are done, is handed back.
    const bool done = planner.Execute(seconds, m_controller);
    m_controller.Update(seconds, m_character.position, m_character.heading, false);
    return done;
  }

  SoldierAnimationController m_controller{&m_character};
};

// Without any given speed the run's 3 applies. Otherwise the largest one is clamped between 0.7,
// half the walk's 1.4, and 4.5, one and a half times the run. A given 0 thus becomes 0.7, while a
// negative entry means the setter is never called.
TEST_F(LowResPlanner, TheLargestGivenSpeedWinsWithinTheSlowWalkAndTheSprint) {
  const struct {
    float start, middle, end;  // negative: not given
    float speed;
  } cases[] = {
      {-1, -1, -1, 3.0f}, {0, -1, -1, 0.7f}, {10, -1, -1, 4.5f}, {1, 2, -1, 2.0f}, {2, 1, 1.5f, 2.0f}, {-1, -1, 1, 1.0f},
  };
  for (const auto& c : cases) {
    StartWayPoint start(CVector3(0, 0, 0));
    MiddleWayPoint middle(CVector3(0, 5, 0));
    EndWayPoint end(CVector3(0, 10, 0));
    if (c.start >= 0) start.SetSpeed(c.start);
    if (c.middle >= 0) middle.SetSpeed(c.middle);
    if (c.end >= 0) end.SetSpeed(c.end);
    LowResMotionPlanning planner;
    planner.DetermineSpeeed(start, {&middle}, end);
    EXPECT_NEAR(planner.GetSpeed(), c.speed, 1e-5f) << c.start << " " << c.middle << " " << c.end;
  }
}

// The rate stretches the cycles to end with the path. Ten units at 3 a second last 3.33 seconds,
// which three one-second cycles fill at a rate of 0.9. One unit lasts a third of a second, but at
// least one cycle is played, so the rate rises to 3.
TEST_F(LowResPlanner, AWholeNumberOfCyclesSpansThePath) {
  const struct {
    float length;
    float rate;  // cycles x clip duration / (length / speed)
  } cases[] = {{10.0f, 3.0f * 1.0f / (10.0f / 3.0f)}, {1.0f, 1.0f / (1.0f / 3.0f)}};
  for (const auto& c : cases) {
    m_character.position = CVector3(0, 0, 0);
    StartWayPoint start(CVector3(0, 0, 0));
    EndWayPoint end(CVector3(0, c.length, 0));
    LowResMotionPlanning planner;
    planner.Init(nullptr, start, {}, end, m_controller);
    Frame(planner);
    ASSERT_NE(planner.GetPlayback(), nullptr);
    EXPECT_TRUE(planner.GetPlayback()->HasTask());
    EXPECT_FLOAT_EQ(planner.GetPlayback()->GetDuration(), 1.0f);
    EXPECT_NEAR(planner.GetPlaybackRate(), c.rate, 1e-4f) << c.length;
  }
}

// The point 0.05 units from the start is dropped, leaving a, b and the end. A step of 0.6 units
// then passes a at 0.2 and b at 0.4 in a single frame, and the distance left over carries him on
// towards the end instead of being lost at each point.
TEST_F(LowResPlanner, CloseWayPointsAreDroppedAndOneFrameCanPassSeveral) {
  StartWayPoint start(CVector3(0, 0, 0));
  MiddleWayPoint tooClose(CVector3(0.05f, 0, 0));
  MiddleWayPoint a(CVector3(0, 0.2f, 0));
  MiddleWayPoint b(CVector3(0, 0.4f, 0));
  EndWayPoint end(CVector3(0, 5, 0));
  LowResMotionPlanning planner;
  planner.Init(nullptr, start, {&tooClose, &a, &b}, end, m_controller);
  EXPECT_EQ(planner.GetRemainingPoints(), 3);
  Frame(planner, 0.2f);  // 0.6 units
  EXPECT_EQ(planner.GetRemainingPoints(), 1);
  EXPECT_NEAR(m_character.position.y, 0.6f, 1e-5f);
}

TEST_F(LowResPlanner, HeTurnsAtMostThreePiRadiansASecondAndSnapsWhenClose) {
  StartWayPoint start(CVector3(0, 0, 0));
  EndWayPoint end(CVector3(0, 0.05f, 0));  // dropped: only the end heading remains
  end.SetOrientationAndCorePose(kPi / 2.0f, 51);
  LowResMotionPlanning planner;
  planner.Init(nullptr, start, {}, end, m_controller);
  EXPECT_EQ(planner.GetRemainingPoints(), 0);
  EXPECT_FALSE(Frame(planner, 0.1f));
  // The first step turns the full 0.3 pi, 54 of the 90 degrees, so the planner is not done yet.
  EXPECT_NEAR(m_character.heading, 3.0f * kPi * 0.1f, 1e-5f);
  // The 36 degrees left are less than one step's 54, so the heading is set to the target itself;
  // that is why the next check can ask for exact equality.
  EXPECT_TRUE(Frame(planner, 0.1f));
  EXPECT_EQ(m_character.heading, planner.GetSpeed() > 0 ? UTIL::ForceOrientationWithinRangeRadians(kPi / 2.0f)
                                                        : 0.0f);
  EXPECT_EQ(m_character.position, CVector3(0, 0, 0));
}

TEST_F(LowResPlanner, ASoldierWalksAnLShapedPathToItsEndAndLeavesHisHeadingForTheNext) {
  // The second round uses the same controller with a new planner, so whatever the first path left
  // in the controller must not disturb the next one.
  for (int run = 0; run < 2; ++run) {
    m_character.position = CVector3(0, 0, 0);
    m_character.heading = 0.0f;
    StartWayPoint start(CVector3(0, 0, 0));
    MiddleWayPoint corner(CVector3(0, 6, 0));
    EndWayPoint end(CVector3(-4, 6, 0));
    end.SetOrientationAndCorePose(kPi, 722);
    LowResMotionPlanning planner;
    planner.Init(nullptr, start, {&corner}, end, m_controller);
    // Counts only unfinished frames. The limit of 1000 turns a planner that never finishes into a
    // failed expectation rather than an endless loop.
    int frames = 0;
    while (!Frame(planner) && frames < 1000) ++frames;
    // 10 units at 3 a second (200 frames), then a quarter turn at 3 pi a second (10).
    EXPECT_NEAR(frames, 210, 2);
    EXPECT_NEAR(m_character.position.x, -4.0f, 1e-4f);
    EXPECT_NEAR(m_character.position.y, 6.0f, 1e-4f);
    EXPECT_EQ(m_character.heading, UTIL::ForceOrientationWithinRangeRadians(kPi));
    float heading = 0.0f;
    uint32_t pose = 0;
    // Starts at a value other than the expected AD_NONE, so the stored aim has to overwrite it.
    AIM_DIRECTION aim = AD_FORWARD;
    m_controller.GetLocomotionPersistantInfo().GetInfo(heading, pose, aim);
    EXPECT_EQ(heading, m_character.heading);
    EXPECT_EQ(pose, 722u);
    EXPECT_EQ(aim, AD_NONE);
  }
}

// Movement and clip time must advance at both levels of detail, even where the skeleton is left
// alone.
TEST_F(LowResPlanner, ThePoseIsEvaluatedOnlyAtTheDetailedLevels) {
  StartWayPoint start(CVector3(0, 0, 0));
  EndWayPoint end(CVector3(0, 10, 0));
  const ORVO::Character::Skeleton& skeleton = m_controller.GetPoseSkeleton();
  const int pelvis = skeleton.FindJoint("JO_pelvis");
  for (auto level : {CSkinnedRenderNode::SKIN_LOD_BILLBOARD, CSkinnedRenderNode::SKIN_LOD_0}) {
    m_controller.SetLodLevel(level);
    m_controller.GetChoreographer().StartUse();
    // Each level starts from the still pose, so a pose left by the previous round cannot influence
    // the comparison. The controller hands out its skeleton as const, hence the cast.
    const_cast<ORVO::Character::Skeleton&>(skeleton).SetStillPose();
    m_controller.GetChoreographer().StopUse();
    const float before = skeleton.GetMatrix(pelvis)->m[3][2];
    LowResMotionPlanning planner;
    planner.Init(nullptr, start, {}, end, m_controller);
    for (int i = 0; i < 10; ++i) Frame(planner);
    EXPECT_GT(m_character.position.y, 0.0f);
    const float after = skeleton.GetMatrix(pelvis)->m[3][2];
    // Equality is exact here: after ten frames at the billboard level the pelvis matrix element
    // must be untouched.
    if (level == CSkinnedRenderNode::SKIN_LOD_BILLBOARD) {
      EXPECT_EQ(before, after);
    }
    EXPECT_GT(planner.GetPlayback()->GetTime(), 0.0f);
  }
}

// The substate "nothing" holds a message and no clip, so its duration is 0 and there is no length
// to wrap the time by. Five seconds must therefore leave the time at 0.
TEST_F(LowResPlanner, AClipOfNoLengthStaysAtItsStartInsteadOfSpinning) {
  Name("nothing", 0xABF8A614);
  LowResLocomotionPlayBack playback(LocomotionBank::kPackage, 0xABF8A614, m_controller);
  EXPECT_EQ(playback.GetDuration(), 0.0f);
  CVector3 root(0, 0, 0);
  float heading = 0.0f;
  playback.EvalAnimation(5.0f, nullptr, root, heading);
  EXPECT_EQ(playback.GetTime(), 0.0f);
  playback.SetDuration(1.0f);
  // Looping drops whole durations: 2.5 seconds into a one-second clip is 0.5.
  playback.EvalAnimation(2.5f, nullptr, root, heading);
  EXPECT_NEAR(playback.GetTime(), 0.5f, 1e-6f);
  playback.SetLooping(false);
  // Without looping the time stops at the end: 0.5 + 2.5 would be 3, held at the duration of 1.
  playback.EvalAnimation(2.5f, nullptr, root, heading);
  EXPECT_EQ(playback.GetTime(), 1.0f);
}

}  // namespace low_res_motion_planning_test
