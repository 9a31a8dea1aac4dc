// The matrices a draw context derives from its camera, viewport and screen, and the
// projection of world points to screen points.

#include <gtest/gtest.h>

#include "DrawContextFixture.h"

using drawtest::DrawContextTest;

namespace {

// The screen's depth maximum for depth format 1, over 32.
constexpr float kDepth = static_cast<float>(0x7FFFFF) / 32.0f;

TEST_F(DrawContextTest, ScreenViewToScreenMapsHalfSizesDepthAndTheGuardBandCentre) {
  const CMatrix& m = screen.GetTMViewToScreen();
  const float expected[4][4] = {{320, 0, 0, 0}, {0, -224, 0, 0}, {0, 0, -kDepth, 0}, {2048, 2048, kDepth, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.m[r][c], expected[r][c]) << r << "," << c;
}

TEST_F(DrawContextTest, ClipToScreenIsClipToViewTimesViewToScreen) {
  // Identity camera matrices: world-to-screen equals clip-to-screen.
  const CMatrix& m = context->GetTMClipToScreen();
  EXPECT_FLOAT_EQ(m.m[0][0], 640.0f * 320.0f);
  EXPECT_FLOAT_EQ(m.m[1][1], 448.0f * -224.0f);
  EXPECT_FLOAT_EQ(m.m[3][0], 639.0f * 320.0f + 2048.0f);
  EXPECT_FLOAT_EQ(m.m[3][1], -447.0f * -224.0f + 2048.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], kDepth);
  EXPECT_FLOAT_EQ(context->GetTMWorldToScreen().m[3][0], m.m[3][0]);
}

TEST_F(DrawContextTest, SetViewportRecomputesClipAndWorldToScreen) {
  CViewport half(320, 0, 640, 448, 4);
  context->SetViewport(half);
  EXPECT_FLOAT_EQ(context->GetTMClipToScreen().m[0][0], 320.0f * 320.0f);
  EXPECT_FLOAT_EQ(context->GetTMWorldToScreen().m[3][0], 959.0f * 320.0f + 2048.0f);
}

TEST_F(DrawContextTest, SetCameraRecomputesWorldToClipOnly) {
  CCamera moved;
  moved.SetPosition(CVector3(5, 0, 0));
  moved.UpdateWorldToCamera();
  context->SetCamera(moved);
  EXPECT_FLOAT_EQ(context->GetTMWorldToClip().m[3][0], -5.0f);
  EXPECT_FLOAT_EQ(context->GetTMWorldToScreen().m[3][0], 639.0f * 320.0f + 2048.0f);
  context->SetViewport(viewport);
  EXPECT_FLOAT_EQ(context->GetTMWorldToScreen().m[3][0], (639.0f - 5.0f * 640.0f) * 320.0f + 2048.0f);
}

struct ProjectCase {
  CVector3 world;
  CVector3 screen;
};

class ProjectPointTest : public DrawContextTest, public testing::WithParamInterface<ProjectCase> {};

// Identity camera matrices: clip equals the world point with w = 1, except where
// the projection below makes w zero.
TEST_P(ProjectPointTest, MapsClipSpaceOntoTheViewport) {
  CViewport quarter(100, 50, 300, 150, 5);
  context->SetViewport(quarter);
  CVector3 out(0, 0, 0);
  context->ProjectPoint(GetParam().world, out);
  EXPECT_FLOAT_EQ(out.x, GetParam().screen.x);
  EXPECT_FLOAT_EQ(out.y, GetParam().screen.y);
  EXPECT_FLOAT_EQ(out.z, GetParam().screen.z);
}

INSTANTIATE_TEST_SUITE_P(Points, ProjectPointTest,
                         testing::Values(ProjectCase{{0, 0, 0.5f}, {200, 100, 0.5f}},
                                         ProjectCase{{1, 1, 0}, {300, 50, 0}},
                                         ProjectCase{{-1, -0.5f, 2}, {100, 125, 2}}));

TEST_F(DrawContextTest, ProjectPointInTheCameraPlaneIsNotDivided) {
  // Perspective: clip w is camera-space z over the near distance, so z = 0 gives 0.
  camera.SetNearPlane(1.0f);
  camera.SetPerspective(0.5f, 0.5f);
  camera.UpdateCameraToClip();
  const CMatrix& p = camera.GetCameraToClip();
  const CVector3 world(2, 3, 0);
  ASSERT_EQ(world.x * p.m[0][3] + world.y * p.m[1][3] + p.m[3][3], 0.0f);
  const float cx = world.x * p.m[0][0] + world.y * p.m[1][0] + p.m[3][0];
  const float cy = world.x * p.m[0][1] + world.y * p.m[1][1] + p.m[3][1];
  CVector3 out(0, 0, 0);
  context->ProjectPoint(world, out);
  EXPECT_FLOAT_EQ(out.x, (1.0f + cx) * 0.5f * 640.0f);
  EXPECT_FLOAT_EQ(out.y, (1.0f - cy) * 0.5f * 448.0f);
}

}  // namespace
