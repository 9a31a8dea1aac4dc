#pragma once
// The console screen made current for a test, drawing through the software GPU into
// its embedded frame buffer: shows the open frame, reads it back as RGB, and compares
// it with a checked-in picture. Tests hold one as a member and call Start in SetUp
// (after anything the screen reads) and Stop in TearDown.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/RenderContext.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/vi/FramePresenter.h"
#include "platform/vi/VI.h"
#include "render/CScreenZQGL.h"
#include "tests/support/FrameEnds.h"
#include "tests/support/RgbPng.h"

namespace testsupport {

class CurrentScreen {
 public:
  void Start() {
    VOP_startmemory();
    VIInit();
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(pipeline_.get());
    CScreen::ForgetFlipForTests();
    g_beginEndNestLevel = 0;
    screen_->SetCurrent();
  }
  void Stop() {
    WaitForFrameEnds();
    screen_->Shutdown();
    screen_.reset();
    kestrel::gx::SetCommandSink(nullptr);
    ZQGL::RenderContextExtension::SetVolatileBufferSize(65536);
    ZQGL::RenderContext::ForgetBegunFramesForTests();
    g_beginEndNestLevel = 0;
    CScreen::ForgetFlipForTests();
    CScreen::m_VblanksToWait = 1;
  }

  CScreenZQGL& Screen() { return *screen_; }

  static void WaitForFrameEnds() { testsupport::WaitForFrameEnds(); }

  // Shows the open frame and reads the picture back as RGB, 640 x 448.
  std::vector<uint8_t> ShownFrame() {
    screen_->Flip();
    screen_->Wait();
    WaitForFrameEnds();
    void* xfb = nullptr;
    GXRenderModeObj* mode = nullptr;
    screen_->GetRenderContext()->Extension().GetXFBInformation(xfb, mode);
    std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
    kestrel::vi::XfbToRgb(static_cast<const uint8_t*>(xfb), kWidth, kHeight, rgb.data());
    return rgb;
  }

  // Compares a frame with the PNG at `path` (see RgbPng.h).
  static void ExpectPicture(const std::vector<uint8_t>& rgb, const std::string& path) {
    testsupport::ExpectPicture(rgb, path);
  }

  static constexpr uint32_t kWidth = 640;
  static constexpr uint32_t kHeight = 448;

 private:
  std::unique_ptr<kestrel::gx::EmbeddedFrameBuffer> buffer_ = std::make_unique<kestrel::gx::EmbeddedFrameBuffer>();
  std::unique_ptr<kestrel::gx::GpuPipeline> pipeline_ = std::make_unique<kestrel::gx::GpuPipeline>(*buffer_);
  std::unique_ptr<CScreenZQGL> screen_ =
      std::make_unique<CScreenZQGL>(SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1});
};

}  // namespace testsupport
