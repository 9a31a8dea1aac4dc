// Copies of the frame buffer into textures: the blur texture of the screen context
// (made, resized, laid over the next frame and refreshed at each frame end) and the
// copy of a frame-buffer region into any texture object's image.

#include <gtest/gtest.h>

#include <atomic>

#include "GraphicsFrameFixture.h"
#include "core/BigEndian.h"
#include "core/MemoryLibrary.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/Packets.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSThread.h"

using gfxtest::GraphicsFrame;
using kestrel::LoadBE16;
using kestrel::LoadBE32;
using ZQGL::Colour;
using ZQGL::ViewPort;

namespace {

class MotionBlurTest : public GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
    context->SetSyncToVBL(true);
    screen = NewViewPort(0, 0, 640, 448);
    screen->SetBackgroundColour(Colour{0, 0, 0, 255});
    square = NewViewPort(0, 0, 128, 128);
    square->SetBackgroundColour(Colour{255, 255, 255, 255});
  }
  ViewPort* NewViewPort(float x, float y, float w, float h) {
    ViewPort* v = context->NewViewPort();
    v->SetShape(x, y, w, h, 0, 1);
    v->SetOrthographicScreenSpace(0, 1);
    return v;
  }
  // A black frame with a white 128-pixel square whose left edge is at x, shown before
  // the call returns.
  void FrameWithSquareAt(float x) {
    square->SetShape(x, 100, 128, 128, 0, 1);
    square->SetOrthographicScreenSpace(0, 1);
    context->BeginFrame();
    screen->BeginView();
    screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    square->BeginView();
    square->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    square->EndView();
    screen->EndView();
    context->EndFrame();
    WaitForFrameEnds();
  }
  const ZQGL::TAR* BlurTexture() { return context->Private().mpMotionBlurTexture; }

  ViewPort* screen = nullptr;
  ViewPort* square = nullptr;
};

// Passes the GPU's work on to the pipeline, but holds the copy into one watched
// address until the clock has moved. Headless time moves only once every other
// thread waits, so whoever frees the destination without waiting for the GPU has
// freed it by then. A copy into a freed destination is counted and dropped.
class CopyHoldingSink final : public kestrel::gx::CommandSink {
 public:
  explicit CopyHoldingSink(kestrel::gx::CommandSink& next) : m_next(next) { OSInitThreadQueue(&m_queue); }

  void Primitive(const kestrel::gx::PrimitiveBatch& batch, const kestrel::gx::RegisterState& state) override {
    m_next.Primitive(batch, state);
  }
  void RegisterLoaded(uint16_t bpRegister, uint32_t value, const kestrel::gx::RegisterState& state) override {
    if (bpRegister == kestrel::gx::kBPCopyTexture && value == watched.load()) {
      HoldUntilTheClockMoves();
      if (watchedFreed.load()) {
        ++copiesIntoFreedMemory;
        return;
      }
    }
    m_next.RegisterLoaded(bpRegister, value, state);
  }
  void VertexCacheInvalidated() override { m_next.VertexCacheInvalidated(); }
  void Finish() override { m_next.Finish(); }
  void StartHandedOver() override { m_next.StartHandedOver(); }
  bool Busy() const override { return m_next.Busy(); }

  std::atomic<uint32_t> watched{0};
  std::atomic<bool> watchedFreed{false};
  std::atomic<int> copiesIntoFreedMemory{0};

 private:
  void HoldUntilTheClockMoves() {
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    const bool enabled = OSDisableInterrupts();
    m_released = false;
    OSSetAlarmUserData(&alarm, this);
    OSSetAlarm(&alarm, 1, [](OSAlarm* fired) {
      auto* self = static_cast<CopyHoldingSink*>(OSGetAlarmUserData(fired));
      self->m_released = true;
      OSWakeupThread(&self->m_queue);
    });
    while (!m_released) OSSleepThread(&m_queue);
    OSRestoreInterrupts(enabled);
  }

  kestrel::gx::CommandSink& m_next;
  OSThreadQueue m_queue;
  bool m_released = false;  // under the interrupt lock
};

CopyHoldingSink* g_holdingSink = nullptr;

// Marks the watched destination freed when the block holding it is.
void NoteFree(const MemBlockInfo_t* info) {
  const auto* data = static_cast<const uint8_t*>(info->data);
  const auto* watched = kestrel::ToHost<uint8_t>(g_holdingSink->watched.load());
  if (watched >= data && watched < data + info->size) g_holdingSink->watchedFreed = true;
}

uint32_t ShapeWidth(const void* shape) { return LoadBE16(static_cast<const uint8_t*>(shape) + 4); }
uint32_t ShapeHeight(const void* shape) { return LoadBE16(static_cast<const uint8_t*>(shape) + 6); }

}  // namespace

TEST_F(MotionBlurTest, BlurTextureIsA16BitTiledImageOfHalfOrWholeFrameSize) {
  context->Extension().EnableMotionBlur(0.5f, true);
  ASSERT_NE(BlurTexture(), nullptr);
  const void* half = BlurTexture()->GetShape();
  EXPECT_EQ(ShapeWidth(half), 320u);
  EXPECT_EQ(ShapeHeight(half), 224u);
  EXPECT_EQ(LoadBE32(static_cast<const uint8_t*>(half) + 12) & SHAPE_FLAG_TILED, SHAPE_FLAG_TILED);
  EXPECT_EQ(BlurTexture()->Extension().mTexObj.bytes[8], GX_TF_RGB565);

  const ZQGL::TAR* texture = BlurTexture();
  context->Extension().EnableMotionBlur(0.5f, false);  // same texture, new image
  EXPECT_EQ(BlurTexture(), texture);
  EXPECT_EQ(ShapeWidth(BlurTexture()->GetShape()), 640u);
  EXPECT_EQ(ShapeHeight(BlurTexture()->GetShape()), 448u);

  context->Extension().DisableMotionBlur();
  EXPECT_EQ(BlurTexture(), nullptr);
  EXPECT_EQ(context->Extension().GetMotionBlurFactor(), 0.0f);
}

