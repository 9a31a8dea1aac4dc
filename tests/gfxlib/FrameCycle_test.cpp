// The frame cycle: with retrace sync the GPU stops before the display copy until a
// retrace, without it the frame end is processed as soon as the GPU gets there; the
// screen stays black until the first processed frame end; the volatile buffers
// alternate and keep their reserve; tokens of visibility tests and debug tokens.

#include <gtest/gtest.h>

#include "GraphicsFrameFixture.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/RenderContextPrivate.h"

using gfxtest::GraphicsFrame;
using ZQGL::RenderContextExtension;
using ZQGL::RenderContextExtensionBase;
using ZQGLInternal::RenderContextPrivate;

namespace {

class FrameCycleTest : public GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
  }
  void Frame() {
    context->BeginFrame();
    context->EndFrame();
  }
};

}  // namespace

TEST_F(FrameCycleTest, WithRetraceSyncTheGpuWaitsBeforeTheCopyUntilTheNextRetrace) {
  context->SetSyncToVBL(true);
  Frame();  // the first frame end does not wait
  EXPECT_FALSE(kestrel::gx::CommandProcessorWaitIdle());  // stopped at the frame end
  EXPECT_TRUE(Flag(RenderContextPrivate::gDrawsDone));
  EXPECT_FALSE(Flag(RenderContextPrivate::gEndFrameProcessed));
  EXPECT_FALSE(Flag(RenderContextPrivate::gWaitingForEndFrameToken));  // token came before
  const uint32_t retrace = VIGetRetraceCount();
  VIWaitForRetrace();
  EXPECT_TRUE(kestrel::gx::CommandProcessorWaitIdle());
  EXPECT_TRUE(Flag(RenderContextPrivate::gEndFrameProcessed));
  EXPECT_FALSE(Flag(RenderContextPrivate::gDrawsDone));
  EXPECT_EQ(VIGetRetraceCount(), retrace + 1);
}

TEST_F(FrameCycleTest, WithoutRetraceSyncTheFrameEndIsProcessedWhenTheGpuGetsThere) {
  context->SetSyncToVBL(false);
  const uint32_t retrace = VIGetRetraceCount();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(kestrel::gx::CommandProcessorWaitIdle());
  EXPECT_TRUE(Flag(RenderContextPrivate::gEndFrameProcessed));
  EXPECT_EQ(VIGetRetraceCount(), retrace);  // no frame waited for the video
}

TEST_F(FrameCycleTest, EachEndFrameWaitsForThePreviousFrameEndOneRetraceApart) {
  context->SetSyncToVBL(true);
  Frame();
  const uint32_t retrace = VIGetRetraceCount();
  const int frameNumber = ZQGL::RenderContext::gCurrentFrameNumber;
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(VIGetRetraceCount(), retrace + 4);
  EXPECT_EQ(ZQGL::RenderContext::gCurrentFrameNumber, frameNumber + 4);
  EXPECT_EQ(RenderContextPrivate::gBeginEndNestLevel, 0);
}

TEST_F(FrameCycleTest, ScreenStaysBlackUntilTheFirstFrameEndIsProcessed) {
  VIWaitForRetrace();
  EXPECT_TRUE(VIIsBlack());
  EXPECT_EQ(context->Private().mBlackFrameCountdown, 1);
  Frame();
  WaitForFrameEnds();
  VIWaitForRetrace();
  EXPECT_FALSE(VIIsBlack());
  EXPECT_EQ(context->Private().mBlackFrameCountdown, 0);
}

TEST_F(FrameCycleTest, VolatileBuffersAlternateEachFrameAndRecordTheirFill) {
  ZQGL::GCBuffer* first = RenderContextExtension::GetCurrentVolatileBuffer();
  ASSERT_NE(RenderContextExtension::ReserveVolatile(1000), nullptr);
  Frame();
  ZQGL::GCBuffer* second = RenderContextExtension::GetCurrentVolatileBuffer();
  EXPECT_NE(first, second);
  EXPECT_EQ(second->Used(), 0u);
  Frame();
  EXPECT_EQ(RenderContextExtension::GetCurrentVolatileBuffer(), first);
  EXPECT_EQ(first->Used(), 0u);
  EXPECT_EQ(first->mhighWater, 1000u);
}

