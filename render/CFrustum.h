#pragma once
// A view volume of ten planes for culling. A point p is inside a plane when
// normal . p <= d; normals point out of the volume. Planes 0-5 are near, far, left,
// right, top and bottom; 6-9 are left, right, top and bottom widened to the GPU's
// guard band (2047.9375 pixels either side of the view centre), inside which
// geometry needs no clipping. Built in camera space (x right, y forward, z up) and
// then moved into world space with Transform. Main thread only.

#include "core/CPlane.h"

class CCamera;
class CMatrix;
class CScreen;
class CViewport;

class CFrustum {
 public:
  enum PlaneIndex : int {
    kNear = 0, kFar, kLeft, kRight, kTop, kBottom,
    kGuardLeft, kGuardRight, kGuardTop, kGuardBottom,
    kPlaneCount
  };

  // Half a guard band in pixels.
  static constexpr float kGuardBandPixels = 2047.9375f;

  // All planes zero until set.
  CFrustum() = default;

  // The camera-space volume of a camera's projection on this screen and viewport
  // (the viewport's vertical projection offset shifts the top and bottom planes).
  void Set(const CCamera& camera, const CScreen& screen, const CViewport& viewport);
  // A volume from explicit slopes and distances; the guard-band planes copy the
  // side planes. nearD is the near plane's d as it stands: its normal is -y, so a
  // near plane `n` ahead of the eye is nearD = -n (the camera's form passes that).
  // farD is the far plane's d, the far distance itself.
  void Set(float tanX, float tanY, float nearD, float farD, const CViewport* viewport);
  // Moves every plane by a rigid transform, keeping the normals unit length.
  void Transform(const CMatrix& matrix);

  const CPlane& GetPlane(int index) const { return m_planes[index]; }

 private:
  void SetSides(float tx, float ty, float s);
  void SetGuardBand(float gx, float gy, float s);

  CPlane m_planes[kPlaneCount] = {};
};