TEST_F(MotionBlurTest, FactorZeroDrawsNothingAndLeavesTheTextureInvalid) {
  context->Extension().EnableMotionBlur(0.0f, true);
  FrameWithSquareAt(100);
  FrameWithSquareAt(100);
  EXPECT_FALSE(context->Private().mMotionBlurTextureValid);
  FrameWithSquareAt(300);
  const std::vector<uint8_t> rgb = XfbRgb();
  // Where the square was a frame ago the frame is as black as without blur.
  const size_t ghost = (size_t{150} * 640 + 150) * 3;
  EXPECT_LT(rgb[ghost], 20);
}

// The texture becomes valid only after the first frame has been shown; from then on
// each frame end lays the previous frame over the new one at alpha 224 x 0.5 = 112.
TEST_F(MotionBlurTest, PreviousFrameShowsThroughAtTheFactorsOpacity) {
  context->Extension().EnableMotionBlur(0.5f, true);
  FrameWithSquareAt(100);
  EXPECT_FALSE(context->Private().mMotionBlurTextureValid);  // the screen was still black
  FrameWithSquareAt(100);
  EXPECT_TRUE(context->Private().mMotionBlurTextureValid);
  FrameWithSquareAt(300);
  ExpectPicture("motion_blur_half_factor");
}

TEST_F(MotionBlurTest, FrameBufferRegionLandsInATexturesExternalPixels) {
  // A 64 x 32 RGB565 image whose pixels lie 32 bytes into its block, as the header's
  // offset word says.
  constexpr uint32_t kPixelOffset = 32, kBytes = 64 * 32 * 2;
  auto* block = static_cast<uint8_t*>(MEM_allocalign("efb copy", kPixelOffset + kBytes, 32, 0, 0));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0, kPixelOffset + kBytes);
  block[0] = SHAPE_TYPE_RGB565;
  kestrel::StoreBE16(block + 4, 64);
  kestrel::StoreBE16(block + 6, 32);
  kestrel::StoreBE32(block + 12, SHAPE_FLAG_PIXELSELSEWHERE | SHAPE_FLAG_TILED);
  kestrel::StoreBE32(block + 16, kPixelOffset);
  ZQGL::TAR* texture = new ZQGL::TAR(block);
  ASSERT_NE(texture, nullptr);
  const uint8_t* object = texture->Extension().mTexObj.bytes;
  EXPECT_EQ(LoadBE32(object + 0), kestrel::ToConsole(block + kPixelOffset));
  EXPECT_EQ(LoadBE16(object + 4), 64u);
  EXPECT_EQ(LoadBE16(object + 6), 32u);
  EXPECT_EQ(object[8], GX_TF_RGB565);

  screen->SetBackgroundColour(Colour{255, 0, 255, 255});  // 565: 0xF81F
  context->BeginFrame();
  screen->BeginView();
  screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
  context->Extension().SetEFBCopy(16, 16, 64, 32, 64, 32, GX_TF_RGB565, 0);
  context->Extension().GetEFBAsTAR(texture, false, true, false);
  for (uint32_t i = 0; i < kBytes; i += 2) ASSERT_EQ(LoadBE16(block + kPixelOffset + i), 0xF81Fu) << i;
  for (uint32_t i = 20; i < kPixelOffset; ++i) EXPECT_EQ(block[i], 0) << i;  // header untouched
  screen->EndView();
  context->EndFrame();
  WaitForFrameEnds();
  delete texture;
  MEM_free(block);
}

// The frame end queues a copy into the blur image that the GPU makes later; freeing
// the image (blur switched off, or its size changed) waits for the GPU first.
TEST_F(MotionBlurTest, BlurImageIsFreedOnlyAfterTheGpusCopyIntoIt) {
  const struct Case {
    const char* name;
    void (*release)(ZQGL::RenderContextExtension&);
  } cases[] = {
      {"switched off", [](ZQGL::RenderContextExtension& blur) { blur.DisableMotionBlur(); }},
      {"resized", [](ZQGL::RenderContextExtension& blur) { blur.EnableMotionBlur(0.5f, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyHoldingSink sink(*pipeline);
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(&sink);
    g_holdingSink = &sink;
    const auto savedCallbacks = Veskmem::gAllocFreeCallbacks;
    Veskmem::gAllocFreeCallbacks.beforeFree = NoteFree;

    context->Extension().EnableMotionBlur(0.5f, true);
    ASSERT_NE(BlurTexture(), nullptr);
    sink.watched = kestrel::ToConsole(ZQGL::TARImagePixels(BlurTexture()->GetShape()));
    context->BeginFrame();
    screen->BeginView();
    screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    screen->EndView();
    context->EndFrame();
    c.release(context->Extension());
    WaitForFrameEnds();
    EXPECT_EQ(sink.copiesIntoFreedMemory.load(), 0);

    context->Extension().DisableMotionBlur();
    kestrel::gx::CommandProcessorWaitIdle();
    Veskmem::gAllocFreeCallbacks = savedCallbacks;
    g_holdingSink = nullptr;
    kestrel::gx::SetCommandSink(pipeline.get());
  }
}