TEST_F(FrameCycleTest, ReservationsAreAlignedAndPastTheReserveWaitAndStartAgain) {
  ZQGL::GCBuffer* buffer = RenderContextExtension::GetCurrentVolatileBuffer();
  const uint32_t capacity = buffer->mcapacity;  // 65,536
  uint8_t* a = RenderContextExtension::ReserveVolatile(10);
  uint8_t* b = RenderContextExtension::ReserveVolatile(10);
  EXPECT_EQ(a, buffer->mbegin);
  EXPECT_EQ(b, buffer->mbegin + 32);
  // Up to capacity - 20,480 a reservation continues; past it, it starts again.
  const uint32_t limit = capacity - RenderContextExtension::kVolatileReserve;
  ASSERT_NE(RenderContextExtension::ReserveVolatile(limit - 64), nullptr);
  EXPECT_EQ(buffer->Used(), limit);
  const int frameNumber = ZQGL::RenderContext::gCurrentFrameNumber;
  EXPECT_EQ(RenderContextExtension::ReserveVolatile(8), buffer->mbegin + limit);
  EXPECT_EQ(RenderContextExtension::ReserveVolatile(8), buffer->mbegin);  // waited, restarted
  EXPECT_EQ(ZQGL::RenderContext::gCurrentFrameNumber, frameNumber + 5);
  EXPECT_EQ(RenderContextExtension::ReserveVolatile(capacity + 1), nullptr);
}

TEST_F(FrameCycleTest, VisibilityResultBecomesValidOnceTheGpuPassedItsToken) {
  // Forget what an earlier run of this test left behind.
  RenderContextPrivate::gVisibilityValid[3] = false;
  RenderContextExtensionBase::gVisibilityTestStarted = false;
  uint16_t passed = 7, submitted = 7;
  EXPECT_FALSE(RenderContextExtensionBase::StopVisibilityTest(3));  // never started
  EXPECT_FALSE(RenderContextExtensionBase::GetVisibilityTestResult(3, passed, submitted));
  EXPECT_EQ(passed, 0);
  EXPECT_EQ(submitted, 0);
  RenderContextExtensionBase::StartVisibilityTest();
  EXPECT_FALSE(RenderContextExtensionBase::StopVisibilityTest(4096));  // no such test
  EXPECT_TRUE(RenderContextExtensionBase::StopVisibilityTest(3));
  EXPECT_TRUE(kestrel::gx::CommandProcessorWaitIdle());  // the token released the GPU
  EXPECT_TRUE(RenderContextExtensionBase::GetVisibilityTestResult(3, passed, submitted));
  EXPECT_EQ(RenderContextPrivate::gLastToken, 0x4003);
  Frame();
  WaitForFrameEnds();
}

TEST_F(FrameCycleTest, FrameEndAndVisibilityBreakpointsAreReleasedInFifoOrder) {
  context->SetSyncToVBL(true);
  Frame();
  // Queued behind the stopped frame end: a test, then the next frame end.
  context->BeginFrame();
  RenderContextExtensionBase::StartVisibilityTest();
  ASSERT_TRUE(RenderContextExtensionBase::StopVisibilityTest(9));
  uint16_t passed = 0, submitted = 0;
  // Whether the first frame end is still held here depends on whether the main thread
  // waited on the FIFO meanwhile (the clock moves to the retrace then), so only the
  // state after the next frame end is checked.
  context->EndFrame();  // waits for the first frame end (a retrace)
  EXPECT_FALSE(kestrel::gx::CommandProcessorWaitIdle());  // at the second frame end
  EXPECT_TRUE(RenderContextExtensionBase::GetVisibilityTestResult(9, passed, submitted));
  EXPECT_EQ(RenderContextPrivate::gGPBreakPointHead, (RenderContextPrivate::gGPBreakPointTail + 1) % 128);
  WaitForFrameEnds();
}

TEST_F(FrameCycleTest, DebugTokensCycleWithoutReachingTheFrameOrVisibilityTokens) {
  RenderContextPrivate::gCurrentToken = 0xDFFE;
  RenderContextExtension::SendDebugToken();
  EXPECT_EQ(RenderContextPrivate::gCurrentToken, 0xDFFF);
  RenderContextExtension::SendDebugToken();
  EXPECT_EQ(RenderContextPrivate::gCurrentToken, 0x8001);
  EXPECT_TRUE(kestrel::gx::CommandProcessorWaitIdle());
  EXPECT_EQ(RenderContextPrivate::gLastToken, 0x8001);
  RenderContextPrivate::gCurrentToken = 0x8000;
}

TEST(MotionBlur, QuadAlphaIs224TimesTheFactorAndNeverWrapsPast255) {
  struct Case {
    float factor;
    uint8_t alpha;
  };
  const Case cases[] = {{1.0f, 224}, {0.5f, 112}, {0.0f, 0}, {-1.0f, 0}, {1.2f, 255}, {40.0f, 255}};
  for (const Case& c : cases) EXPECT_EQ(ZQGL::RenderContext::MotionBlurAlpha(c.factor), c.alpha) << c.factor;
}
