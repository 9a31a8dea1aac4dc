// View frustums: which points and spheres each of the ten planes keeps, the guard
// band's wider side planes, the viewport's vertical offset, explicit volumes, and
// moving a camera-space frustum into world space.

#include <gtest/gtest.h>

#include <cmath>

#include "core/CMatrix.h"
#include "core/VOP.h"
#include "render/CCamera.h"
#include "render/CFrustum.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

namespace {

// Inside (or touching) a plane: the sphere's centre lies at most its radius beyond.
bool SphereInside(const CPlane& plane, const CVector3& centre, float radius) {
  return plane.normal.Dot(centre) - plane.d <= radius;
}

// Which planes keep the point, as a bit per plane.
unsigned InsideMask(const CFrustum& frustum, const CVector3& p, float radius = 0.0f) {
  unsigned mask = 0;
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    if (SphereInside(frustum.GetPlane(i), p, radius)) mask |= 1u << i;
  }
  return mask;
}

constexpr unsigned kAll = (1u << CFrustum::kPlaneCount) - 1;
unsigned AllBut(int plane) { return kAll & ~(1u << plane); }

class FrustumTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedWidth_ = CScreen::m_sWidth;
    savedHeight_ = CScreen::m_sHeight;
    CScreen::m_sWidth = 640;
    CScreen::m_sHeight = 480;
    // A 90 degree square view, near 1, far 100.
    camera_.SetNearPlane(1.0f);
    camera_.SetFarPlane(100.0f);
    camera_.SetPerspective(0.785398163f, 0.785398163f);
  }
  void TearDown() override {
    CScreen::m_sWidth = savedWidth_;
    CScreen::m_sHeight = savedHeight_;
  }

  int32_t savedWidth_ = 0;
  int32_t savedHeight_ = 0;
  CCamera camera_;
  CScreen screen_{SCREEN_WIDTH_640, EFrameFormat{0}, EDepthFormat{0}};
  CViewport viewport_{0.0f, 0.0f, 640.0f, 480.0f, 0};
};

