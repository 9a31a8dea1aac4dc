// The bloom's borrowing of a view: the set-up queued in render bin 27 points the view
// at a half-size glow region and Apply gives the view its rectangle back, and the
// switches that keep the region from being borrowed.

#include <gtest/gtest.h>

#include <string>

#include "core/VOP.h"
#include "effects/BackBufferCopy.h"
#include "effects/CBloomFilter.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/vi/VI.h"
#include "render/CCamera.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"
#include "render/RenderSteps.h"

namespace {

// A view that notes when its drawing ends and begins again, with the rectangle it
// begins with.
class NotingDrawContext : public CDrawContext {
 public:
  using CDrawContext::CDrawContext;
  void BeginDraw(bool) override {
    const CViewport& v = *GetViewport();
    log += "begin " + std::to_string(static_cast<int>(v.Left())) + "," + std::to_string(static_cast<int>(v.Top())) +
           " " + std::to_string(static_cast<int>(v.Width())) + "x" + std::to_string(static_cast<int>(v.Height())) +
           " ";
  }
  void EndDraw() override { log += "end "; }
  void ClearZBuffer() override {}
  void ClearAlphaBuffer(int) override {}
  bool IsSphereInView(const CVector3&, float) override { return true; }
  std::string log;
};

class BloomGlowTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    VIInit();
    screen.SetCurrent();
    savedInvalidate = kestrel::render::g_steps.invalidateBackBufferCopy;
    BackBufferCopy::InitClass();
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(&pipeline);
    CBloomFilter::Init();
    context = new NotingDrawContext(camera, viewport, screen);
    ASSERT_NE(context, nullptr);
    g_viewport = viewport;
  }
  void TearDown() override {
    delete context;
    CBloomFilter& bloom = *CBloomFilter::GetSingleton();
    bloom.SetOff(0, false);
    CBloomFilter::Shutdown();
    // The GPU's maps still name the copy buffers the passes bound: they take a small
    // image of the program's own before the buffers are freed.
    alignas(32) static const uint8_t kBlackTile[64] = {};
    GXTexObj black;
    GXInitTexObj(&black, const_cast<uint8_t*>(kBlackTile), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    for (int map = GX_TEXMAP0; map <= static_cast<int>(GX_TEXMAP7); ++map) {
      GXLoadTexObj(&black, static_cast<GXTexMapID>(map));
    }
    GXInvalidateTexAll();
    GXFlush();
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(nullptr);
    BackBufferCopy::ShutdownClass();
    kestrel::render::g_steps.invalidateBackBufferCopy = savedInvalidate;
  }

  // The view's set-up and bins, then the filter's Apply: what the view noted.
  std::string DrawView() {
    CBloomFilter& bloom = *CBloomFilter::GetSingleton();
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    bloom.Prepare(*context);
    queued = context->GetBin(27).count;
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->log += "| ";
    bloom.Apply(*context);
    kestrel::gx::CommandProcessorWaitIdle();
    return context->log;
  }

  kestrel::gx::EmbeddedFrameBuffer buffer;
  kestrel::gx::GpuPipeline pipeline{buffer, 1};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  NotingDrawContext* context = nullptr;
  int queued = -1;
  void (*savedInvalidate)() = nullptr;
};

TEST_F(BloomGlowTest, GlowRegionIsBorrowedAtHalfSizeAndGivenBack) {
  struct Case {
    const char* name;
    bool bloomOn;
    bool playerOff;
    const char* log;
  };
  const Case cases[] = {
      {"bloom drawn", true, false, "end begin 0,0 320x224 | end begin 0,0 640x448 "},
      {"bloom switched off", false, false, "| "},
      {"the player's view off", true, true, "| "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBloomFilter& bloom = *CBloomFilter::GetSingleton();
    bloom.SetEnableBloom(c.bloomOn);
    bloom.SetOff(0, c.playerOff);
    context->log.clear();
    EXPECT_EQ(DrawView(), c.log);
    EXPECT_EQ(queued, 1) << "the set-up is queued whatever the switches say";
    EXPECT_EQ(context->GetViewport()->Width(), 640.0f);
    EXPECT_EQ(context->GetViewport()->Height(), 448.0f);
  }
}

TEST_F(BloomGlowTest, ApplyWithoutASetUpLeavesTheViewAlone) {
  context->log.clear();
  CBloomFilter::GetSingleton()->Apply(*context);
  EXPECT_EQ(context->log, "");
}

}  // namespace
