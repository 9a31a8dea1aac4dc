#pragma once
// The draw context over the graphics library: binds a context to a library viewport
// and begins and ends the library's view around the bins. The screen creates and
// deletes the library viewport; the context only uses it. Main thread only.

#include "render/CDrawContext.h"

namespace ZQGL {
class RenderContext;
class ViewPort;
}  // namespace ZQGL

class CDrawContextZQGL : public CDrawContext {
 public:
  // depthBufferMax (the screen's depth maximum) is not used.
  CDrawContextZQGL(const CCamera& camera, const CViewport& viewport, const CScreen& screen, ZQGL::ViewPort* viewPort,
                   float depthBufferMax);

  // Sets the view matrix, applies a changed viewport and projection, begins the
  // library view and, when asked, clears depth (and colour when the screen clears).
  void BeginDraw(bool clear) override;
  // Ends the library view and marks the back-buffer copies stale.
  void EndDraw() override;
  void ClearZBuffer() override;
  // Writes alpha (its low byte) over the view with colour and depth writes off.
  void ClearAlphaBuffer(int alpha) override;
  bool IsSphereInView(const CVector3& centre, float radius) override;

  ZQGL::ViewPort* GetViewPort() const { return m_viewPort; }
  // The screen clears this reference when it deletes the library viewport.
  void ClearViewPort() { m_viewPort = nullptr; }

  static CDrawContext* GetCurrentDrawContext() { return g_pDrawContext; }
  // Start-up's class registration step; nothing draws through what it would
  // prepare, so there is nothing to do.
  static void InitClass();

 private:
  void ApplyViewMatrix();
  void ApplyViewportShape();
  void ApplyProjection();
  ZQGL::RenderContext* ScreenRenderContext() const;

  ZQGL::ViewPort* m_viewPort = nullptr;
};