// Guard band slopes at this screen: 2047.9375 x 2 / 640 = 6.3998 across and
// 2047.9375 x 2 / 480 = 8.5331 up.
TEST_F(FrustumTest, PlanesKeepThePointsOfTheViewAndTheGuardBand) {
  struct Case {
    CVector3 point;  // camera space
    unsigned inside;
  };
  const Case cases[] = {
      {{0.0f, 50.0f, 0.0f}, kAll},
      {{0.0f, 0.5f, 0.0f}, AllBut(CFrustum::kNear)},
      {{0.0f, 101.0f, 0.0f}, AllBut(CFrustum::kFar)},
      {{-60.0f, 50.0f, 0.0f}, AllBut(CFrustum::kLeft)},
      {{300.0f, 50.0f, 0.0f}, AllBut(CFrustum::kRight)},
      {{0.0f, 50.0f, 60.0f}, AllBut(CFrustum::kTop)},
      {{0.0f, 50.0f, -400.0f}, AllBut(CFrustum::kBottom)},
      {{330.0f, 50.0f, 0.0f}, AllBut(CFrustum::kRight) & ~(1u << CFrustum::kGuardRight)},
      {{0.0f, 50.0f, -430.0f}, AllBut(CFrustum::kBottom) & ~(1u << CFrustum::kGuardBottom)},
  };
  CFrustum frustum;
  frustum.Set(camera_, screen_, viewport_);
  for (const Case& c : cases) {
    EXPECT_EQ(InsideMask(frustum, c.point), c.inside)
        << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST_F(FrustumTest, SphereStraddlingASidePlaneIsKeptByIt) {
  CFrustum frustum;
  frustum.Set(camera_, screen_, viewport_);
  const CVector3 centre(-53.0f, 50.0f, 0.0f);  // 3 / sqrt 2 = 2.12 beyond the left plane
  EXPECT_FALSE(SphereInside(frustum.GetPlane(CFrustum::kLeft), centre, 2.0f));
  EXPECT_TRUE(SphereInside(frustum.GetPlane(CFrustum::kLeft), centre, 2.2f));
}

TEST_F(FrustumTest, EveryPlaneHasAUnitNormal) {
  CFrustum frustum;
  frustum.Set(camera_, screen_, viewport_);
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    EXPECT_NEAR(frustum.GetPlane(i).normal.Length(), 1.0f, 1e-6f) << i;
  }
}

TEST_F(FrustumTest, ViewportVerticalOffsetTiltsTopAndBottomTogether) {
  viewport_.SetOffsets(0.0f, 0.5f);
  CFrustum frustum;
  frustum.Set(camera_, screen_, viewport_);
  // With the offset the view reaches z = 1.5 y up and only z = -0.5 y down.
  EXPECT_TRUE(SphereInside(frustum.GetPlane(CFrustum::kTop), CVector3(0.0f, 10.0f, 14.0f), 0.0f));
  EXPECT_FALSE(SphereInside(frustum.GetPlane(CFrustum::kBottom), CVector3(0.0f, 10.0f, -6.0f), 0.0f));
  EXPECT_TRUE(SphereInside(frustum.GetPlane(CFrustum::kBottom), CVector3(0.0f, 10.0f, -4.0f), 0.0f));
}

TEST_F(FrustumTest, ExplicitVolumeKeepsItsNearDistanceAndCopiesTheSides) {
  CFrustum frustum;
  frustum.Set(0.2f, 0.2f, -70.0f, 500.0f, nullptr);
  EXPECT_EQ(frustum.GetPlane(CFrustum::kNear).d, -70.0f);
  EXPECT_EQ(frustum.GetPlane(CFrustum::kFar).d, 500.0f);
  EXPECT_EQ(InsideMask(frustum, CVector3(0.0f, 60.0f, 0.0f)), AllBut(CFrustum::kNear));
  EXPECT_EQ(InsideMask(frustum, CVector3(0.0f, 100.0f, 0.0f)), kAll);
  for (int side = CFrustum::kLeft; side <= CFrustum::kBottom; ++side) {
    EXPECT_EQ(frustum.GetPlane(side + 4).normal, frustum.GetPlane(side).normal);
    EXPECT_EQ(frustum.GetPlane(side + 4).d, frustum.GetPlane(side).d);
  }
}

// The view looks along +y: both forms put the near plane `n` ahead of the eye, so a
// point just past it is kept and one just short of it is not.
TEST_F(FrustumTest, BothFormsKeepTheSameSideOfTheNearPlane) {
  for (const float nearDistance : {0.1f, 1.0f, 70.0f}) {
    SCOPED_TRACE(nearDistance);
    camera_.SetNearPlane(nearDistance);
    CFrustum fromCamera;
    fromCamera.Set(camera_, screen_, viewport_);
    CFrustum explicitVolume;
    explicitVolume.Set(camera_.GetXExtent(), camera_.GetYExtent(), -nearDistance, 100.0f, &viewport_);
    const CPlane* nearPlanes[] = {&fromCamera.GetPlane(CFrustum::kNear), &explicitVolume.GetPlane(CFrustum::kNear)};
    for (const CPlane* plane : nearPlanes) {
      EXPECT_TRUE(SphereInside(*plane, CVector3(0.0f, nearDistance * 1.01f, 0.0f), 0.0f));
      EXPECT_FALSE(SphereInside(*plane, CVector3(0.0f, nearDistance * 0.99f, 0.0f), 0.0f));
      EXPECT_FALSE(SphereInside(*plane, CVector3(0.0f, -nearDistance * 1.01f, 0.0f), 0.0f));
    }
    EXPECT_EQ(fromCamera.GetPlane(CFrustum::kNear).normal, explicitVolume.GetPlane(CFrustum::kNear).normal);
    EXPECT_EQ(fromCamera.GetPlane(CFrustum::kNear).d, explicitVolume.GetPlane(CFrustum::kNear).d);
  }
}

TEST_F(FrustumTest, WorldFrustumKeepsWhatTheCameraSees) {
  camera_.SetPosition(CVector3(10.0f, 20.0f, 5.0f));
  camera_.Yaw(1.5707963f);
  camera_.Pitch(0.2f);
  CFrustum world;
  world.Set(camera_, screen_, viewport_);
  world.Transform(camera_.GetTMLocalToWorld());
  CFrustum local;
  local.Set(camera_, screen_, viewport_);
  const CVector3 points[] = {{0.0f, 50.0f, 0.0f}, {0.0f, 0.5f, 0.0f},    {0.0f, 101.0f, 0.0f},
                             {-60.0f, 50.0f, 0.0f}, {330.0f, 50.0f, 0.0f}, {0.0f, 50.0f, 60.0f}};
  for (const CVector3& p : points) {
    const CVector3 inWorld = camera_.GetTMLocalToWorld().TransformPoint(p);
    EXPECT_EQ(InsideMask(world, inWorld), InsideMask(local, p)) << p.x << " " << p.y << " " << p.z;
  }
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    EXPECT_NEAR(world.GetPlane(i).normal.Length(), 1.0f, 1e-5f) << i;
  }
}

TEST_F(FrustumTest, ScreenOfNoSizeGivesAGuardBandOnTheViewEdges) {
  CScreen::m_sWidth = 0;
  CScreen::m_sHeight = 0;
  CFrustum frustum;
  frustum.Set(camera_, screen_, viewport_);
  for (int side = CFrustum::kLeft; side <= CFrustum::kBottom; ++side) {
    EXPECT_EQ(frustum.GetPlane(side + 4).normal, frustum.GetPlane(side).normal) << side;
  }
}

}  // namespace
