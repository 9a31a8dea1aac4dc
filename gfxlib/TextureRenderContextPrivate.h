#pragma once
// Inside the render-to-texture contexts (TextureRenderContext.h): the target texture
// and the context's cull, depth-write, dither and destination-alpha state. Read and
// set by the context and the viewports. Not for other folders.

#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/TextureRenderContext.h"

namespace ZQGLInternal {

class TextureRenderContextPrivate : public RenderContextPrivateBase {
 public:
  explicit TextureRenderContextPrivate(ZQGL::TextureRenderContext* owner);

  // X of the texture's region in the EFB, in pixels: right of the current screen
  // context's image (640 wide when there is none) when the target fits beside it,
  // else 0. Viewports of this context shift their GPU viewport and scissor by it.
  float GetPhysicalXOffset() const;

  ZQGL::TextureRenderContext* mpOwnerContext;
  ZQGL::TAR* mpTargetTexture = nullptr;
  bool mCullClockwise = false;
  bool mZWrites = true;
  bool mDither = true;
  // BeginFrame changed the EFB pixel format for destination alpha; EndFrame puts it back.
  bool mDestinationAlphaChanged = false;
};

}  // namespace ZQGLInternal
