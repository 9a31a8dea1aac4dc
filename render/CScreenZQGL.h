#pragma once
// The console screen over the graphics library: chooses the video timing from the
// console's TV format, paces frames on the vertical retrace and routes the graphics
// library's allocation hooks to the game's allocator. Exactly one exists (the
// start-up's g_screen). Main thread only.
//
// Not yet here: the orthographic camera and its 2D draw context, the texture render
// context and the fog defaults; until they arrive GetOrthographicDrawContext and
// NewTextureContext give null.

#include "render/CScreen.h"

namespace ZQGL {
class Device;
class RenderContext;
}  // namespace ZQGL
struct GXRenderModeObj;
class CCamera;
class CDrawContext;
class CViewport;

class CScreenZQGL : public CScreen {
 public:
  constexpr CScreenZQGL(EScreenWidth width, EFrameFormat frameFormat, EDepthFormat depthFormat)
      : CScreen(width, frameFormat, depthFormat) {}

  // Called by the memory start-up before any graphics object exists: routes the
  // graphics library's allocation, release and abort hooks to the game's allocator.
  static void MemInit();

  // Takes the video timing from the console loader's TV format, sets the 2D layer's
  // title-safe mapping, starts the graphics device and the screen render context
  // (video mode, FIFO, frame buffers) and makes this screen current.
  void SetCurrent() override;
  // The render mode SetCurrent chose; null before.
  const GXRenderModeObj* GetGXRenderModeObj() const { return m_renderMode; }
  ZQGL::Device* GetDevice() const { return m_device; }
  ZQGL::RenderContext* GetRenderContext() const { return m_renderContext; }
  // Paces the frame: once any Flip has happened, blocks until m_VblanksToWait
  // retraces have passed since the previous Wait. Returns the retraces since the
  // previous Wait, at least 1; the frame loop multiplies it by m_sTickValue to get
  // the frame time in ticks.
  int Wait() override;

  // The 2D draw context for full-screen drawing; null while there is no graphics
  // device.
  CDrawContext* GetOrthographicDrawContext() const { return nullptr; }
  // A draw context for a camera and viewport, or null when no graphics viewport (or
  // no memory) is left; without a graphics device there is none. The caller keeps
  // the camera and viewport alive as long as the context.
  CDrawContext* NewDrawContext(const CCamera& camera, const CViewport& viewport);
  CDrawContext* NewTextureContext(const CCamera& camera, const CViewport& viewport);
  // Gives back the draw context's graphics viewport and destroys the context; null
  // is accepted.
  void DeleteDrawContext(CDrawContext* drawContext);

 private:
  void StartGraphics();
  void SetVideoMode();

  ZQGL::Device* m_device = nullptr;
  ZQGL::RenderContext* m_renderContext = nullptr;
  const GXRenderModeObj* m_renderMode = nullptr;
};

// The hooks MemInit installs.
void* ZQGL_new(unsigned long size, const char* label);
void ZQGL_delete(void* block, unsigned long size);
int ZQGL_abort();
