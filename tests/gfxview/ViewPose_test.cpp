// Where a view stands: the yaw turns it about the world's up, the pitch tilts it up
// about its own right axis, and the position is kept.

#include <gtest/gtest.h>

#include "tools/gfxview/ViewPose.h"

namespace {

void ExpectNear(const CVector3& seen, const CVector3& expected) {
  EXPECT_NEAR(seen.x, expected.x, 1e-6f);
  EXPECT_NEAR(seen.y, expected.y, 1e-6f);
  EXPECT_NEAR(seen.z, expected.z, 1e-6f);
}

TEST(ViewPose, YawTurnsLeftAndPitchTiltsTheFrontUp) {
  struct Case {
    float yaw, pitch;
    CVector3 front, up;
  };
  const Case cases[] = {
      {0, 0, {0, 1, 0}, {0, 0, 1}},
      {90, 0, {-1, 0, 0}, {0, 0, 1}},
      {-90, 0, {1, 0, 0}, {0, 0, 1}},
      {0, 90, {0, 0, 1}, {0, -1, 0}},
      {-90, 30, {0.8660254f, 0, 0.5f}, {-0.5f, 0, 0.8660254f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch);
    const CMatrix placed = gfxview::ViewPlacement(CVector3(3, -4, 5), c.yaw, c.pitch);
    ExpectNear(placed.GetFront(), c.front);
    ExpectNear(placed.GetUp(), c.up);
    EXPECT_EQ(placed.GetPos(), CVector3(3, -4, 5));
  }
}

}  // namespace
