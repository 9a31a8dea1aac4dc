#pragma once
// Render-to-texture contexts: a frame drawn into a free part of the GPU's embedded
// frame buffer (EFB) and, at its end, copied into the image of a target texture
// object, clearing that part. The region lies right of the screen image when the
// texture fits there, so the screen image stays intact; otherwise it lies at x = 0,
// over the screen image. A texture frame is opened and closed inside the screen
// context's frame and never waits for the video interface.
//
// The owner of a context assigns the target texture (SetTargetTexture) before a
// frame; the context only reads it.
//
// Threads: main (drawing) thread.

#include "gfxlib/RenderContext.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

class Device;
class TAR;
class TextureRenderContext;

class TextureRenderContextExtension : public RenderContextExtensionBase {
 public:
  explicit TextureRenderContextExtension(TextureRenderContext* owner);

  TextureRenderContext* mpTextureOwner;
  // When set, the texture frame uses mDestinationAlpha instead of the library-wide
  // destination-alpha setting.
  bool mDestinationAlphaOverride = false;
  bool mDestinationAlpha = false;
};

}  // namespace ZQGL

namespace ZQGLInternal {

class TextureRenderContextPrivate;  // TextureRenderContextPrivate.h

}  // namespace ZQGLInternal

namespace ZQGL {

class TextureRenderContext final : public RenderContextBase {
 public:
  ~TextureRenderContext() override;
  TextureRenderContext(const TextureRenderContext&) = delete;
  TextureRenderContext& operator=(const TextureRenderContext&) = delete;

  // The context and its private part share one block from the library's memory hooks
  // (gfxlib/PrivateBlock.h).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  // Opens the texture frame: this becomes the context drawn into, and its cull,
  // depth-write and destination-alpha settings go to the GPU.
  void BeginFrame() override;
  // Closes the texture frame: copies the region into the target's image, clearing
  // it, and gives the GPU back to the screen context.
  void EndFrame() override;
  // The target image's width and height (0 x 0 without a target image).
  void GetSize(float& width, float& height) const override;
  // The texture whose image the next frames are copied into (null: none).
  void SetTargetTexture(TAR* texture);

  TextureRenderContextExtension& Extension() { return mExtension; }
  ZQGLInternal::TextureRenderContextPrivate& Private() { return mPrivate; }
  const ZQGLInternal::TextureRenderContextPrivate& Private() const { return mPrivate; }
  Device* GetDevice() const { return mpDevice; }

 private:
  friend class Device;
  // Created only by Device::NewTextureRenderContext.
  explicit TextureRenderContext(Device* device);

  void CopyRegionToTarget();

  TextureRenderContextExtension mExtension;
  ZQGLInternal::TextureRenderContextPrivate& mPrivate;  // in the same block, after the context
  Device* mpDevice;
};

}  // namespace ZQGL
