/*
 * Prepares the graphics state for drawing in pixel coordinates and flushes a batch under that
 * state. A caller takes the context, calls SetUp, fills its batch and finishes with EndBatch,
 * which swaps global matrices for the length of the draw.
 */
#include "effects/ScreenPixels.h"

#include "gfxlib/Device.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"

namespace ScreenPixels {
namespace {
constexpr MATRIX4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}  // namespace

ZQGL::RenderContext* CurrentContext() {
  ZQGL::Device* device = ZQGL::Device::Get();
  return device != nullptr ? device->GetCurrentRenderContext() : nullptr;
}

void SetUp(ZQGL::RenderContext& context, float width, float height) {
  context.GetExtensionBase().SetFogEnable(false);
  GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
  Mtx44 ortho;
  ZQGLInternal::BuildOrtho(ortho, 0.0f, height, 0.0f, width, 0.0f, -2.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
}

void EndBatch(ZQGL::DrawTexturedShared& batch) {
  // Both matrices are copied by value before being overwritten; without the restore, later draws
  // would lose the camera.
  const MATRIX4 viewProjection = ZQGLInternal::gGlobalViewProjectionMatrix;
  const MATRIX4 view = ZQGLInternal::gGlobalViewMatrix;
  ZQGLInternal::gGlobalViewProjectionMatrix = kIdentity;
  ZQGLInternal::gGlobalViewMatrix = kIdentity;
  batch.End();
  ZQGLInternal::gGlobalViewProjectionMatrix = viewProjection;
  ZQGLInternal::gGlobalViewMatrix = view;
}

}  // namespace ScreenPixels
