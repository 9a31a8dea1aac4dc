// The view tests of the scene's bounding volumes (scene/IVolume.h): render/ tests
// what the scene holds against a view.

#include "scene/IVolume.h"

#include "render/CCamera.h"
#include "render/CDrawContext.h"

namespace {

// The camera's six planes of the draw context (none without a camera).
const CFrustum* ViewFrustum(CDrawContext& drawContext) {
  CCamera* camera = drawContext.GetCamera();
  return camera != nullptr ? &camera->GetWorldFrustum() : nullptr;
}

}  // namespace

bool CVolSphere::TestVisibility(CDrawContext& drawContext) const {
  const CFrustum* frustum = ViewFrustum(drawContext);
  if (frustum == nullptr) return true;
  for (int i = 0; i < 6; ++i) {
    const CPlane& plane = frustum->GetPlane(i);
    if (plane.normal.Dot(m_centre) - plane.d - m_radius > 0.0f) return false;
  }
  return true;
}

bool CVolBox::TestVisibility(CDrawContext& drawContext) const {
  const CFrustum* frustum = ViewFrustum(drawContext);
  if (frustum == nullptr) return true;
  for (int i = 0; i < 6; ++i) {
    const CPlane& plane = frustum->GetPlane(i);
    if (plane.normal.Dot(m_centre) - plane.d - ProjectedRadius(plane.normal) > 0.0f) return false;
  }
  return true;
}

bool CVolFrustum::TestVisibility(CDrawContext& drawContext) const {
  return drawContext.IsSphereInView(m_worldCentre, m_radius);
}
