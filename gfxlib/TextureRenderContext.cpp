/*
 * Renders a frame into part of the EFB and copies it into a texture's pixels, borrowing the GPU
 * from the screen context meanwhile. BeginFrame makes the context current and sends its states;
 * EndFrame detaches it, copies the region and hands the GPU back, so the two calls must be paired.
 * Size, region offset and copy are all worked out from the target's image when asked for, with
 * nothing cached between calls.
 */
#include "gfxlib/TextureRenderContext.h"

#include "gfxlib/Device.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/PrivateBlock.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TextureRenderContextPrivate.h"

namespace {

// The embedded frame buffer's size in pixels.
constexpr float kEfbWidth = 640.0f;
constexpr uint32_t kEfbHeight = 528;

// Folds "no target" and "target without an image" into one null, so callers need a single test.
const void* TargetImage(const ZQGL::TAR* target) { return target != nullptr ? target->GetShape() : nullptr; }

// The texture copy writes only the plain colour formats; a palette or compressed
// target would leave the copy writing with whatever destination was set last.
bool IsCopyableFormat(int format) { return format >= int{GX_TF_I4} && format <= int{GX_TF_RGBA8}; }

// RGBA6_Z24 gives up two bits per colour channel to store alpha in the EFB; RGB8_Z24 keeps full
// colour and no alpha.
void SetPixelFormatForDestinationAlpha(bool wanted) {
  GXSetPixelFmt(wanted ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
}

}  // namespace

namespace ZQGLInternal {

TextureRenderContextPrivate::TextureRenderContextPrivate(ZQGL::TextureRenderContext* owner)
    : RenderContextPrivateBase(owner), mpOwnerContext(owner) {}

// Beside a 512-pixel screen a 128-pixel texture just fits (512 + 128 = 640) and gets 512, while a
// 256-pixel one gets 0. Without a screen context the width stays 640, so any non-empty image gets
// 0.
float TextureRenderContextPrivate::GetPhysicalXOffset() const {
  float screenWidth = kEfbWidth, screenHeight = 0.0f;
  if (const ZQGL::RenderContext* screen = DevicePrivate::gpCurrentRenderContext) screen->GetSize(screenWidth, screenHeight);
  const void* image = TargetImage(mpTargetTexture);
  const float textureWidth = image != nullptr ? static_cast<float>(ZQGL::TARImageWidth(image)) : 0.0f;
  return screenWidth + textureWidth <= kEfbWidth ? screenWidth : 0.0f;
}

}  // namespace ZQGLInternal

namespace ZQGL {

using ZQGLInternal::DevicePrivate;

TextureRenderContextExtension::TextureRenderContextExtension(TextureRenderContext* owner)
    : RenderContextExtensionBase(owner), mpTextureOwner(owner) {}

using TextureContextBlock = ZQGLInternal::PrivateBlock<TextureRenderContext, ZQGLInternal::TextureRenderContextPrivate>;

// The size argument is ignored because the block also has to hold the private part. Since this is
// noexcept, a null result makes the new expression yield null without running the constructor.
void* TextureRenderContext::operator new(size_t) noexcept { return TextureContextBlock::Allocate(); }

void TextureRenderContext::operator delete(void* block) noexcept { TextureContextBlock::Release(block); }

// The private part is built in place behind the context, so a context must come from the class's
// operator new. The base receives references to both parts before they are constructed and must
// not read through them yet.
TextureRenderContext::TextureRenderContext(Device* device)
    : RenderContextBase(mExtension, kTextureRenderContext, *TextureContextBlock::PrivateOf(this)),
      mExtension(this),
      mPrivate(*new (TextureContextBlock::PrivateOf(this)) ZQGLInternal::TextureRenderContextPrivate(this)),
      mpDevice(device) {}

TextureRenderContext::~TextureRenderContext() = default;

// Just stores the pointer. Changing it between BeginFrame and EndFrame can move the region, as the
// offset depends on the target's width.
void TextureRenderContext::SetTargetTexture(TAR* texture) { mPrivate.mpTargetTexture = texture; }

void TextureRenderContext::GetSize(float& width, float& height) const {
  const void* image = TargetImage(mPrivate.mpTargetTexture);
  width = image != nullptr ? static_cast<float>(ZQGL::TARImageWidth(image)) : 0.0f;
  height = image != nullptr ? static_cast<float>(ZQGL::TARImageHeight(image)) : 0.0f;
}

void TextureRenderContext::BeginFrame() {
  DevicePrivate::SetCurrentTextureRenderContext(this);
  // Makes the GPU fetch vertices and textures from memory again instead of using stale cached
  // data.
  GXInvalidateVtxCache();
  GXInvalidateTexAll();
  ZQGLInternal::ApplyRenderContextFlags(mPrivate.mCullClockwise, mPrivate.mZWrites,
                                        RenderContextExtensionBase::gColourWritesEnable);
  const bool wanted = mExtension.mDestinationAlphaOverride ? mExtension.mDestinationAlpha
                                                           : RenderContextExtensionBase::gEnableDestinationAlpha;
  // The EFB is taken to be in the library-wide format, so it is switched only when this frame
  // differs: an override asking for alpha while the library setting is off selects RGBA6_Z24.
  mPrivate.mDestinationAlphaChanged = wanted != RenderContextExtensionBase::gEnableDestinationAlpha;
  if (mPrivate.mDestinationAlphaChanged) SetPixelFormatForDestinationAlpha(wanted);
  if (wanted) GXSetDither(mPrivate.mDither);
}

void TextureRenderContext::EndFrame() {
  DevicePrivate::SetCurrentTextureRenderContext(nullptr);
  // The clear done by the copy obeys the depth and colour write switches, so both go on first; a
  // frame that ended with depth writes off would otherwise leave old depth in the region.
  GXSetZMode(true, GX_LEQUAL, true);
  GXSetColorUpdate(true);
  CopyRegionToTarget();
  // Comes after the copy, which must read the pixels in the format they were drawn in.
  if (mPrivate.mDestinationAlphaChanged) {
    SetPixelFormatForDestinationAlpha(RenderContextExtensionBase::gEnableDestinationAlpha);
    mPrivate.mDestinationAlphaChanged = false;
  }
  // Last, because the frame and the lines above have overwritten the screen context's states.
  if (RenderContext* screen = DevicePrivate::gpCurrentRenderContext) screen->Private().SetRenderContextStates();
}

// Copies the region into the target's pixels and clears it. Without a target image,
// or with one the copy cannot fill (larger than the frame buffer, or a palette or
// compressed format), nothing is copied: the frame is dropped rather than written
// over memory the image does not own.
void TextureRenderContext::CopyRegionToTarget() {
  const TAR* target = mPrivate.mpTargetTexture;
  const void* image = TargetImage(target);
  if (image == nullptr) return;
  const uint32_t width = ZQGL::TARImageWidth(image), height = ZQGL::TARImageHeight(image);
  const int format = target->Extension().mGXFormat;
  if (width == 0 || height == 0 || width > kEfbWidth || height > kEfbHeight || !IsCopyableFormat(format)) {
    PrintMessage(0, "TextureRenderContext::EndFrame() - cannot copy into a %ux%u texture of format %d\n", width,
                 height, format);
    return;
  }
  // The source stays within the 640 pixels: a non-zero offset is returned only if the width fits
  // beside it, and at 0 the check above bounds the width.
  const auto x = static_cast<uint16_t>(mPrivate.GetPhysicalXOffset());
  GXSetTexCopySrc(x, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
  GXSetTexCopyDst(static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<uint32_t>(format), false);
  void* xfb = nullptr;
  GXRenderModeObj* mode = nullptr;
  if (RenderContext* screen = DevicePrivate::gpCurrentRenderContext) screen->Extension().GetXFBInformation(xfb, mode);
  // The vertical filter blends neighbouring lines for display, which would blur a texture, so it
  // is off for this copy and on again afterwards. With no render mode known, the filter is left
  // alone.
  if (mode != nullptr) GXSetCopyFilter(mode->aa != 0, mode->sample_pattern, false, mode->vfilter);
  GXCopyTex(TARImagePixels(image), true);
  if (mode != nullptr) GXSetCopyFilter(mode->aa != 0, mode->sample_pattern, true, mode->vfilter);
}

}  // namespace ZQGL
