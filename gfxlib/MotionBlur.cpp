// Full-screen motion blur of the screen context. Each frame end lays the copy of the
// previous frame over the new one, then copies the result into the blur texture for
// the next frame; a draw pass may also blur the frame so far in the middle of a frame.
// The blur texture is a 16-bit image of the frame (or of half its size, through the
// copy's box filter) in the second memory bank, in the GPU's tiled layout.
//
// Threads: main (drawing) thread. The black-frame countdown it reads is written at
// interrupt level and read under the interrupt lock.

#include "core/BigEndian.h"
#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "gfxlib/Colour.h"
#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/ViewPort.h"
#include "platform/gx/GX.h"
#include "platform/os/OSInterrupt.h"

namespace {

// The copy filter that blurs vertically: seven taps in 1/64 weighing the rows above
// and below almost as much as the row itself.
constexpr uint8_t kBlurFilter[7] = {9, 9, 9, 10, 9, 9, 9};

// A 16-bit image of the given size, tiled as the texture copy writes it; null when the
// heap has no room.
void* NewBlurImage(int width, int height) {
  void* shape = SHAPE_create(width, height, 16, 0, 0, static_cast<uint32_t>(MEM2_getclassid()), 0, 0);
  if (shape == nullptr) return nullptr;
  auto* flags = static_cast<uint8_t*>(shape) + 12;
  kestrel::StoreBE32(flags, kestrel::LoadBE32(flags) | SHAPE_FLAG_TILED);
  return shape;
}

// Frees a blur image once the GPU has done everything queued so far. The GPU runs
// behind the CPU: the last frame end queued a copy into the image and the frame may
// have queued a draw from it, and either would otherwise touch memory the heap has
// taken back, perhaps already another block's.
void FreeBlurImage(const void* shape) {
  GXDrawDone();
  MEM_free(const_cast<void*>(shape));
}

}  // namespace

namespace ZQGLInternal {

using ZQGL::RenderContextExtension;
using ZQGL::TAR;

void RenderContextPrivate::RefreshMotionBlur() {
  if (mpMotionBlurTexture == nullptr || !(mMotionBlurFactor > 0.0f)) {
    mMotionBlurTextureValid = false;
    return;
  }
  if (mMotionBlurTextureValid) DrawMotionBlurPoly();
  CopyFrameToMotionBlurTexture(false);
  // Until the first frame has been shown the frame buffer holds nothing worth keeping.
  const bool enabled = OSDisableInterrupts();
  mMotionBlurTextureValid = mBlackFrameCountdown == 0;
  OSRestoreInterrupts(enabled);
}

void RenderContextPrivate::CopyFrameToMotionBlurTexture(bool blurred) {
  const void* shape = mpMotionBlurTexture->GetShape();
  if (mpRenderMode == nullptr || shape == nullptr) return;
  const GXRenderModeObj& mode = *mpRenderMode;
  const auto width = static_cast<uint16_t>(kestrel::LoadBE16(static_cast<const uint8_t*>(shape) + 4));
  const auto height = static_cast<uint16_t>(kestrel::LoadBE16(static_cast<const uint8_t*>(shape) + 6));
  GXSetTexCopySrc(0, 0, static_cast<uint16_t>(static_cast<int>(mWidth)), static_cast<uint16_t>(static_cast<int>(mHeight)));
  GXSetTexCopyDst(width, height, GX_TF_RGB565, mMotionBlurHalfSize);
  GXSetCopyFilter(mode.aa != 0, mode.sample_pattern, blurred, blurred ? kBlurFilter : mode.vfilter);
  GXCopyTex(ZQGL::TARImagePixels(shape), false);
  GXSetCopyFilter(mode.aa != 0, mode.sample_pattern, true, mode.vfilter);
}

void RenderContextPrivate::DrawMotionBlurPoly() {
  const uint8_t alpha = ZQGL::RenderContext::MotionBlurAlpha(mMotionBlurFactor);
  if (alpha == 0 || mpMotionBlurTexture == nullptr) return;
  mpMotionBlurTexture->Use();
  ZQGL::TevStage().Use(0);  // texture x vertex colour
  ZQGL::TevStage::SetNumActiveStages(1);
  SendTevTableWithoutOverBright();
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GXSetZMode(false, GX_ALWAYS, false);
  DrawScreenQuad(0.0f, 0.0f, mWidth, mHeight, 0.0f, 0xFFFFFF00u | alpha, true);
  InvalidateRenderState();
}

void RenderContextPrivate::FreeMotionBlurTexture() {
  if (mpMotionBlurTexture == nullptr) return;
  FreeBlurImage(mpMotionBlurTexture->GetShape());
  delete mpMotionBlurTexture;
  mpMotionBlurTexture = nullptr;
  mMotionBlurTextureValid = false;
}

}  // namespace ZQGLInternal

namespace ZQGL {

uint8_t RenderContext::MotionBlurAlpha(float factor) { return TruncateToByte(224.0f * factor); }

void RenderContext::DrawMotionBlur() {
  if (mPrivate.mpMotionBlurTexture == nullptr || !(mPrivate.mMotionBlurFactor > 0.0f)) return;
  mPrivate.CopyFrameToMotionBlurTexture(true);
  GXPixModeSync();
  mPrivate.DrawMotionBlurPoly();
}

void RenderContextExtension::EnableMotionBlur(float factor, bool halfSize) {
  ZQGLInternal::RenderContextPrivate& p = mpScreenOwner->Private();
  const int width = halfSize ? static_cast<int>(0.5f * p.mWidth) : static_cast<int>(p.mWidth);
  const int height = halfSize ? static_cast<int>(0.5f * p.mHeight) : static_cast<int>(p.mHeight);
  if (p.mpMotionBlurTexture == nullptr) {
    void* shape = NewBlurImage(width, height);
    if (shape != nullptr) {
      p.mpMotionBlurTexture = new TAR(shape);
      if (p.mpMotionBlurTexture == nullptr) MEM_free(shape);
    }
    p.mMotionBlurTextureValid = false;
  } else if (halfSize != p.mMotionBlurHalfSize) {
    void* shape = NewBlurImage(width, height);
    if (shape != nullptr) {
      FreeBlurImage(p.mpMotionBlurTexture->GetShape());
      p.mpMotionBlurTexture->SwapShape(shape);
      p.mMotionBlurTextureValid = false;
    } else {
      p.FreeMotionBlurTexture();  // no image of the new size: no blur rather than a wrong one
    }
  }
  p.mMotionBlurHalfSize = halfSize;
  p.mMotionBlurFactor = factor;
}

float RenderContextExtension::GetMotionBlurFactor() const { return mpScreenOwner->Private().mMotionBlurFactor; }

bool RenderContextExtension::GetMotionBlurHalfSize() const { return mpScreenOwner->Private().mMotionBlurHalfSize; }

void RenderContextExtension::DisableMotionBlur() {
  ZQGLInternal::RenderContextPrivate& p = mpScreenOwner->Private();
  p.FreeMotionBlurTexture();
  p.mMotionBlurFactor = 0.0f;
}

}  // namespace ZQGL
