// The oriented-box view test of a procedural system's bounds: a box is outside a plane
// only when its centre's signed distance exceeds the half axes' summed reach along the
// plane's normal, so a box turned away from the plane is culled nearer to it.

#include <gtest/gtest.h>

#include "effects/ParticleVisibility.h"

namespace {

TEST(ParticleVisibility, ABoxIsOutsideOnlyBeyondItsReach) {
  // Plane x = 10, normal +x (out of the volume).
  const CPlane plane(CVector3(1, 0, 0), 10.0f);
  const CVector3 longX(4, 0, 0), shortY(0, 1, 0), shortZ(0, 0, 1);
  // The long axis turned 45 degrees about z: 4 units along (x + y) / sqrt 2.
  const CVector3 turned(2.828427f, 2.828427f, 0);
  const struct {
    const char* name;
    CVector3 centre;
    CVector3 axes[3];
    bool outside;
    float reach;  // along +x
  } cases[] = {
      {"inside", CVector3(0, 0, 0), {longX, shortY, shortZ}, false, 4.0f},
      {"touching", CVector3(14, 0, 0), {longX, shortY, shortZ}, false, 4.0f},
      {"beyond", CVector3(14.5f, 0, 0), {longX, shortY, shortZ}, true, 4.0f},
      {"turned near", CVector3(12.5f, 0, 0), {turned, shortY, shortZ}, false, 2.828427f},
      {"turned beyond", CVector3(12.9f, 0, 0), {turned, shortY, shortZ}, true, 2.828427f},
      {"unturned there", CVector3(12.9f, 0, 0), {longX, shortY, shortZ}, false, 4.0f},
      {"flat box", CVector3(10.5f, 0, 0), {CVector3(0, 0, 0), shortY, shortZ}, true, 0.0f},
  };
  for (const auto& c : cases) {
    const ParticleBounds box{c.centre, {c.axes[0], c.axes[1], c.axes[2]}};
    EXPECT_EQ(box.IsOutside(plane), c.outside) << c.name;
    EXPECT_NEAR(box.Reach(CVector3(1, 0, 0)), c.reach, 1e-5f) << c.name;
  }
}

}  // namespace
