#pragma once
// A graphics device with one screen context whose frames go through the command
// processor into a GPU pipeline and its embedded frame buffer, for the tests of the
// device, the frame cycle and the viewports. Helpers wait for the GPU and read the
// external frame buffer back as RGB and compare it with a checked-in picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/os/OSInterrupt.h"
#include "platform/vi/FramePresenter.h"
#include "platform/vi/VI.h"
#include "tests/support/FrameEnds.h"
#include "tests/support/RgbPng.h"

namespace gfxtest {

class GraphicsFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    VIInit();
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(pipeline.get());
    device = new ZQGL::Device;
    ASSERT_NE(device, nullptr);
    device->Init();
    context = device->NewRenderContext();
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    WaitForFrameEnds();
    delete device;
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(nullptr);
    ZQGL::RenderContextExtension::SetVolatileBufferSize(65536);
  }

  static void WaitForFrameEnds() { testsupport::WaitForFrameEnds(); }
  static bool Flag(const bool& flag) { return testsupport::ReadFlag(flag); }

  // The external frame buffer as RGB, three bytes a pixel.
  std::vector<uint8_t> XfbRgb() {
    void* xfb = nullptr;
    GXRenderModeObj* mode = nullptr;
    context->Extension().GetXFBInformation(xfb, mode);
    const uint32_t width = VIFrameBufferWidth(*mode);
    std::vector<uint8_t> rgb(size_t{width} * mode->xfbHeight * 3);
    kestrel::vi::XfbToRgb(static_cast<const uint8_t*>(xfb), width, mode->xfbHeight, rgb.data());
    return rgb;
  }

  // Compares the external frame buffer with tests/gfxlib/images/<name>.png; with
  // KESTREL_WRITE_IMAGES set, writes the picture there instead.
  void ExpectPicture(const std::string& name) {
    testsupport::ExpectPicture(XfbRgb(), std::string(KESTREL_SOURCE_DIR "/tests/gfxlib/images/") + name + ".png");
  }

  std::unique_ptr<kestrel::gx::EmbeddedFrameBuffer> buffer = std::make_unique<kestrel::gx::EmbeddedFrameBuffer>();
  std::unique_ptr<kestrel::gx::GpuPipeline> pipeline = std::make_unique<kestrel::gx::GpuPipeline>(*buffer);
  ZQGL::Device* device = nullptr;
  ZQGL::RenderContext* context = nullptr;
};

// A 4 x 4 texture of four 2 x 2 squares (red, green / blue, white), tiled for the
// GPU; the caller frees it with SHAPE_memfree.
inline void* QuadrantTexture() {
  void* linear = SHAPE_create(4, 4, 32, 0, 0, 0x400, 0, 0);
  if (linear == nullptr) return nullptr;
  const uint8_t colours[4][4] = {{255, 255, 0, 0}, {255, 0, 255, 0}, {255, 0, 0, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) std::memcpy(SHAPE_getpixeladr(linear, x, y, 0), colours[(y / 2) * 2 + x / 2], 4);
  }
  void* tiled = SHAPE_swizzle(linear);
  SHAPE_memfree(linear);
  return tiled;
}

// A screen-sized viewport in screen space (one unit a pixel) over the context's frame
// buffers, with every GPU command passing through `recorder` (a command sink built
// over the pipeline that keeps what the test looks at, then draws).
template <typename Recorder>
class ScreenViewFrame : public GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
    context->SetSyncToVBL(true);
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(&recorder);
    screen = context->NewViewPort();
    screen->SetShape(0, 0, 640, 448, 0, 1);
    screen->SetOrthographicScreenSpace(0, 1);
    screen->SetBackgroundColour(ZQGL::Colour{30, 30, 40, 255});
    // The colour the display copy last cleared to outlives the device of an earlier
    // test, whose new frame buffers were cleared to black: forget it so the first
    // clear is drawn.
    ZQGLInternal::ViewPortPrivate::gScreenColour = ZQGL::Colour{0x12, 0x34, 0x56, 0x78};
  }
  void TearDown() override {
    WaitForFrameEnds();
    kestrel::gx::SetCommandSink(pipeline.get());
    context->DeleteViewPort(screen);
    GraphicsFrame::TearDown();
  }

  // `count` frames (the first shows only after the second's copy), each clearing the
  // screen and running `draw` inside the viewport.
  void Frames(const std::function<void()>& draw, int count = 2) {
    for (int frame = 0; frame < count; ++frame) {
      context->BeginFrame();
      screen->BeginView();
      screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
      draw();
      screen->EndView();
      context->EndFrame();
    }
    WaitForFrameEnds();
  }

  Recorder recorder{*pipeline};
  ZQGL::ViewPort* screen = nullptr;
};

}  // namespace gfxtest
