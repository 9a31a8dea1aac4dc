// The locomotion aim-direction controller: sectors with hysteresis, one step at a time
// through forward after the transition time, readiness to fire and the aim modifier.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/AimAnimController.h"
#include "anim/LocomotionBank.h"
#include "anim/SoldierAnimationController.h"
#include "tests/anim/AnimFixture.h"

namespace aim_anim_controller_test {

using namespace LOCOMOTION;
constexpr float kDegree = 3.14159265f / 180.0f;

const char* const kSpine =
    "joint character_root -1 0 0 0\n"
    "joint JO_lumbar1 0 0 0 1\n"
    "joint JO_thoracic 1 0 0 1.3\n"
    "joint JO_aim 2 0 0.3 1.5\n";

class AimDirections : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    m_controller.Init(*BindSkeleton(kSpine));
    m_aim.Init(&m_controller.GetPoseSkeleton());
    m_aim.SetHaveATarget(true);
  }
  void TearDown() override {
    LocomotionBank::Shutdown();
    AnimFixture::TearDown();
  }
  // The target ten units away at the bearing (degrees left of the soldier's heading,
  // who faces +Y from the origin), then one step of the time given.
  void Step(float degrees, float seconds = 0.01f) {
    const float heading = degrees * kDegree;
    m_aim.SetTargetLocation(CVector3(-10.0f * std::sin(heading), 10.0f * std::cos(heading), 0.0f));
    m_aim.ProcessAimState(seconds, m_controller);
  }

  SoldierAnimationController m_controller{&m_character};
  AimAnimController m_aim;
};

TEST(AimSectors, BordersNeedFiveDegreesOfOvershootToChangeSector) {
  const struct {
    AIM_DIRECTION previous;
    float degrees;
    AIM_DIRECTION desired;
  } cases[] = {
      {AD_NONE, 47, AD_LEFT},         {AD_FORWARD, 47, AD_FORWARD}, {AD_FORWARD, 51, AD_LEFT},
      {AD_LEFT, 42, AD_LEFT},         {AD_LEFT, 39, AD_FORWARD},    {AD_FORWARD, -47, AD_FORWARD},
      {AD_FORWARD, -51, AD_RIGHT},    {AD_RIGHT, -41, AD_RIGHT},    {AD_RIGHT, -39, AD_FORWARD},
      {AD_FORWARD, 180, AD_BACKWARD}, {AD_LEFT, 137, AD_LEFT},      {AD_LEFT, 141, AD_BACKWARD},
      {AD_BACKWARD, 133, AD_BACKWARD}, {AD_BACKWARD, 129, AD_LEFT}, {AD_BACKWARD, -129, AD_RIGHT},
      {AD_LEFT, -60, AD_RIGHT},       {AD_FORWARD_OR_NONE, 90, AD_FORWARD_OR_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AimAnimController::WithHysteresis(c.previous, c.degrees * kDegree), c.desired)
        << c.previous << " at " << c.degrees;
  }
}

TEST_F(AimDirections, FromNotAimingToLeftPassesThroughForwardAQuarterSecondEach) {
  Step(90);
  EXPECT_EQ(m_aim.GetDesiredAimDirection(), AD_LEFT);
  EXPECT_EQ(m_aim.GetRequestedAimDirection(), AD_FORWARD);
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_NONE);
  EXPECT_FALSE(m_aim.IsReadyToFire());
  int steps = 0;
  while (m_aim.GetCurrentAimDirection() == AD_NONE && steps < 100) {
    Step(90, 0.1f);
    ++steps;
  }
  EXPECT_EQ(steps, 3);  // the timer falls below 0 on the third tenth
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_FORWARD);
  EXPECT_EQ(m_aim.GetRequestedAimDirection(), AD_LEFT);
  EXPECT_TRUE(m_aim.IsReadyToFire());  // both aim, and the requested one is the one desired
  Step(90, 0.1f);
  EXPECT_NEAR(m_aim.GetTransitionRatio(), 0.6f, 1e-5f);
  Step(90, 0.2f);
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_LEFT);
  EXPECT_TRUE(m_aim.IsReadyToFire());
  EXPECT_TRUE(m_controller.GetAimingControl().IsLocomotionReadyToFire());
  EXPECT_TRUE(m_aim.IsAimModifierActive());
  // The target in his own frame: ten units to his left.
  EXPECT_NEAR(m_aim.GetLocalTarget().x, -10.0f, 1e-4f);
  EXPECT_NEAR(m_aim.GetLocalTarget().y, 0.0f, 1e-4f);
}

TEST_F(AimDirections, ATargetBehindStopsTheAimAndALostTargetReturnsThroughForward) {
  m_aim.ForceDesiredState(AD_FORWARD, true);
  Step(0);
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_FORWARD);
  EXPECT_FALSE(m_aim.IsReadyToFire());  // never while forced
  Step(0);
  EXPECT_TRUE(m_aim.IsReadyToFire());
  Step(180);
  EXPECT_EQ(m_aim.GetDesiredAimDirection(), AD_BACKWARD);
  EXPECT_EQ(m_aim.GetRequestedAimDirection(), AD_NONE);
  EXPECT_FALSE(m_aim.IsReadyToFire());
  EXPECT_FALSE(m_controller.GetAimingControl().IsLocomotionReadyToFire());

  m_aim.ForceDesiredState(AD_LEFT, true);
  m_aim.SetHaveATarget(false);
  m_aim.ProcessAimState(0.01f, m_controller);
  EXPECT_EQ(m_aim.GetDesiredAimDirection(), AD_LEFT);  // the forced value, this once
  m_aim.ProcessAimState(0.01f, m_controller);
  EXPECT_EQ(m_aim.GetDesiredAimDirection(), AD_NONE);
  EXPECT_EQ(m_aim.GetRequestedAimDirection(), AD_FORWARD);
  // A step longer than the transition completes the change and takes the next step.
  m_aim.ProcessAimState(0.3f, m_controller);
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_FORWARD);
  EXPECT_EQ(m_aim.GetRequestedAimDirection(), AD_NONE);
}

TEST_F(AimDirections, ForcingForwardOrNoneAtOnceStraightensALeftAimOnly) {
  m_aim.ForceDesiredState(AD_LEFT, true);
  m_aim.ForceDesiredState(AD_FORWARD_OR_NONE, true);
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_FORWARD);
  EXPECT_EQ(m_aim.GetRequestedAimDirection(), AD_FORWARD);
  m_aim.ForceDesiredState(AD_RIGHT, true);
  m_aim.ForceDesiredState(AD_FORWARD_OR_NONE, true);
  EXPECT_EQ(m_aim.GetCurrentAimDirection(), AD_RIGHT);
  // On the next update a forced forward-or-none turns a sideways wish forward.
  Step(90);
  EXPECT_EQ(m_aim.GetDesiredAimDirection(), AD_FORWARD);
}

}  // namespace aim_anim_controller_test
