#pragma once
// Render contexts: surfaces the graphics library draws into. The screen context draws
// into the GPU's embedded frame buffer (EFB) and copies each finished frame into the
// single external frame buffer (XFB) that the video interface shows. Each context
// delegates to an extension (settings), held inside it, and a private part (internal
// state, RenderContextPrivate.h), held in the same block. SetupFrameBuffers sets up
// the frame buffers, the command FIFO, the volatile buffers and the frame callbacks
// once; the per-frame protocol lives in FrameCycle.cpp.
//
// Threads: settings and set-up on the main thread. The retrace, draw-sync and
// breakpoint callbacks (interrupt level, under the interrupt lock) read the render
// mode, the black-frame countdown and the sync flag.

#include <cstdint>

#include "gfxlib/Colour.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/GX.h"
#include "platform/vi/RenderMode.h"

namespace ZQGL {

class Device;
class GCBuffer;
class RenderContext;
class RenderContextBase;
class TAR;
class ViewPort;

enum DerivedContextType : int32_t { kScreenRenderContext = 0, kTextureRenderContext = 1 };
using FogTableMode = GXFogType;

class RenderContextExtensionBase {
 public:
  explicit RenderContextExtensionBase(RenderContextBase* owner) : mpOwner(owner) {}
  virtual ~RenderContextExtensionBase() = default;

  static void SetColourWritesEnable(bool enable);
  static void GetColourWritesEnable(bool& enable);

  // Each stores the value, then re-applies the fog of the owner's current viewport.
  void SetFogEnable(bool enable);
  void SetFogTableMode(FogTableMode mode);
  void SetFogStart(float start);
  void SetFogEnd(float end);
  void SetFogColour(Colour colour);
  void SetFogRangeAdjustEnable(bool enable);
  bool GetFogEnable() const { return mFogEnable; }
  float GetFogStart() const { return mFogStart; }
  float GetFogEnd() const { return mFogEnd; }
  Colour GetFogColour() const { return mFogColour; }
  FogTableMode GetFogTableMode() const { return mFogTableMode; }
  bool GetFogRangeAdjustEnable() const { return mFogRangeAdjust; }

  static bool GetFilterModeOverride(int& mode);
  static bool GetMipMapModeOverride(int& mode);
  static bool GetMipmapLODBiasOverride(float& bias);
  static bool GetAlphaWritesOverride(int& writes);
  static void GetMaxAnisotropyOverride(int& aniso);

  // Pixel-count visibility tests (FrameCycle.cpp): the GPU's pixel counters between
  // start and stop, read back when the test's token has been executed.
  static void StartVisibilityTest();
  static bool StopVisibilityTest(int id);
  static bool GetVisibilityTestResult(int id, uint16_t& passed, uint16_t& submitted);

  static bool gEnableDestinationAlpha;   // false
  static int gOverrideFilterMode;        // -1: none
  static int gOverrideMipMapMode;        // -1: none
  static float gOverrideMipmapLODBias;   // 0.0: none
  static int gOverrideMaxAniso;          // 2
  static int gOverrideAlphaWrites;       // -1: none
  static bool gColourWritesEnable;       // true
  static bool gVisibilityTestStarted;    // false

 protected:
  void ReapplyFog();

  bool mFogEnable = false;
  float mFogStart = 0.0f;
  float mFogEnd = 0.0f;
  FogTableMode mFogTableMode = GX_FOG_NONE;
  Colour mFogColour;
  bool mFogRangeAdjust = true;
  RenderContextBase* mpOwner;
};

class RenderContextExtension : public RenderContextExtensionBase {
 public:
  explicit RenderContextExtension(RenderContext* owner);

  void SetRenderMode(const GXRenderModeObj& mode, uint16_t overscanY);
  void SetVISize(int width, int height);
  void SetVideoOrigin(int x, int y);
  void GetXFBInformation(void*& xfb, GXRenderModeObj*& mode) const;
  static void SetScreenClearOptimization(bool enable) { gDoScreenClear = enable; }
  static bool GetScreenClearOptimization() { return gDoScreenClear; }
  void SetFifoSize(uint32_t size);
  static void SetVolatileBufferSize(uint32_t size);
  void SetEFBCopy(int srcLeft, int srcTop, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                  uint32_t format, uint8_t mipmap);
  void SetDisplayCopyGamma(uint32_t gamma) { mGamma = gamma; }
  // Copies the frame-buffer region set by SetEFBCopy into the target's image, with
  // the blur filter when asked; `sync` waits until the copy is done. Nothing happens
  // before the frame buffers are set up or without a target image.
  void GetEFBAsTAR(TAR* target, bool clear, bool sync, bool verticalBlur);

