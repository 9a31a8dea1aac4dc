#pragma once
// The process-wide record of the graphics objects the game draws with: the device,
// its current render context and the main viewport. Main thread.

namespace ZQGL {
class Device;
class RenderContext;
class ViewPort;
}  // namespace ZQGL

class ZQGLInterface {
 public:
  // Records the current device, its current render context and a new viewport made
  // on that context. Without a device or a context it records what there is.
  static void Init();

  ZQGL::Device* mpDevice = nullptr;
  ZQGL::RenderContext* mpRenderContext = nullptr;
  ZQGL::ViewPort* mpViewPort = nullptr;

  static ZQGLInterface s_Interface;
};
