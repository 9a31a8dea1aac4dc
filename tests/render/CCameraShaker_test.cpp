// Camera shakes: the preset table, linear decay to rest, which running shakes a new
// one replaces, and the axes directional and random shakes turn the view about.

#include <gtest/gtest.h>

#include <cmath>

#include "core/CMatrix.h"
#include "core/VOP.h"
#include "render/CCamera.h"
#include "render/CCameraShaker.h"

namespace {

using Init = CCameraShaker::CameraShakeInitalizer;

void ExpectVectorNear(const CVector3& actual, const CVector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The shaker under test belongs to camera_, so shaker_ has to stay declared after it: members are
// built in declaration order, and the reference needs a camera that already exists.
class CameraShakerTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    camera_.Initialize(0);
  }
  CCamera camera_;
  CCameraShaker& shaker_ = camera_.GetShaker();
};

TEST(CameraShakePresets, TableGivesMagnitudeCyclesAndDuration) {
  struct Case {
    int type;
    Init expected;
  };
  const Case cases[] = {
      {0, {0.6f, 4.0f, 10.0f}}, {3, {1.25f, 3.0f, 30.0f}}, {5, {3.0f, 8.0f, 55.0f}},
      {9, {0.25f, 1.0f, 6.0f}}, {14, {0.5f, 20.0f, 6.0f}}, {19, {1.0f, 4.0f, 6.0f}},
  };
  for (const Case& c : cases) {
    Init init;
    CCameraShaker::getshakeparams(c.type, init);
    EXPECT_EQ(init.magnitude, c.expected.magnitude) << c.type;
    EXPECT_EQ(init.cycles, c.expected.cycles) << c.type;
    EXPECT_EQ(init.duration, c.expected.duration) << c.type;
  }
}

// The initialiser is seeded with values of its own, so a write by the lookup would show. A caller
// that may pass such a type must fill the initialiser beforehand, since it gets back what it put
// in.
TEST(CameraShakePresets, TypeOutsideTheTableLeavesTheInitialiserUntouched) {
  for (int type : {20, 57, -1}) {
    Init init{7.0f, 8.0f, 9.0f};
    CCameraShaker::getshakeparams(type, init);
    EXPECT_EQ(init.magnitude, 7.0f);
    EXPECT_EQ(init.duration, 9.0f);
  }
}

// After 10 of 30, 20 remain and the magnitude is 1.25 x 20 / 30, about 0.833. The next step of 25
// is longer than the 20 left, so the time stops at exactly 0 and does not reach -5.
TEST_F(CameraShakerTest, MagnitudeFallsLinearlyToRestOverTheDuration) {
  shaker_.start(Init{1.25f, 3.0f, 30.0f}, nullptr);
  CMatrix m(true);
  shaker_.update(10.0f, m);
  EXPECT_FLOAT_EQ(shaker_.GetRemainingTime(), 20.0f);
  EXPECT_FLOAT_EQ(shaker_.GetMagnitude(), 1.25f * 20.0f / 30.0f);
  shaker_.update(25.0f, m);  // past the end
  EXPECT_EQ(shaker_.GetRemainingTime(), 0.0f);
  EXPECT_EQ(shaker_.GetMagnitude(), 0.0f);
}

// Ten steps of 2 use up 20 of the 55, so the shake is still running when the matrix is checked.
// The unit length and zero dot product show that repeated turns add no scale or skew.
TEST_F(CameraShakerTest, ShakeTurnsTheAxesButNeverMovesTheCamera) {
  shaker_.start(Init{3.0f, 8.0f, 55.0f}, nullptr);
  CMatrix m(true);
  m.SetPos(CVector3(5.0f, 6.0f, 7.0f));
  for (int frame = 0; frame < 10; ++frame) shaker_.update(2.0f, m);
  EXPECT_EQ(m.GetPos(), CVector3(5.0f, 6.0f, 7.0f));
  EXPECT_NE(m.GetFront(), CVector3(0.0f, 1.0f, 0.0f));
  EXPECT_NEAR(m.GetFront().Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(m.GetFront().Dot(m.GetUp()), 0.0f, 1e-5f);
}

// A rate found by dividing by this duration would be infinite or NaN, and would spread through the
// rotation rows.
TEST_F(CameraShakerTest, ZeroDurationShakeHasNoRatesAndLeavesTheViewFinite) {
  shaker_.start(Init{1.0f, 4.0f, 0.0f}, nullptr);
  CMatrix m(true);
  shaker_.update(1.0f, m);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) EXPECT_TRUE(std::isfinite(m.m[row][column]));
  }
}