  // Frame cycle (FrameCycle.cpp).
  static void WaitForDrawsToComplete();
  static GCBuffer* GetCurrentVolatileBuffer();
  // Reserves `bytes` of the current volatile buffer, 32-byte aligned, waiting for the
  // GPU and starting again at the beginning when less than the reserve is left.
  // Null when the request cannot fit even then.
  static uint8_t* ReserveVolatile(uint32_t bytes);
  static void StartDataStuffing(void* destination, uint32_t bytes);
  static void StuffData(const void* source, uint32_t bytes);
  static uint32_t StopDataStuffing();
  static void SendDebugToken();
  static bool GetDebugTokenEnable() { return gIsDebugTokenEnabled; }
  // Motion blur (MotionBlur.cpp): each frame end lays the previous frame over the new
  // one at 224 x factor / 255 opacity. Makes the blur texture (a 16-bit image of the
  // frame's size, or half of it, in the second memory bank) when there is none.
  void EnableMotionBlur(float factor, bool halfSize);
  // No blur: frees the blur texture and sets the factor to 0.
  void DisableMotionBlur();
  float GetMotionBlurFactor() const;
  bool GetMotionBlurHalfSize() const;

  static uint32_t gVolatileBufferSize;      // 65,536
  static GCBuffer* gVolatileBuffers[2];     // null
  static int gCurrentVolatileBuffer;        // 0
  static bool gDoScreenClear;               // true
  static bool gDataStuffing;                // false
  static bool gIsDebugTokenEnabled;         // false
  // Bytes kept free at the end of a volatile buffer: a reservation that would reach
  // into them waits for the GPU and starts again at the beginning.
  static constexpr uint32_t kVolatileReserve = 20480;

 private:
  friend class RenderContext;
  RenderContext* mpScreenOwner;
  uint32_t mGamma = 0;  // display-copy gamma code, 0: gamma 1.0
};

}  // namespace ZQGL

namespace ZQGLInternal {

class RenderContextPrivateBase;  // RenderContextPrivate.h
class RenderContextPrivate;

// The render state owns the GPU's depth and colour-write state: a context hands it
// its flags, and asks it to send the next state whole after a view changed the GPU.
void ApplyRenderContextFlags(bool cullClockwise, bool zWrites, bool colourWrites);
void InvalidateRenderState();

}  // namespace ZQGLInternal

namespace ZQGL {

class RenderContextBase {
 public:
  RenderContextBase(RenderContextExtensionBase& extension, DerivedContextType type,
                    ZQGLInternal::RenderContextPrivateBase& privatePart)
      : mExtensionBase(extension), mType(type), mPrivateBase(privatePart) {}
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  virtual void GetSize(float& width, float& height) const = 0;
  // Deletes every viewport of the context.
  virtual ~RenderContextBase();

  ViewPort* NewViewPort();
  void DeleteViewPort(ViewPort* viewPort);
  ViewPort* GetCurrentViewPort() const;

  DerivedContextType GetType() const { return mType; }
  RenderContextExtensionBase& GetExtensionBase() { return mExtensionBase; }
  ZQGLInternal::RenderContextPrivateBase& GetPrivateBase() { return mPrivateBase; }

 private:
  RenderContextExtensionBase& mExtensionBase;
  DerivedContextType mType;
  ZQGLInternal::RenderContextPrivateBase& mPrivateBase;
};

class RenderContext final : public RenderContextBase {
 public:
  ~RenderContext() override;

  // The context and its private part share one block from the library's memory hooks
  // (gfxlib/PrivateBlock.h).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  void BeginFrame() override;
  void EndFrame() override;
  void GetSize(float& width, float& height) const override;

  void SetSize(float width, float height);
  int GetBackBufferDepth() const;
  int GetZBufferDepth() const;
  void SetZBufferDepth(int) {}
  bool SetDepthBufferType(DepthBufferType) { return false; }
  void SetSyncToVBL(bool sync);
  bool SetZWritesEnable(bool enable);
  bool GetZWritesEnable(bool& enable) const;
  void SetupFrameBuffers();

  // Mid-frame motion blur (MotionBlur.cpp): copies the frame so far into the blur
  // texture through the blur filter and lays it back over the frame.
  void DrawMotionBlur();
  // Alpha of the blur quad: 224 x factor (224, not 255, so the frame never vanishes
  // under the last one), at most 255; 0 (nothing drawn) for factors of 0 or less.
  static uint8_t MotionBlurAlpha(float factor);

  RenderContextExtension& Extension() { return mExtension; }
  ZQGLInternal::RenderContextPrivate& Private() { return mPrivate; }
  const ZQGLInternal::RenderContextPrivate& Private() const { return mPrivate; }
  Device* GetDevice() const { return mpDevice; }

  static int gCurrentFrameNumber;  // +1 each EndFrame, +5 each WaitForDrawsToComplete

  // Frames begun and still open, over every screen context.
  static int GetBeginEndNestLevel();
  // Whether the last ended frame has been through the frame-end processing (read
  // under the interrupt lock: the retrace callback sets it).
  static bool IsEndFrameProcessed();
  // Test support: forgets frames a test left begun.
  static void ForgetBegunFramesForTests();

 private:
  friend class Device;
  // Created only by Device::NewRenderContext.
  explicit RenderContext(Device* device);

  void ChooseRenderMode();
  void CheckSizes(int width, int height);
  void SetUpExternalFrameBuffer();
  void SetUpGpuOnce();
  void SetUpCopiesAndPixelFormat();

  RenderContextExtension mExtension;
  ZQGLInternal::RenderContextPrivate& mPrivate;  // in the same block, after the context
  Device* mpDevice;
};

}  // namespace ZQGL
