#pragma once
// Inside the render contexts (RenderContext.h): the private part every context holds
// (its place in the device's context list and its viewports), the screen context's
// frame-buffer, FIFO and motion-blur state, and the class-wide frame-cycle state the
// interrupt-level callbacks share. Read and set by the contexts, the device, the
// viewports, the frame cycle and the motion blur. Not for other folders.

#include <cstdint>

#include "gfxlib/RenderContext.h"
#include "platform/os/OSMessage.h"

namespace ZQGLInternal {

class RenderContextPrivateBase {
 public:
  explicit RenderContextPrivateBase(ZQGL::RenderContextBase* owner) : mpOwner(owner) {}
  virtual ~RenderContextPrivateBase() = default;
  void SetCurrentViewPort(ZQGL::ViewPort* viewPort) { mpCurrentViewPort = viewPort; }

  ZQGL::RenderContextBase* mpNextContext = nullptr;  // the device's context list
  ZQGL::RenderContextBase* mpOwner;
  ZQGL::ViewPort* mpCurrentViewPort = nullptr;
  ZQGL::ViewPort* mpViewPortList = nullptr;
};

// One entry of the GPU breakpoint queue.
struct GPBreakPoint {
  void* address = nullptr;  // FIFO address; null: free
  uint32_t argument = 0;
  void (*callback)(uint32_t) = nullptr;
};

class RenderContextPrivate : public RenderContextPrivateBase {
 public:
  explicit RenderContextPrivate(ZQGL::RenderContext* owner);

  // Re-applies the context's cull winding, depth-write and dither settings.
  void SetRenderContextStates();

  // Interrupt-level callbacks (FrameCycle.cpp).
  static void VSyncCallback(uint32_t retraceCount);
  static void ReceiveToken(uint16_t token);
  static void ProcessGPBreakPoint();
  static void BreakPtCallback(uint32_t argument);
  static void VisibilityTestCallback(uint32_t argument);
  // Queues a breakpoint at the FIFO's current write position.
  static void PushBreakPoint(void (*callback)(uint32_t), uint32_t argument);
  static void AdvanceBreakPoint();
  static void ProcessEndFrame();
  static void InstallCallbacks();

  // Motion blur (MotionBlur.cpp): frame-end step, the copy of the frame buffer into
  // the blur texture, the full-screen quad that lays the texture over the frame, and
  // the release of texture and image.
  void RefreshMotionBlur();
  void CopyFrameToMotionBlurTexture(bool blurred);
  void DrawMotionBlurPoly();
  void FreeMotionBlurTexture();

  GXRenderModeObj* mpRenderMode = nullptr;
  ZQGL::RenderContext* mpOwnerContext;
  float mWidth = 640.0f;
  float mHeight = 448.0f;
  int mBackBufferDepth = 24;
  int mZBufferDepth = 24;
  int mVIWidth = -1;
  int mVIHeight = -1;
  int mVideoOriginX = -1;
  int mVideoOriginY = -1;
  uint32_t mXFBSize = 0;
  GXRenderModeObj mRenderModeCopy;
  void* mpFifoBase = nullptr;
  void* mpXFB = nullptr;
  int mBlackFrameCountdown = 0;  // under the interrupt lock
  GXFifoObj* mpFifo = nullptr;
  uint32_t mFifoSize = 0x40000;
  ZQGL::TAR* mpMotionBlurTexture = nullptr;
  float mMotionBlurFactor = 0.0f;
  bool mMotionBlurTextureValid = false;
  bool mMotionBlurHalfSize = true;
  bool mSyncToRetrace = true;
  bool mCullClockwise = false;
  bool mZWrites = true;
  bool mDither = true;

  // Class-wide.
  static GXRenderModeObj* gRenderMode;
  static uint16_t gOverScanYAdjust;
  static bool gFrameBuffersInitialized;
  static int gVSyncCallbackRefCount;

  // Frame-end state, shared with the interrupt-level callbacks under the interrupt
  // lock (FrameCycle.cpp).
  static constexpr int kBreakPoints = 128;
  static GPBreakPoint gGPBreaklist[kBreakPoints];
  static int gGPBreakPointHead;
  static int gGPBreakPointTail;
  static OSMessageQueue gMessageQueue;
  static OSMessage gMessages[1];
  static bool gUseVSyncCallback;
  static bool gDrawsDone;
  static bool gEndFrameProcessed;
  static bool gWaitingForEndFrameToken;
  static int gFlipRate;
  static int64_t gFrameCycles;
  static int64_t gLastCycleCount;
  static int gBeginEndNestLevel;
  static uint16_t gLastToken;
  static constexpr int kVisibilityTests = 4096;
  static uint16_t gPixPassedZTest[kVisibilityTests];
  static uint16_t gPixSubmitted[kVisibilityTests];
  static bool gVisibilityValid[kVisibilityTests];
  static uint16_t gCurrentToken;
  static uint16_t gBreakToken;
  static int gBreakTokenCount;
};

}  // namespace ZQGLInternal
