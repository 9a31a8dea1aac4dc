// Screen contexts: frame-buffer sizes and placement for the TV mode, the checks that
// stop a bad size, the render mode's origin and pixel format, and the settings that
// freeze once the GPU is set up.

#include <gtest/gtest.h>

#include <cstring>

#include "GraphicsFrameFixture.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/RenderContextPrivate.h"
#include "platform/arena/ConsoleArena.h"

using gfxtest::GraphicsFrame;
using ZQGLInternal::RenderContextPrivate;

namespace {

class RenderContextTest : public GraphicsFrame {
 protected:
  // Both values are static and outlive the context, so a render mode chosen in one test would
  // otherwise carry over into the next. They are reset once the base class has finished its own
  // clean-up.
  void TearDown() override {
    GraphicsFrame::TearDown();
    RenderContextPrivate::gRenderMode = nullptr;
    RenderContextPrivate::gOverScanYAdjust = 0;
  }
};

}  // namespace

// The size is 640 x 448 pixels at two bytes each.
TEST_F(RenderContextTest, NtscFrameBufferOf640By448IsBlackAndTakes573440Bytes) {
  context->SetupFrameBuffers();
  void* xfb = nullptr;
  GXRenderModeObj* mode = nullptr;
  context->Extension().GetXFBInformation(xfb, mode);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(context->Private().mXFBSize, 573440u);
  EXPECT_EQ(mode->fbWidth, 640);
  EXPECT_EQ(mode->efbHeight, 448);
  EXPECT_EQ(mode->xfbHeight, 448);
  EXPECT_TRUE(kestrel::InConsoleArena(xfb, 573440));
  const auto* bytes = static_cast<const uint8_t*>(xfb);
  // Two pixels share four bytes in the external frame buffer: luma 0x10 is black and chroma 0x80
  // is neutral. Zero bytes would not show as black.
  const uint8_t black[4] = {0x10, 0x80, 0x10, 0x80};
  // Checks the first two groups and the last one, 573440 - 4 = 573436, so a clear that stops short
  // is noticed.
  for (uint32_t i : {0u, 4u, 573436u}) EXPECT_EQ(std::memcmp(bytes + i, black, 4), 0) << i;
  EXPECT_EQ(VIGetCurrentFrameBuffer(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(xfb)));
  EXPECT_EQ(context->GetBackBufferDepth(), 24);
}

// 630 is not a multiple of 16, so a line is rounded up to 640 pixels and the buffer is as large as
// for the full width.
TEST_F(RenderContextTest, WidthOf630StillTakesWhole16PixelLines) {
  context->SetSize(630, 448);
  context->SetupFrameBuffers();
  EXPECT_EQ(context->Private().mXFBSize, 573440u);
}

// A 640 x 448 picture centred in 720 x 480 starts at 40, 16. Before set-up, the large offsets are
// held at 0 and 32. Afterwards the offset is added to the centred origin: 40 + 5 = 45 and 16 - 5 =
// 11.
TEST_F(RenderContextTest, VideoOriginIsClampedAndOffsetBeforeSetUp) {
  context->Extension().SetVideoOrigin(-100, 50);
  EXPECT_EQ(context->Private().mVideoOriginX, 0);
  EXPECT_EQ(context->Private().mVideoOriginY, 32);
  context->SetupFrameBuffers();
  EXPECT_EQ(context->Private().mpRenderMode->viXOrigin, 0);
  EXPECT_EQ(context->Private().mpRenderMode->viYOrigin, 32);
  context->Extension().SetVideoOrigin(5, -5);  // after set-up: straight into the mode
  EXPECT_EQ(context->Private().mpRenderMode->viXOrigin, 45);
  EXPECT_EQ(context->Private().mpRenderMode->viYOrigin, 11);
}

TEST_F(RenderContextTest, AntiAliasedModeGives16BitBuffers) {
  // Works on a copy, so the library's mode table is left as it was for other tests.
  GXRenderModeObj mode = GXNtsc480IntDf;
  mode.aa = 1;
  // The mode has to be given before the frame buffers are set up, as the pixel format follows from
  // it. With anti-aliasing, GX stores 16-bit colour and 16-bit depth.
  context->Extension().SetRenderMode(mode, 16);
  context->SetupFrameBuffers();
  EXPECT_EQ(context->GetBackBufferDepth(), 16);
  EXPECT_EQ(context->GetZBufferDepth(), 16);
}

// The sizes asked for before set-up must survive later calls, because the buffers have already
// been allocated from them. A stored size that changed afterwards would no longer match the real
// capacity, which is checked for each volatile buffer too.
TEST_F(RenderContextTest, FifoAndVolatileSizesFreezeAtSetUp) {
  context->Extension().SetFifoSize(0x20000);
  ZQGL::RenderContextExtension::SetVolatileBufferSize(0x30000);
  context->SetupFrameBuffers();
  context->Extension().SetFifoSize(0x10000);
  ZQGL::RenderContextExtension::SetVolatileBufferSize(0x8000);
  EXPECT_EQ(context->Private().mFifoSize, 0x20000u);
  EXPECT_EQ(ZQGL::RenderContextExtension::gVolatileBufferSize, 0x30000u);
  for (ZQGL::GCBuffer* buffer : ZQGL::RenderContextExtension::gVolatileBuffers) {
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->mcapacity, 0x30000u);
  }
}

// No viewport is current here, so the setters have nothing to apply the fog to; they must still
// keep the values for the getters to return.
TEST_F(RenderContextTest, FogSetterWithoutCurrentViewportOnlyStores) {
  ZQGL::RenderContextExtension& fog = context->Extension();
  fog.SetFogEnable(true);
  fog.SetFogStart(10);
  fog.SetFogEnd(90);
  fog.SetFogColour(ZQGL::Colour{1, 2, 3, 4});
  EXPECT_TRUE(fog.GetFogEnable());
  EXPECT_EQ(fog.GetFogStart(), 10);
  EXPECT_EQ(fog.GetFogEnd(), 90);
  EXPECT_EQ(fog.GetFogColour(), (ZQGL::Colour{1, 2, 3, 4}));
}

TEST(RenderContextDeathTest, BadFrameBufferSizesStopWithTheirMessages) {
  // In this style each death test runs in a freshly started process, so state left by earlier
  // tests does not reach the checks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    float width, height;
    const char* message;
  };
  // Each size breaks one limit and keeps within the others: 650 is too wide, 450 too tall, 126
  // below the minimum though even, and 301 odd though within range.
  const Case cases[] = {
      {650, 448, "must not exceed the width of the VI"},
      {640, 450, "must be less than the external frame buffer height"},
      {640, 126, "minimum of 128 pixels"},
      {640, 301, "multiple of 2"},
  };
  for (const Case& c : cases) {
    // The body runs in the child process and has to start memory and video itself, since this test
    // has no fixture. Nothing is freed because the process is expected to end in
    // SetupFrameBuffers; the message is matched against its error output.
    EXPECT_DEATH(
        {
          VOP_startmemory();
          VIInit();
          auto* device = new ZQGL::Device;
          ZQGL::RenderContext* context = device->NewRenderContext();
          context->SetSize(c.width, c.height);
          context->SetupFrameBuffers();
        },
        c.message)
        << c.width << "x" << c.height;
  }
}
