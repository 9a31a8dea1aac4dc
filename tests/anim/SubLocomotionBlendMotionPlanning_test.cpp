// The sub-locomotion blend: a slide from start to end over the motion graph's
// transition into a core pose no locomotion clip reaches, or half a second without one.
#include <gtest/gtest.h>

#include "anim/LocomotionHeadings.h"
#include "anim/LowResLocomotionPlayBack.h"
#include "anim/SoldierAnimationController.h"
#include "anim/SubLocomotionBlendMotionPlanning.h"
#include "tests/anim/LocomotionFixture.h"

namespace sub_locomotion_blend_test {

constexpr float kPi = 3.14159265f;

class SubLocomotionBlend : public anim_test::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    // Kneeling (99) from high standing (51) is bridged by the pivot clip (a second).
    m_graph = LoadGraph("kneeling", "transition 51 99 kneel\nsubstate kneel\nplay pivot 1\n");
    m_controller.Init(*m_character.skeleton.GetData());
    m_controller.GetChoreographer().SetCorePose(51);
  }
  bool Frame(SubLocomotionBlendMotionPlanning& planner, float seconds) {
    const bool done = planner.Execute(seconds, m_controller);
    m_controller.Update(seconds, m_character.position, m_character.heading, false);
    return done;
  }

  ORVO::Resource::Pointer<ORVO::Character::State> m_graph;
  SoldierAnimationController m_controller{&m_character};
  StartWayPoint m_start{CVector3(0, 0, 0)};
  EndWayPoint m_end{CVector3(2, 0, 0)};
};

TEST_F(SubLocomotionBlend, TheSlideLastsTheTransitionAndEndsExactlyAtTheEnd) {
  m_end.SetOrientationAndCorePose(kPi, 99);
  SubLocomotionBlendMotionPlanning planner(true);
  planner.Init(nullptr, m_start, {}, m_end, m_controller);
  ASSERT_NE(planner.GetPlayback(), nullptr);
  EXPECT_FLOAT_EQ(planner.GetTotalTime(), 1.0f);
  EXPECT_FALSE(Frame(planner, 0.5f));
  EXPECT_NEAR(m_character.position.x, 1.0f, 1e-5f);
  // The start heading is the heading along the slide (+X, 3 pi / 2); half way round
  // the short turn to pi.
  EXPECT_NEAR(m_character.heading, 1.25f * kPi, 1e-5f);
  EXPECT_GT(planner.GetPlayback()->GetTime(), 0.0f);
  EXPECT_TRUE(Frame(planner, 2.0f));
  EXPECT_EQ(m_character.position, CVector3(2, 0, 0));
  EXPECT_EQ(m_character.heading, UTIL::ForceOrientationWithinRangeRadians(kPi));
}

TEST_F(SubLocomotionBlend, WithoutATransitionTheSlideTakesHalfASecond) {
  for (uint32_t pose : {51u, 21u}) {  // the current pose; a pose the graph does not bridge to
    m_end.SetOrientationAndCorePose(0.0f, pose);
    SubLocomotionBlendMotionPlanning planner(true);
    planner.Init(nullptr, m_start, {}, m_end, m_controller);
    EXPECT_EQ(planner.GetPlayback(), nullptr);
    EXPECT_FLOAT_EQ(planner.GetTotalTime(), 0.5f);
  }
}

TEST_F(SubLocomotionBlend, WithoutInterpolationHeJumpsAtHalfTime) {
  m_end.SetOrientationAndCorePose(0.0f, 99);
  SubLocomotionBlendMotionPlanning planner(false);
  planner.Init(nullptr, m_start, {}, m_end, m_controller);
  EXPECT_FALSE(Frame(planner, 0.4f));
  EXPECT_EQ(m_character.position, CVector3(0, 0, 0));
  EXPECT_FALSE(Frame(planner, 0.2f));
  EXPECT_EQ(m_character.position, CVector3(2, 0, 0));
  EXPECT_EQ(planner.GetPlayback()->GetTime(), 0.0f);  // no animation is advanced
}

}  // namespace sub_locomotion_blend_test
