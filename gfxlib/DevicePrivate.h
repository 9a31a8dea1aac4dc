#pragma once
// Inside the graphics device (Device.h): the current device and contexts, which the
// device, the render contexts, the frame cycle and the font driver read and set. Not
// for other folders.

#include "gfxlib/Device.h"

namespace ZQGLInternal {

// Stateless: its operations work on the globals below (all null at start).
class DevicePrivate {
 public:
  static ZQGL::Device* gpCurrentDevice;
  static ZQGL::RenderContext* gpCurrentRenderContext;
  static ZQGL::TextureRenderContext* gpCurrentTextureRenderContext;
  // The context being drawn into: the open render-to-texture context, else the
  // current screen context.
  static ZQGL::RenderContextBase* gpCurrentContext;

  // Called by every screen context's BeginFrame.
  static void SetCurrentRenderContext(ZQGL::RenderContext* context);
  // Opens (the context) or closes (null) a render-to-texture frame; the context drawn
  // into falls back to the current screen context when it closes.
  static void SetCurrentTextureRenderContext(ZQGL::TextureRenderContext* context);
};

}  // namespace ZQGLInternal
