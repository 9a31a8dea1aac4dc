// The console screen made current on a 60 Hz console: the 2D draw context over an
// orthographic camera the size of the screen, the fog defaults, one render frame
// left open for the frame loop, and Wait ending that frame and beginning the next.

#include <gtest/gtest.h>

#include "gfxlib/RenderContext.h"
#include "render/CDrawContext.h"
#include "render/CFog.h"
#include "render/CScreenZQGL.h"
#include "tests/support/CurrentScreen.h"

namespace {

class ScreenSetCurrentTest : public testing::Test {
 protected:
  // Start makes the screen current before each test body, and Stop undoes it afterwards, even in
  // the test that has already shut the screen down itself.
  void SetUp() override { current_.Start(); }
  void TearDown() override { current_.Stop(); }
  static void WaitForFrameEnds() { testsupport::CurrentScreen::WaitForFrameEnds(); }

  testsupport::CurrentScreen current_;
  // Declared after current_ because members are initialised in declaration order and this one
  // calls into it. The pointer is taken before SetUp runs Start.
  CScreenZQGL* screen_ = &current_.Screen();
};

TEST_F(ScreenSetCurrentTest, MakesAFullScreenOrthographicDrawContext) {
  ASSERT_NE(screen_->GetOrthographicDrawContext(), nullptr);
  ASSERT_NE(screen_->GetOrthographicCamera(), nullptr);
  const CCamera& camera = *screen_->GetOrthographicCamera();
  EXPECT_FALSE(camera.IsPerspective());
  // Extents are half sizes measured from the centre: 640 / 2 = 320 across and 448 / 2 = 224 down.
  EXPECT_FLOAT_EQ(camera.GetXExtent(), 320.0f);
  EXPECT_FLOAT_EQ(camera.GetYExtent(), 224.0f);
  EXPECT_FLOAT_EQ(camera.GetNearPlane(), 0.0001f);
  EXPECT_FLOAT_EQ(camera.GetFarPlane(), 10000.0f);
  const CViewport& viewport = screen_->GetOrthographicViewport();
  EXPECT_FLOAT_EQ(viewport.Left(), 0.0f);
  EXPECT_FLOAT_EQ(viewport.Top(), 0.0f);
  EXPECT_FLOAT_EQ(viewport.Width(), 640.0f);
  EXPECT_FLOAT_EQ(viewport.Height(), 448.0f);
  EXPECT_EQ(CScreen::m_spScreen, screen_);
  EXPECT_EQ(CScreen::m_sWidth, 640);
  EXPECT_EQ(CScreen::m_sHeight, 448);
}

TEST_F(ScreenSetCurrentTest, SetsTheFogDefaults) {
  EXPECT_EQ(g_fog[0].GetColor().r, 128);
  EXPECT_EQ(g_fog[0].GetColor().g, 128);
  EXPECT_EQ(g_fog[0].GetColor().b, 128);
  EXPECT_EQ(g_fog[0].GetColor().a, 128);
  EXPECT_FLOAT_EQ(g_fog[0].GetStart(), 80.0f);
  EXPECT_FLOAT_EQ(g_fog[0].GetEnd(), 100.0f);
  EXPECT_EQ(g_fog[0].GetMode(), CFog::FOG_MODE_LINEAR);
}

TEST_F(ScreenSetCurrentTest, LeavesOneRenderFrameOpenAndClearing) {
  // The renderer and the graphics library each keep a nesting count, and both must stand at 1,
  // meaning one begin without its end.
  EXPECT_EQ(g_beginEndNestLevel, 1);
  EXPECT_EQ(ZQGL::RenderContext::GetBeginEndNestLevel(), 1);
  EXPECT_TRUE(screen_->GetClear());
  EXPECT_TRUE(ZQGL::RenderContextExtension::GetScreenClearOptimization());
  // The screen's clear setting is passed on to a static flag of the render context, which is why
  // the test reads it there. It is switched on again before the test ends.
  screen_->SetClear(false);
  EXPECT_FALSE(ZQGL::RenderContextExtension::GetScreenClearOptimization());
  screen_->SetClear(true);
}

TEST_F(ScreenSetCurrentTest, WaitAfterFlipEndsTheOpenFrameAndBeginsTheNext) {
  CScreen::m_VblanksToWait = 1;
  CScreen::ResetTimer();
  // Read before Flip, so the difference after Wait covers the whole step from one frame to the
  // next.
  const int frames = ZQGL::RenderContext::gCurrentFrameNumber;
  screen_->Flip();
  EXPECT_GE(screen_->Wait(), 1);
  EXPECT_EQ(ZQGL::RenderContext::gCurrentFrameNumber, frames + 1);
  // The end takes the nesting from 1 to 0 and the new begin brings it back to 1. A level of 0 or 2
  // here would mean the pair was unbalanced.
  EXPECT_EQ(g_beginEndNestLevel, 1);
  EXPECT_EQ(ZQGL::RenderContext::GetBeginEndNestLevel(), 1);
}

TEST_F(ScreenSetCurrentTest, WaitBeforeAnyFlipLeavesTheOpenFrameAlone) {
  const int frames = ZQGL::RenderContext::gCurrentFrameNumber;
  // With no flip pending, Wait still returns 1, but the unchanged frame number shows that it
  // neither ended nor began a frame.
  EXPECT_EQ(screen_->Wait(), 1);
  EXPECT_EQ(ZQGL::RenderContext::gCurrentFrameNumber, frames);
  EXPECT_EQ(g_beginEndNestLevel, 1);
}

TEST_F(ScreenSetCurrentTest, ShutdownGivesEverythingBackAndADeletedNullContextIsFine) {
  screen_->DeleteDrawContext(nullptr);
  // Frame ends still under way are waited for before Shutdown takes the context and device from
  // under them.
  WaitForFrameEnds();
  screen_->Shutdown();
  EXPECT_EQ(screen_->GetOrthographicDrawContext(), nullptr);
  EXPECT_EQ(screen_->GetRenderContext(), nullptr);
  EXPECT_EQ(screen_->GetDevice(), nullptr);
  // Repeated on purpose: with the pointers already null, a second shutdown must do no harm.
  screen_->Shutdown();
}

}  // namespace
