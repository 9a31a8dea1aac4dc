#pragma once
// A 2D pass of the HUD's drawing: the screen's orthographic draw context over a view,
// with the view as the one sprites are drawn into (g_viewport), open while the drawing
// runs. Main thread.

#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

namespace hud {

template <typename DrawFunction>
void InTwoDPass(CViewport& view, DrawFunction draw) {
  CDrawContext* context = CScreen::m_spScreen != nullptr ? CScreen::m_spScreen->GetOrthographicDrawContext() : nullptr;
  if (context == nullptr) return;
  const CViewport previous = g_viewport;
  g_viewport = view;
  context->SetViewport(g_viewport);
  context->BeginDraw(false);
  draw();
  context->EndDraw();
  g_viewport = previous;
}

// The whole screen as a view.
inline CViewport& WholeScreenView() {
  static CViewport screen;
  screen.SetRect(0.0f, 0.0f, static_cast<float>(CScreen::m_sWidth), static_cast<float>(CScreen::m_sHeight));
  return screen;
}

}  // namespace hud
