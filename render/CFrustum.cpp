#include "render/CFrustum.h"

#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

namespace {

// A plane with its normal scaled to unit length and d kept as given. A zero normal
// stays zero.
CPlane UnitPlane(const CVector3& normal, float d) {
  CPlane plane(normal, d);
  const float length = kestrel::core::SqrtF(normal.LengthSquared());
  if (length != 0.0f) plane.normal = normal * (1.0f / length);
  return plane;
}

// A guard-band slope: the half band in pixels as a share of the half screen, times
// the view's slope. A screen of no size gives the view's own slope.
float GuardSlope(float slope, int32_t screenPixels) {
  if (screenPixels <= 0) return slope;
  return CFrustum::kGuardBandPixels * 2.0f * slope / static_cast<float>(screenPixels);
}

}  // namespace

void CFrustum::SetSides(float tx, float ty, float s) {
  m_planes[kLeft] = UnitPlane(CVector3(-1.0f, -tx, 0.0f), 0.0f);
  m_planes[kRight] = UnitPlane(CVector3(1.0f, -tx, 0.0f), 0.0f);
  m_planes[kTop] = UnitPlane(CVector3(0.0f, -ty - s, 1.0f), 0.0f);
  m_planes[kBottom] = UnitPlane(CVector3(0.0f, -ty + s, -1.0f), 0.0f);
}

void CFrustum::SetGuardBand(float gx, float gy, float s) {
  m_planes[kGuardLeft] = UnitPlane(CVector3(-1.0f, -gx, 0.0f), 0.0f);
  m_planes[kGuardRight] = UnitPlane(CVector3(1.0f, -gx, 0.0f), 0.0f);
  m_planes[kGuardTop] = UnitPlane(CVector3(0.0f, -gy - s, 1.0f), 0.0f);
  m_planes[kGuardBottom] = UnitPlane(CVector3(0.0f, -gy + s, -1.0f), 0.0f);
}

void CFrustum::Set(const CCamera& camera, const CScreen&, const CViewport& viewport) {
  const float tx = camera.GetXExtent();
  const float ty = camera.GetYExtent();
  // The near plane's outward normal is -y, so its d is minus the near distance.
  Set(tx, ty, -camera.GetNearPlane(), camera.GetFarPlane(), &viewport);
  const float s = ty * viewport.OffsetY();
  SetGuardBand(GuardSlope(tx, CScreen::m_sWidth), GuardSlope(ty, CScreen::m_sHeight), s);
}

void CFrustum::Set(float tanX, float tanY, float nearD, float farD, const CViewport* viewport) {
  const float s = viewport != nullptr ? tanY * viewport->OffsetY() : 0.0f;
  m_planes[kNear] = UnitPlane(CVector3(0.0f, -1.0f, 0.0f), nearD);
  m_planes[kFar] = UnitPlane(CVector3(0.0f, 1.0f, 0.0f), farD);
  SetSides(tanX, tanY, s);
  for (int side = kLeft; side <= kBottom; ++side) m_planes[side + 4] = m_planes[side];
}

void CFrustum::Transform(const CMatrix& matrix) {
  for (CPlane& plane : m_planes) {
    plane.Transform(matrix);
    plane = UnitPlane(plane.normal, plane.d);
  }
}
