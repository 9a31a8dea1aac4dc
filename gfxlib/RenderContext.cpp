/*
 * Brings up the screen context: picks a video mode, checks the requested size against it, prepares
 * the external frame buffer, starts the GPU and programs the display copy. Settings made
 * beforehand wait in the private part or in statics until SetupFrameBuffers merges them into the
 * context's own copy of the mode; before that call the context has neither mode nor external
 * buffer. The GPU start, FIFO and volatile buffers are set up once and again only after a context
 * has been destroyed, while the two large memory regions are kept for good. The base class keeps
 * the viewport list in the same private part.
 */
#include "gfxlib/RenderContext.h"

#include <cstring>

#include "core/MemCopy.h"
#include "core/MemoryLibrary.h"
#include "gfxlib/AbortHandler.h"
#include "gfxlib/Device.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/PrivateBlock.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"

namespace ZQGLInternal {

void ApplyRenderContextFlags(bool cullClockwise, bool zWrites, bool colourWrites) {
  ZQGL::GeoPrimStateExtension::gCullClockwise = cullClockwise;
  ZQGL::GeoPrimStateExtension::gZWritesEnable = zWrites;
  ZQGL::GeoPrimStateExtension::gColourWritesEnable = colourWrites;
  ZQGL::GeoPrimStateExtension::SetRenderContextStates();
}

void InvalidateRenderState() { ZQGL::GeoPrimStateExtension::gStateInitialized = false; }

GXRenderModeObj* RenderContextPrivate::gRenderMode = nullptr;
uint16_t RenderContextPrivate::gOverScanYAdjust = 0;
// Guards the GPU start in SetUpGpuOnce and freezes the FIFO size. The context's destructor clears
// it, so a later context starts the GPU again.
bool RenderContextPrivate::gFrameBuffersInitialized = false;
int RenderContextPrivate::gVSyncCallbackRefCount = 0;

RenderContextPrivate::RenderContextPrivate(ZQGL::RenderContext* owner)
    : RenderContextPrivateBase(owner), mpOwnerContext(owner) {}

void RenderContextPrivate::SetRenderContextStates() {
  ApplyRenderContextFlags(mCullClockwise, mZWrites, ZQGL::RenderContextExtensionBase::gColourWritesEnable);
  if (ZQGL::RenderContextExtensionBase::gEnableDestinationAlpha) GXSetDither(mDither);
}

}  // namespace ZQGLInternal