// The first shake has no direction and the second has one, so IsDirectional tells which of them is
// running. Both duration and magnitude must be at least those of the running shake: 100 long but
// only 1.0 strong loses to 55 and 2.0, while an exact tie replaces it.
TEST_F(CameraShakerTest, RunningShakeIsReplacedOnlyByOneAsLongAndAsStrong) {
  struct Case {
    const char* name;
    Init next;
    bool replaces;
  };
  const Case cases[] = {
      {"stronger but shorter", {3.0f, 8.0f, 30.0f}, false},
      {"longer but weaker", {1.0f, 8.0f, 100.0f}, false},
      {"equal", {2.0f, 8.0f, 55.0f}, true},
      {"longer and stronger", {2.5f, 8.0f, 60.0f}, true},
  };
  const CVector3 fromAbove(0.0f, 0.0f, 1.0f);
  for (const Case& c : cases) {
    // A new shaker for each case, or a shake that took over in one row would be the one to beat in
    // the next.
    CCameraShaker shaker;
    shaker.start(Init{2.0f, 8.0f, 55.0f}, nullptr);
    shaker.start(c.next, &fromAbove);
    EXPECT_EQ(shaker.IsDirectional(), c.replaces) << c.name;
  }
}

// Each expected axis is a unit vector at right angles to its direction, so the input lengths 3 and
// 2 drop out. The camera is yawed and moved first, which shows that the axis is found in the
// camera's frame but given in world space.
TEST_F(CameraShakerTest, DirectionalShakeTurnsAboutTheAxisAcrossTheBlow) {
  struct Case {
    CVector3 direction;  // camera space
    CVector3 axis;       // camera space
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},  // straight down onto the camera
      {{0.0f, 0.0f, -3.0f}, {1.0f, 0.0f, 0.0f}},  // straight up
      {{2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},   // from the side
      {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},  // from ahead
  };
  camera_.Yaw(0.9f);
  camera_.SetPosition(CVector3(40.0f, 0.0f, 3.0f));
  camera_.BeginUpdate(1.0f);
  const CMatrix& toWorld = camera_.GetTMLocalToWorld();
  for (const Case& c : cases) {
    CCameraShaker shaker;
    shaker.SetTarget(&camera_);
    const CVector3 world = toWorld.TransformVector(c.direction);
    shaker.start(Init{1.0f, 2.0f, 30.0f}, &world);
    ASSERT_TRUE(shaker.IsDirectional());
    ExpectVectorNear(shaker.GetAxis(), toWorld.TransformVector(c.axis), 1e-5f);
  }
}

TEST_F(CameraShakerTest, DirectionalKickFromAbovePitchesTheViewDown) {
  const CVector3 fromAbove(0.0f, 0.0f, 1.0f);
  shaker_.start(Init{1.0f, 2.0f, 30.0f}, &fromAbove);
  CMatrix m(true);
  // A quarter of the way in: the phase has run from 4 pi to 3 pi (sine 0), and the
  // magnitude is 0.75, so the kick is 0.75 x 0.05 x 0.5.
  shaker_.update(7.5f, m);
  // This comes to 0.01875, so the front vector tips to about (0, 0.99982, -0.01875). The turn is
  // about the x axis, which is why the right vector stays put.
  const float angle = 0.75f * 0.05f * 0.5f;
  ExpectVectorNear(m.GetFront(), CVector3(0.0f, std::cos(angle), -std::sin(angle)), 1e-5f);
  ExpectVectorNear(m.GetRight(), CVector3(1.0f, 0.0f, 0.0f), 1e-6f);
}

// The pointer is not null here, so it is the length of 0.0005 that makes the shaker treat the blow
// as having no direction.
TEST_F(CameraShakerTest, TinyDirectionGivesARandomShake) {
  const CVector3 tiny(0.0f, 0.0005f, 0.0f);
  shaker_.start(Init{1.0f, 2.0f, 30.0f}, &tiny);
  EXPECT_FALSE(shaker_.IsDirectional());
}

}  // namespace
