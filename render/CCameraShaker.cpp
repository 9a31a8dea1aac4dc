#include "render/CCameraShaker.h"

#include <algorithm>
#include <cmath>

#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "render/CCamera.h"
#include "render/FreeFlyCamera.h"

using kestrel::core::kPi;
using kestrel::core::kTwoPi;
using kestrel::core::SinF;

namespace {

// Magnitude, cycles and duration (ticks) of each preset.
constexpr CCameraShaker::CameraShakeInitalizer kPresets[CCameraShaker::kCameraShakeTypeCount] = {
    {0.6f, 4.0f, 10.0f}, {1.0f, 4.0f, 6.0f},  {0.5f, 8.0f, 4.0f},  {1.25f, 3.0f, 30.0f},
    {2.0f, 8.0f, 55.0f}, {3.0f, 8.0f, 55.0f}, {1.0f, 2.0f, 30.0f}, {1.0f, 2.0f, 30.0f},
    {0.25f, 3.0f, 8.0f}, {0.25f, 1.0f, 6.0f}, {0.1f, 4.0f, 6.0f},  {0.8f, 4.0f, 6.0f},
    {2.5f, 4.0f, 6.0f},  {0.5f, 5.0f, 6.0f},  {0.5f, 20.0f, 6.0f}, {0.8f, 5.0f, 6.0f},
    {0.8f, 5.0f, 6.0f},  {2.0f, 5.0f, 6.0f},  {2.0f, 20.0f, 6.0f}, {1.0f, 4.0f, 6.0f},
};

// Radians of view turn per unit of magnitude at the peak of a swing.
constexpr float kAnglePerMagnitude = 0.05f;
constexpr float kMinDirectionLengthSquared = 1e-6f;

// Turns the axes of m about a world axis through its own position.
void TurnAxes(CMatrix& m, const CVector3& axis, float angle) {
  const CVector3 position = m.GetPos();
  m.Rotate(axis, angle);
  m.SetPos(position);
}

}  // namespace

void CCameraShaker::getshakeparams(int type, CameraShakeInitalizer& init) {
  if (type < 0 || type >= kCameraShakeTypeCount) return;
  init = kPresets[type];
}

float CCameraShaker::RateFor(float phase) const {
  return m_remaining > 0.0f ? phase / m_remaining : 0.0f;
}

void CCameraShaker::start(CameraShakeInitalizer init, const CVector3* direction) {
  if (IsFreeFlyCameraOn()) return;
  // A running shake gives way only to one at least as long and as strong.
  if (init.duration < m_remaining || init.magnitude < m_magnitude) return;
  m_remaining = init.duration;
  m_magnitude = init.magnitude;
  m_cycles = init.cycles;
  m_decay = init.duration > 0.0f ? init.magnitude / init.duration : 0.0f;
  if (direction != nullptr && direction->LengthSquared() >= kMinDirectionLengthSquared) {
    StartDirectional(*direction);
  } else {
    StartRandom();
  }
}

// The kick turns the view away from the blow: about the camera-space axis
// perpendicular to the blow and the up axis, blending into the right axis as the
// blow comes from straight above or below.
void CCameraShaker::StartDirectional(const CVector3& direction) {
  m_directional = true;
  CMatrix worldToCamera(true);
  if (m_target != nullptr) worldToCamera = m_target->GetWorldToCamera();
  const CVector3 d = worldToCamera.TransformVector(direction);
  const CVector3 c(-d.y, d.x, 0.0f);
  const float s = d.z > 0.0f ? 1.0f : -1.0f;
  const float w = std::pow(std::fabs(d.z), 6.0f);
  CVector3 a = c * (1.0f - w) + CVector3(-s, 0.0f, 0.0f) * w;
  a.SetLength(1.0f);
  CMatrix cameraToWorld;
  cameraToWorld.FastInverse(worldToCamera);
  m_axis = cameraToWorld.TransformVector(a);
  m_phaseY = kPi * 2.0f * m_cycles;
  m_rateY = RateFor(m_phaseY);
}

void CCameraShaker::StartRandom() {
  m_directional = false;
  m_phaseX = MathFunRandomReal(0.0f, kTwoPi) + kPi * 2.0f * m_cycles;
  m_rateX = RateFor(m_phaseX);
  m_phaseY = MathFunRandomReal(0.0f, kTwoPi) + kPi * 2.0f * m_cycles;
  m_rateY = RateFor(m_phaseY);
  m_phaseZ = MathFunRandomReal(0.0f, kTwoPi) + kPi * 2.0f * m_cycles;
  m_rateZ = RateFor(m_phaseZ);
}

void CCameraShaker::update(float dt, CMatrix& cameraToWorld) {
  m_remaining = std::max(m_remaining - dt, 0.0f);
  // Clamped like the time left, so a frame that overshoots the end gives no kick
  // the other way.
  m_magnitude = std::max(m_magnitude - m_decay * dt, 0.0f);
  const float scale = m_magnitude * kAnglePerMagnitude;
  if (m_directional) {
    m_phaseY -= m_rateY * dt;
    TurnAxes(cameraToWorld, m_axis, scale * 0.5f * (1.0f + SinF(m_phaseY)));
    return;
  }
  m_phaseX -= m_rateX * dt;
  m_phaseY -= m_rateY * dt;
  m_phaseZ -= m_rateZ * dt;
  const float ax = scale * SinF(m_phaseX);
  const float az = scale * SinF(m_phaseZ);
  const float ay = scale * SinF(m_phaseY);
  // Each turn is about the axis as the turn before left it.
  TurnAxes(cameraToWorld, cameraToWorld.GetRight(), az);
  TurnAxes(cameraToWorld, cameraToWorld.GetUp(), ax);
  TurnAxes(cameraToWorld, cameraToWorld.GetFront(), ay);
}
