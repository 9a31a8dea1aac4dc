#pragma once
// The console screen over the graphics library: chooses the video mode and timing
// from the console's settings, owns the graphics device with its screen and texture
// render contexts, keeps a render frame open between two Waits, paces frames on the
// vertical retrace, makes the per-view draw contexts and the full-screen 2D one, and
// routes the graphics library's allocation hooks to the game's allocator. Exactly
// one exists (the start-up's g_screen). Main thread only.

#include "render/CCamera.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

namespace ZQGL {
class Device;
class RenderContext;
class TextureRenderContext;
}  // namespace ZQGL
struct GXRenderModeObj;
class CDrawContext;

class CScreenZQGL : public CScreen {
 public:
  // Creates nothing on the graphics side; SetCurrent does.
  constexpr CScreenZQGL(EScreenWidth width, EFrameFormat frameFormat, EDepthFormat depthFormat)
      : CScreen(width, frameFormat, depthFormat) {}
  ~CScreenZQGL() override;

  // Called by the memory start-up before any graphics object exists: routes the
  // graphics library's allocation, release and abort hooks to the game's allocator.
  static void MemInit();

  // Takes the video timing from the console loader's TV format, records progressive
  // scan and wide screen in the settings, sets the 2D layer's title-safe mapping,
  // starts the graphics device and its contexts (video mode, FIFO, frame buffers),
  // makes the orthographic camera and its 2D draw context, sets the fog defaults,
  // primes the frame buffers with a few cleared frames and makes this screen
  // current. Returns with one render frame open.
  void SetCurrent() override;
  // Gives back the 2D draw context, the screen render context and the device.
  void Shutdown() override;
  // Paces the frame: once any Flip has happened, blocks until m_VblanksToWait
  // retraces have passed since the previous Wait, then ends the open render frame
  // (which shows it) and begins the next. Returns the retraces since the previous
  // Wait, at least 1; the frame loop multiplies it by m_sTickValue to get the frame
  // time in ticks.
  int Wait() override;
  // Also tells the graphics library whether the frame buffer is cleared after each
  // display copy.
  void SetClear(bool clear) override;

  // The render mode SetCurrent chose; null before.
  const GXRenderModeObj* GetGXRenderModeObj() const { return m_renderMode; }
  ZQGL::Device* GetDevice() const { return m_device; }
  ZQGL::RenderContext* GetRenderContext() const { return m_renderContext; }
  // The 2D camera SetCurrent makes (null before).
  const CCamera* GetOrthographicCamera() const { return m_orthoCamera; }
  const CViewport& GetOrthographicViewport() const { return m_orthoViewport; }

  // The 2D draw context for full-screen drawing; null before SetCurrent.
  CDrawContext* GetOrthographicDrawContext() const override { return m_orthoDrawContext; }
  // A draw context for a camera and viewport, or null when no graphics viewport (or
  // no memory) is left; without a graphics device there is none. The caller keeps
  // the camera and viewport alive as long as the context.
  CDrawContext* NewDrawContext(const CCamera& camera, const CViewport& viewport) override;
  // The same on the texture render context.
  CDrawContext* NewTextureContext(const CCamera& camera, const CViewport& viewport) override;
  // Gives back the draw context's graphics viewport and destroys the context; null
  // is accepted.
  void DeleteDrawContext(CDrawContext* drawContext) override;

  // A render frame of its own for code that draws outside the frame loop, which
  // keeps one open between two Waits: begin one only when g_beginEndNestLevel is 0.
  void BeginRenderFrame();
  void EndRenderFrame();

 private:
  void StartGraphics();
  void SetVideoMode();
  void SetUpOrthographicView();
  void PrimeFrameBuffers();
  void DrawEmptyOrthographicFrame();

  ZQGL::Device* m_device = nullptr;
  ZQGL::RenderContext* m_renderContext = nullptr;
  ZQGL::TextureRenderContext* m_textureContext = nullptr;
  CCamera* m_orthoCamera = nullptr;  // made by SetCurrent, kept for the whole run
  CViewport m_orthoViewport;
  CDrawContext* m_orthoDrawContext = nullptr;
  const GXRenderModeObj* m_renderMode = nullptr;
};

// The hooks MemInit installs.
void* ZQGL_new(unsigned long size, const char* label);
void ZQGL_delete(void* block, unsigned long size);
int ZQGL_abort();
