/*
 * Drives a library viewport from the context's camera and viewport. Beginning a draw loads the
 * view matrix each time, but the shape and projection only when their changed flags, kept in the
 * viewport and camera themselves, call for it; applying them resets the flags. The library view is
 * then opened and optionally cleared, and ending the draw closes it. The library viewport must be
 * set for as long as these calls are made.
 */
#include "render/CDrawContextZQGL.h"

#include <cmath>

#include "core/MathFun.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "render/CCamera.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"
#include "render/RenderSteps.h"

// constinit guarantees constant initialisation, so no static constructor can run before this
// object has its initial value.
constinit kestrel::render::Steps kestrel::render::g_steps;

namespace {
using kestrel::core::kRadiansToDegrees;
}

CDrawContextZQGL::CDrawContextZQGL(const CCamera& camera, const CViewport& viewport, const CScreen& screen,
                                   ZQGL::ViewPort* viewPort, float)
    : CDrawContext(camera, viewport, screen), m_viewPort(viewPort) {}

void CDrawContextZQGL::InitClass() {}

// Null when the screen is of another class; callers then skip the depth-write state and carry on.
ZQGL::RenderContext* CDrawContextZQGL::ScreenRenderContext() const {
  const auto* screen = dynamic_cast<const CScreenZQGL*>(GetScreen());
  return screen != nullptr ? screen->GetRenderContext() : nullptr;
}

// A perspective camera looks along +y with z up; the library's view looks along -z
// with y up, so the camera's z becomes the view's y and the camera's y the view's -z.
// An orthographic camera draws in screen space (x across, y down, z the depth in front
// of the eye, as the library's screen-space projection takes them), so only its z flips.
void CDrawContextZQGL::ApplyViewMatrix() {
  const CCamera& camera = *GetCamera();
  const CMatrix& worldToCamera = camera.GetWorldToCamera();
  const bool screenSpace = !camera.IsPerspective();
  MATRIX4 view;
  for (int row = 0; row < 4; ++row) {
    // For example, camera-space (2, 5, 3) becomes (2, 3, -5) under a perspective camera and (2, 5,
    // -3) under an orthographic one.
    view.m[row][0] = worldToCamera.m[row][0];
    view.m[row][1] = screenSpace ? worldToCamera.m[row][1] : worldToCamera.m[row][2];
    view.m[row][2] = screenSpace ? -worldToCamera.m[row][2] : -worldToCamera.m[row][1];
    view.m[row][3] = worldToCamera.m[row][3];
  }
  m_viewPort->SetViewMatrix(view);
}

void CDrawContextZQGL::ApplyViewportShape() {
  CViewport& viewport = *GetViewport();
  // The pointer is compared as well, because switching to another viewport needs its shape set
  // even if that viewport has not changed.
  if (!viewport.HasChanged() && GetAppliedViewport() == &viewport) return;
  SetAppliedViewport(&viewport);
  m_viewPort->SetShape(viewport.Left(), viewport.Top(), viewport.Width(), viewport.Height(), 0.0f, 1.0f);
  viewport.MarkApplied();
}

// The viewport's projection offsets skew the perspective.
void CDrawContextZQGL::ApplyProjection() {
  CCamera& camera = *GetCamera();
  if (!camera.IsProjectionChanged()) return;
  if (camera.IsPerspective()) {
    const float fieldOfView = std::fabs(camera.GetHFOV() * kRadiansToDegrees);
    // A zero vertical extent would divide by zero, so the aspect falls back to 1; extents of 4 and
    // 2 give 2.
    const float aspect = camera.GetYExtent() == 0.0f ? 1.0f : camera.GetXExtent() / camera.GetYExtent();
    m_viewPort->SetPerspective(fieldOfView, aspect, camera.GetNearPlane(), camera.GetFarPlane());
    const CViewport& viewport = *GetViewport();
    m_viewPort->SetPerspectiveOffset(-viewport.OffsetX(), viewport.OffsetY());
  } else {
    m_viewPort->SetOrthographicScreenSpace(camera.GetNearPlane(), camera.GetFarPlane());
  }
  camera.ClearProjectionChanged();
}

void CDrawContextZQGL::BeginDraw(bool clear) {
  ApplyViewMatrix();
  ApplyViewportShape();
  ApplyProjection();
  m_viewPort->BeginView();
  if (!clear) return;
  // Depth writes stay enabled after the clear; nothing here puts the earlier state back.
  if (ZQGL::RenderContext* context = ScreenRenderContext()) context->SetZWritesEnable(true);
  const bool colour = GetScreen()->GetClear();
  m_viewPort->ClearViewPort(colour ? ZQGL::kClearColour | ZQGL::kClearDepth : ZQGL::kClearDepth);
}

void CDrawContextZQGL::EndDraw() {
  m_viewPort->EndView();
  // The step is an optional hook, skipped while null.
  if (kestrel::render::g_steps.invalidateBackBufferCopy != nullptr) kestrel::render::g_steps.invalidateBackBufferCopy();
}

void CDrawContextZQGL::ClearZBuffer() { m_viewPort->ClearViewPort(ZQGL::kClearDepth); }

void CDrawContextZQGL::ClearAlphaBuffer(int alpha) {
  ZQGL::RenderContext* context = ScreenRenderContext();
  bool colourWrites = true;
  bool depthWrites = true;
  // The write states and the background colour are read before being changed, so that later draws
  // and clears find them as they were.
  ZQGL::RenderContextExtensionBase::GetColourWritesEnable(colourWrites);
  if (context != nullptr) context->GetZWritesEnable(depthWrites);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(false);
  if (context != nullptr) context->SetZWritesEnable(false);
  const ZQGL::Colour background = m_viewPort->GetBackgroundColour();
  // Only the low byte survives the mask: 256 clears to 0 and -1 to 255.
  m_viewPort->SetBackgroundColour(ZQGL::Colour{0, 0, 0, static_cast<uint8_t>(alpha & 0xFF)});
  m_viewPort->ClearViewPort(ZQGL::kClearColour);
  m_viewPort->SetBackgroundColour(background);
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(colourWrites);
  if (context != nullptr) context->SetZWritesEnable(depthWrites);
}

bool CDrawContextZQGL::IsSphereInView(const CVector3& centre, float radius) {
  return m_viewPort->IsSphereInView(COORD3{centre.x, centre.y, centre.z}, radius);
}