namespace ZQGL {

using ZQGLInternal::RenderContextPrivate;

namespace {

// The fixed, never-released regions of the frame buffer and the command FIFO, taken
// from the memory library the first time a context needs them.
constexpr uint32_t kMaxFrameBufferSize = 0xA5000;  // 640 x 528 x 2
constexpr uint32_t kMaxFifoSize = 0x70000;
void* g_frameBufferRegion = nullptr;
void* g_fifoRegion = nullptr;

[[noreturn]] void Fatal(const char* message) {
  CallAbortHandler();
  OSPanic("rendercontext", 0, "%s", message);
}

// `region` is one of the statics above, taken by reference so that the first successful allocation
// is kept and later calls return the same memory. Callers therefore pass the maximum size, not the
// size they need now.
void* FixedRegion(void*& region, uint32_t size, const char* label) {
  if (region == nullptr) region = MEM_allocalign(label, static_cast<int32_t>(size), 32, 0, 0);
  if (region == nullptr) {
    PrintMessage(0, "RenderContext::SetupFrameBuffers() - Could not reserve %u bytes for %s\n", size, label);
    Fatal("");
  }
  return region;
}

// The GPU starts from its power-on state: what the render state, the vertex set-up and
// the TEV table last sent no longer holds, so each sends itself whole next time.
void ForgetSentGpuState() {
  GeoPrimStateExtension::gStateInitialized = false;
  GeoPrimStateExtension::gVertexFormat = ~0u;  // no format has every bit
  TevStage::gTevStageDirtyFlag = 1;
}

// Adding 15 and clearing the low four bits leaves multiples of 16 alone: 640 stays 640, 641
// becomes 656.
uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

// Takes `vertical` lines off the top and the bottom of the picture: the TV shows them
// in its overscan. The embedded frame buffer loses lines in the proportion it has to
// the external one.
void AdjustForOverscan(const GXRenderModeObj& in, GXRenderModeObj& out, uint16_t horizontal, uint16_t vertical) {
  out = in;
  // With 16 lines off each end of a 528-line external buffer fed by 264 embedded lines, 2 x 16 x
  // 264 / 528 = 16 embedded lines go, which keeps the vertical scale at 2. An external height of 0
  // would divide by zero, so it removes none.
  const uint32_t efbLines = in.xfbHeight == 0 ? 0 : 2u * vertical * in.efbHeight / in.xfbHeight;
  out.fbWidth = static_cast<uint16_t>(in.fbWidth - 2 * horizontal);
  out.efbHeight = static_cast<uint16_t>(in.efbHeight - efbLines);
  out.xfbHeight = static_cast<uint16_t>(in.xfbHeight - 2 * vertical);
  out.viXOrigin = static_cast<uint16_t>(in.viXOrigin + horizontal);
  out.viYOrigin = static_cast<uint16_t>(in.viYOrigin + vertical);
  out.viWidth = static_cast<uint16_t>(in.viWidth - 2 * horizontal);
  out.viHeight = static_cast<uint16_t>(in.viHeight - 2 * vertical);
}

float YScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
  return efbHeight == 0 ? 1.0f : static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

}  // namespace

// ---- Construction and settings --------------------------------------------------

RenderContextExtension::RenderContextExtension(RenderContext* owner)
    : RenderContextExtensionBase(owner), mpScreenOwner(owner) {}

using ContextBlock = ZQGLInternal::PrivateBlock<RenderContext, RenderContextPrivate>;

void* RenderContext::operator new(size_t) noexcept { return ContextBlock::Allocate(); }

// Runs after ~RenderContextBase, which still walks the viewport list in the private part. Ending
// that part earlier, in ~RenderContext, would leave the walk reading a dead object.
void RenderContext::operator delete(void* block) noexcept { ContextBlock::Release(block); }

// The base constructor receives references to the extension and the private part before either is
// built, so it may bind them but must not use them. The private part is then built in the tail of
// this object's own block, so a context has to come from the class's operator new.
RenderContext::RenderContext(Device* device)
    : RenderContextBase(mExtension, kScreenRenderContext, *ContextBlock::PrivateOf(this)), mExtension(this),
      mPrivate(*new (ContextBlock::PrivateOf(this)) RenderContextPrivate(this)), mpDevice(device) {}

int RenderContext::GetBackBufferDepth() const { return mPrivate.mBackBufferDepth; }

int RenderContext::GetZBufferDepth() const { return mPrivate.mZBufferDepth; }

void RenderContext::GetSize(float& width, float& height) const {
  width = mPrivate.mWidth;
  height = mPrivate.mHeight;
}

void RenderContext::SetSize(float width, float height) {
  mPrivate.mWidth = width;
  mPrivate.mHeight = height;
}

// The static flag changes with interrupts off because callbacks at interrupt level read the sync
// setting. Being static, it follows the last call made on whichever context.
void RenderContext::SetSyncToVBL(bool sync) {
  mPrivate.mSyncToRetrace = sync;
  const bool enabled = OSDisableInterrupts();
  RenderContextPrivate::gUseVSyncCallback = sync;
  OSRestoreInterrupts(enabled);
}

bool RenderContext::SetZWritesEnable(bool enable) {
  mPrivate.mZWrites = enable;
  ZQGLInternal::ApplyRenderContextFlags(mPrivate.mCullClockwise, enable, RenderContextExtensionBase::gColourWritesEnable);
  return true;
}

bool RenderContext::GetZWritesEnable(bool& enable) const {
  enable = mPrivate.mZWrites;
  return true;
}

// Keeps the address, not a copy: the mode object must stay alive until ChooseRenderMode has copied
// it in a later SetupFrameBuffers. Both values are static and so hold for later screen contexts
// too.
void RenderContextExtension::SetRenderMode(const GXRenderModeObj& mode, uint16_t overscanY) {
  RenderContextPrivate::gRenderMode = const_cast<GXRenderModeObj*>(&mode);
  RenderContextPrivate::gOverScanYAdjust = overscanY;
}

void RenderContextExtension::SetVISize(int width, int height) {
  mpScreenOwner->Private().mVIWidth = width;
  mpScreenOwner->Private().mVIHeight = height;
}

// Offsets are clamped, then shifted to start at 0: x = -50 becomes -40 and is stored as 0, x = 40
// as 80. The result can't be -1, which SetupFrameBuffers takes to mean that no origin was given.
void RenderContextExtension::SetVideoOrigin(int x, int y) {
  x = x < -40 ? -40 : x > 40 ? 40 : x;
  y = y < -16 ? -16 : y > 16 ? 16 : y;
  RenderContextPrivate& p = mpScreenOwner->Private();
  if (p.mpRenderMode != nullptr) {
    p.mpRenderMode->viXOrigin = static_cast<uint16_t>(x + 40);
    p.mpRenderMode->viYOrigin = static_cast<uint16_t>(y + 16);
    VIConfigure(p.mpRenderMode);
    VIFlush();
  } else {
    p.mVideoOriginX = x + 40;
    p.mVideoOriginY = y + 16;
  }
}

void RenderContextExtension::GetXFBInformation(void*& xfb, GXRenderModeObj*& mode) const {
  xfb = mpScreenOwner->Private().mpXFB;
  mode = mpScreenOwner->Private().mpRenderMode;
}

void RenderContextExtension::SetFifoSize(uint32_t size) {
  // GXInit has been given the FIFO's size by the time set-up is done, so later requests are
  // ignored.
  if (!RenderContextPrivate::gFrameBuffersInitialized) mpScreenOwner->Private().mFifoSize = size;
}

void RenderContextExtension::SetVolatileBufferSize(uint32_t size) {
  if (gVolatileBuffers[0] == nullptr && gVolatileBuffers[1] == nullptr) gVolatileBufferSize = size;
}

void RenderContextExtension::SetEFBCopy(int srcLeft, int srcTop, int srcWidth, int srcHeight, int dstWidth,
                                        int dstHeight, uint32_t format, uint8_t mipmap) {
  GXSetTexCopySrc(static_cast<uint16_t>(srcLeft), static_cast<uint16_t>(srcTop), static_cast<uint16_t>(srcWidth),
                  static_cast<uint16_t>(srcHeight));
  GXSetTexCopyDst(static_cast<uint16_t>(dstWidth), static_cast<uint16_t>(dstHeight), format, mipmap != 0);
}

void RenderContextExtension::GetEFBAsTAR(TAR* target, bool clear, bool sync, bool verticalBlur) {
  const GXRenderModeObj* mode = mpScreenOwner->Private().mpRenderMode;
  const void* shape = target != nullptr ? target->GetShape() : nullptr;
  if (mode == nullptr || shape == nullptr) return;
  // Seven taps in 1/64 that weigh the rows above and below almost as much as the row.
  static constexpr uint8_t kBlurFilter[7] = {9, 9, 9, 10, 9, 9, 9};
  // The blur weights add up to 64 (6 x 9 + 10), so blurring keeps the overall brightness.
  GXSetCopyFilter(mode->aa != 0, mode->sample_pattern, verticalBlur, verticalBlur ? kBlurFilter : mode->vfilter);
  GXCopyTex(TARImagePixels(shape), clear);
  // The copy filter is GPU state that the display copy uses too, so the mode's own filter goes
  // back at once.
  GXSetCopyFilter(mode->aa != 0, mode->sample_pattern, true, mode->vfilter);
  if (sync) GXPixModeSync();
}

// ---- Frame buffers ------------------------------------------------------------------

void RenderContext::ChooseRenderMode() {
  GXRenderModeObj chosen;
  uint16_t overscan = 0;
  if (RenderContextPrivate::gRenderMode != nullptr) {
    chosen = *RenderContextPrivate::gRenderMode;
    overscan = RenderContextPrivate::gOverScanYAdjust;
  } else {
    switch (VIGetTvFormat()) {
      case VI_NTSC: PrintMessage(0, "VI_NTSC\n"); chosen = GXNtsc480IntDf; overscan = 16; break;
      case VI_PAL: PrintMessage(0, "VI_PAL\n"); chosen = GXPal528IntDf; overscan = 0; break;
      case VI_MPAL: PrintMessage(0, "VI_MPAL\n"); chosen = GXMpal480IntDf; overscan = 16; break;
      default: Fatal("Invalid TV format\n");
    }
  }
  // Each set-up starts from a fresh copy, so the overscan cut and the later overrides neither pile
  // up nor alter the caller's mode or the library's standard ones.
  AdjustForOverscan(chosen, mPrivate.mRenderModeCopy, 0, overscan);
  mPrivate.mpRenderMode = &mPrivate.mRenderModeCopy;
}

// Compares the requested size with the mode, so it has to run after the video size overrides and
// before the request is written into the mode. A height equal to xfbHeight passes: with 448 lines
// available, 448 is accepted and 450 is fatal. This limit keeps the vertical copy scale at 1.0 or
// more.
void RenderContext::CheckSizes(int width, int height) {
  const GXRenderModeObj& mode = *mPrivate.mpRenderMode;
  if (width > mode.viWidth)
    Fatal("Error : Width of frame buffer set by RenderContext::SetSize() must not exceed the width of the VI.\n");
  if (height > mode.xfbHeight)
    Fatal("Error : Height of frame buffer set by RenderContest::SetSize() must be less than the external frame "
          "buffer height.\n");
  if (height < 128) Fatal("Error : The height of the frame buffer must be a minimum of 128 pixels\n");
  if (height % 2 != 0)
    Fatal("Error : The height of the frame buffer must a multiple of 2 (i.e. an even number)\n");
}

void RenderContext::SetUpExternalFrameBuffer() {
  GXRenderModeObj& mode = *mPrivate.mpRenderMode;
  // Two bytes per pixel on lines padded to 16 pixels: 640 x 448 takes 573,440 bytes.
  const uint32_t size = RoundUp16(mode.fbWidth) * mode.xfbHeight * 2u;
  // A buffer that is already large enough is kept with its picture. A larger need drops only the
  // pointer: FixedRegion hands back the same memory, which is then blackened over the new size.
  if (mPrivate.mpXFB != nullptr && size > mPrivate.mXFBSize) mPrivate.mpXFB = nullptr;
  if (mPrivate.mpXFB != nullptr) return;
  if (size > kMaxFrameBufferSize) {
    PrintMessage(0, "RenderContext::SetupFrameBuffers() - Computed FB size %d is bigger than max. FB size %d\n",
                 static_cast<int>(size), static_cast<int>(kMaxFrameBufferSize));
    Fatal("");
  }
  mPrivate.mpXFB = FixedRegion(g_frameBufferRegion, kMaxFrameBufferSize, "ZQGL::RenderContext::XFB");
  // Video black in the interface's Y Cb Y Cr order.
  static constexpr uint8_t kBlack[4] = {0x10, 0x80, 0x10, 0x80};
  uint32_t word;
  std::memcpy(&word, kBlack, sizeof word);
  MEM_fill(mPrivate.mpXFB, word, size);
  // The video interface reads main memory, not the CPU's cache, so the black must be written out
  // before the buffer is shown.
  DCStoreRange(mPrivate.mpXFB, size);
  mPrivate.mXFBSize = size;
}

// GXInit comes ahead of the other GX calls because it resets the state they set. The callbacks go
// in last, when the FIFO and both volatile buffers exist.
void RenderContext::SetUpGpuOnce() {
  if (mPrivate.mFifoSize > kMaxFifoSize) {
    PrintMessage(0, "RenderContext::SetupFrameBuffers() - Requested FIFO size %d is bigger than max. FIFO size %d\n",
                 static_cast<int>(mPrivate.mFifoSize), static_cast<int>(kMaxFifoSize));
    Fatal("");
  }
  mPrivate.mpFifoBase = FixedRegion(g_fifoRegion, kMaxFifoSize, "ZQGL::RenderContext::FIFO");
  // Drops cached lines of the FIFO's memory, so that none is written back later over commands
  // placed there.
  DCInvalidateRange(mPrivate.mpFifoBase, mPrivate.mFifoSize);
  mPrivate.mpFifo = GXInit(mPrivate.mpFifoBase, mPrivate.mFifoSize);
  if (mPrivate.mpFifo == nullptr) Fatal("");
  ForgetSentGpuState();
  GXSetDispCopyGamma(mExtension.mGamma);
  PrintMessage(0, "Using a double buffered volatile buffer of size %i each\n",
               static_cast<int>(RenderContextExtension::gVolatileBufferSize));
  for (GCBuffer*& slot : RenderContextExtension::gVolatileBuffers) {
    if (slot != nullptr) continue;
    slot = new GCBuffer;
    void* block = slot == nullptr ? nullptr
                                  : ZQGLInternal::ZQGLMalloc(RenderContextExtension::gVolatileBufferSize,
                                                             "ZQGL::GCBuffer::mbegin");
    if (block == nullptr) {
      PrintMessage(0, "RenderContext::SetupFrameBuffers() - Could not allocate a GCBuffer of size %d for volatile data\n",
                   static_cast<int>(RenderContextExtension::gVolatileBufferSize));
      Fatal("");
    }
    slot->mbegin = slot->mcurrent = static_cast<uint8_t*>(block);
    // The capacity is also the size the destructor hands back to ZQGLFree, so it must match the
    // allocation.
    slot->mcapacity = RenderContextExtension::gVolatileBufferSize;
  }
  RenderContextExtension::GetCurrentVolatileBuffer()->Rewind();
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  // The display copy's clear colour changed behind the viewports' back: forget the
  // one they last set, so the next screen clear is sent again.
  ZQGLInternal::ViewPortPrivate::gScreenColour = {0x12, 0x34, 0x56, 0x78};
  RenderContextPrivate::InstallCallbacks();
}

void RenderContext::SetUpCopiesAndPixelFormat() {
  const GXRenderModeObj& mode = *mPrivate.mpRenderMode;
  GXSetViewport(0, 0, mode.fbWidth, mode.xfbHeight, 0.0f, 1.0f);
  GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
  const uint16_t lineWidth = static_cast<uint16_t>(RoundUp16(mode.fbWidth));
  GXSetDispCopySrc(0, 0, lineWidth, mode.efbHeight);
  GXSetDispCopyDst(lineWidth, mode.xfbHeight);
  GXSetDispCopyYScale(YScaleFactor(mode.efbHeight, mode.xfbHeight));
  GXSetCopyFilter(mode.aa != 0, mode.sample_pattern, true, mode.vfilter);
  // Antialiasing needs the 16-bit colour and depth format, so it wins over destination alpha, for
  // which that format has no room.
  if (mode.aa != 0) {
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    mPrivate.mBackBufferDepth = mPrivate.mZBufferDepth = 16;
  } else if (RenderContextExtensionBase::gEnableDestinationAlpha) {
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetDither(mPrivate.mDither);
    mPrivate.mBackBufferDepth = mPrivate.mZBufferDepth = 24;
  } else {
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    mPrivate.mBackBufferDepth = mPrivate.mZBufferDepth = 24;
  }
}

void RenderContext::SetupFrameBuffers() {
  ChooseRenderMode();
  VISetBlack(true);
  {
    const bool enabled = OSDisableInterrupts();
    mPrivate.mBlackFrameCountdown = 1;
    OSRestoreInterrupts(enabled);
  }
  const int width = static_cast<int>(mPrivate.mWidth);
  const int height = static_cast<int>(mPrivate.mHeight);
  GXRenderModeObj& mode = *mPrivate.mpRenderMode;
  // Overrides given before set-up replace the mode's values here, ahead of CheckSizes, which uses
  // them as limits; -1 means none was given. A height override sets the external buffer's lines
  // and the displayed lines alike.
  if (mPrivate.mVIWidth != -1) mode.viWidth = static_cast<uint16_t>(mPrivate.mVIWidth);
  if (mPrivate.mVIHeight != -1) mode.xfbHeight = mode.viHeight = static_cast<uint16_t>(mPrivate.mVIHeight);
  if (mPrivate.mVideoOriginX != -1) mode.viXOrigin = static_cast<uint16_t>(mPrivate.mVideoOriginX);
  if (mPrivate.mVideoOriginY != -1) mode.viYOrigin = static_cast<uint16_t>(mPrivate.mVideoOriginY);
  CheckSizes(width, height);
  // From here on the mode holds the requested size, from which the external buffer's size and the
  // display copy are worked out.
  mode.fbWidth = static_cast<uint16_t>(width);
  mode.efbHeight = static_cast<uint16_t>(height);
  SetUpExternalFrameBuffer();
  VIConfigure(&mode);
  if (!RenderContextPrivate::gFrameBuffersInitialized) SetUpGpuOnce();
  SetUpCopiesAndPixelFormat();
  // The copy also clears the embedded frame buffer, so the first frame starts from the clear
  // colour and depth.
  GXCopyDisp(mPrivate.mpXFB, true);
  GXFlush();
  VISetNextFrameBuffer(mPrivate.mpXFB);
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  RenderContextPrivate::gFrameBuffersInitialized = true;
}

// Frees the static volatile buffers but only forgets the external buffer and the FIFO, whose fixed
// regions stay allocated for the next context. The viewports go afterwards, in ~RenderContextBase.
RenderContext::~RenderContext() {
  for (GCBuffer*& slot : RenderContextExtension::gVolatileBuffers) {
    if (slot == nullptr) continue;
    ZQGLInternal::ZQGLFree(slot->mbegin, slot->mcapacity);
    slot->mcapacity = 0;
    delete slot;
    slot = nullptr;
  }
  mPrivate.mpXFB = nullptr;
  mPrivate.mpFifoBase = nullptr;
  RenderContextPrivate::gFrameBuffersInitialized = false;
  if (RenderContextPrivate::gVSyncCallbackRefCount != 0) {
    --RenderContextPrivate::gVSyncCallbackRefCount;
    VISetPostRetraceCallback(nullptr);
  }
  mPrivate.FreeMotionBlurTexture();
}

// ---- Viewports --------------------------------------------------------------------

RenderContextBase::~RenderContextBase() {
  while (mPrivateBase.mpViewPortList != nullptr) DeleteViewPort(mPrivateBase.mpViewPortList);
}

ViewPort* RenderContextBase::GetCurrentViewPort() const { return mPrivateBase.mpCurrentViewPort; }

// The new viewport becomes the head of the list and belongs to the context until DeleteViewPort or
// the context's destructor deletes it. Null when the allocation fails.
ViewPort* RenderContextBase::NewViewPort() {
  auto* viewPort = new ViewPort(this);
  if (viewPort == nullptr) return nullptr;
  viewPort->Private().mpNextViewPort = mPrivateBase.mpViewPortList;
  mPrivateBase.mpViewPortList = viewPort;
  return viewPort;
}

void RenderContextBase::DeleteViewPort(ViewPort* viewPort) {
  // Walks the links rather than the viewports, so the head is removed like any other entry. A
  // viewport not on this context's list, or null, ends the walk at the null link and nothing is
  // deleted.
  ViewPort** link = &mPrivateBase.mpViewPortList;
  while (*link != nullptr && *link != viewPort) link = &(*link)->Private().mpNextViewPort;
  if (*link == nullptr) return;
  *link = viewPort->Private().mpNextViewPort;
  // Cleared before the delete, so that GetCurrentViewPort can't hand out a dangling pointer.
  if (mPrivateBase.mpCurrentViewPort == viewPort) mPrivateBase.mpCurrentViewPort = nullptr;
  delete viewPort;
}

}  // namespace ZQGL
