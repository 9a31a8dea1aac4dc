/*
 * Keeps a camera's placement and lens and derives the view, projection and combined matrices from
 * them. Changes just clear validity flags; UpdateDerivedAndPublish rebuilds what is stale and
 * copies the view matrices to globals that render methods bind by name. It runs in BeginUpdate and
 * again in PostUpdate, after the shake. The globals are shared by all cameras, so they hold the
 * values of the one that published last.
 */
#include "render/CCamera.h"

#include <cmath>

#include "core/BigEndian.h"
#include "core/MathFun.h"
#include "game/PauseReasons.h"
#include "gfxlib/DynamicLoader.h"
#include "platform/sc/SC.h"
#include "render/CScreen.h"
#include "render/PublishedMatrix.h"

CMatrix CCamera::g_WorldToCamera{true};
CMatrix CCamera::g_CameraToWorld{true};

namespace {

PublishedMatrix gPublishedWorldToCamera;
PublishedMatrix gPublishedCameraToWorld;

// The screen copies the console's aspect setting into the settings' wide-screen
// flag when it starts; the console setting is read here directly.
bool IsWideScreen() { return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9; }

// 4/3 as the game has always written it.
constexpr float kWideAspect = 1.33333f;
constexpr float kVerticalAspect = 0.75f;

// Degrees: atan(tan(35 degrees) x 4/3), set before the start-up objects are made.
using kestrel::core::kDegreesToRadians;
constexpr float kNarrowReferenceFov = 1.2217305f;  // 70 degrees

}  // namespace

float ComputeDefaultHalfHFovWide() {
  constexpr double kVerticalHalfAngle = 0.6108652;  // 35 degrees
  return static_cast<float>(std::atan((4.0 / 3.0) * std::tan(kVerticalHalfAngle)) *
                            static_cast<double>(kestrel::core::kRadiansToDegrees));
}

float DEFAULT_HALF_HFOV_WIDE = ComputeDefaultHalfHFovWide();

// 1 is the reference width and smaller values mean a narrower view: on a narrow screen, 35 degrees
// across gives 0.5. An orthographic camera has an m_hfov of 0 and so gives 0.
float CCamera::GetZoomFactor() const {
  const float reference = IsWideScreen() ? 2.0f * DEFAULT_HALF_HFOV_WIDE * kDegreesToRadians : kNarrowReferenceFov;
  return m_hfov / reference;
}

// Registers addresses, so what Publish writes later appears under the same names without
// registering again. The position is the fourth row of the camera-to-world matrix.
void CCamera::InitClass() {
  ZQGL::DynamicLoader::RegisterVar("Camera::CameraToWorld", &gPublishedCameraToWorld);
  ZQGL::DynamicLoader::RegisterVar("Camera::WorldToCamera", &gPublishedWorldToCamera);
  ZQGL::DynamicLoader::RegisterVar("Camera::CameraPosition", &gPublishedCameraToWorld.m[3]);
}

void CCamera::Initialize(int layout) {
  m_shaker.SetTarget(this);
  m_layout = layout;
}

void CCamera::Reset() { SetTMLocalToWorld(CMatrix(true)); }

// The projection stays valid, but the combined matrix depends on both and falls with either.
void CCamera::InvalidateView() {
  m_worldToCameraValid = 0;
  m_worldToClipValid = 0;
}

void CCamera::InvalidateProjection() {
  m_cameraToClipValid = 0;
  m_worldToClipValid = 0;
  m_projectionChanged = 1;
}

// ---- transform changes ----

void CCamera::SetTMLocalToWorld(const CMatrix& matrix) {
  SceneNode::SetTMLocalToWorld(matrix);
  InvalidateView();
}

// The matrix stands on the left and so acts before the camera's placement, in the camera's own
// axes; Transform puts it on the right, in world axes.
void CCamera::PreTransform(const CMatrix& matrix) {
  CMatrix result;
  result.Multiply(matrix, GetTMLocalToWorld());
  SetTMLocalToWorld(result);
}

void CCamera::Transform(const CMatrix& matrix) {
  CMatrix result;
  result.Multiply(GetTMLocalToWorld(), matrix);
  SetTMLocalToWorld(result);
}

// This and the setters below change a copy and hand it to SetTMLocalToWorld, since that call is
// what marks the view stale.
void CCamera::Move(const CVector3& offset) {
  CMatrix result = GetTMLocalToWorld();
  result.Translate(offset);
  SetTMLocalToWorld(result);
}

void CCamera::Rotate(const CVector3& axis, float angle) {
  CMatrix result = GetTMLocalToWorld();
  result.RotateAroundAxis(axis, angle);
  SetTMLocalToWorld(result);
}

void CCamera::Pitch(float angle) {
  CMatrix result = GetTMLocalToWorld();
  result.RotateX(angle);
  SetTMLocalToWorld(result);
}

void CCamera::Roll(float angle) {
  CMatrix result = GetTMLocalToWorld();
  result.RotateY(angle);
  SetTMLocalToWorld(result);
}

void CCamera::Yaw(float angle) {
  CMatrix result = GetTMLocalToWorld();
  result.RotateZ(angle);
  SetTMLocalToWorld(result);
}

void CCamera::SetPosition(const CVector3& position) {
  CMatrix result = GetTMLocalToWorld();
  result.SetPos(position);
  SetTMLocalToWorld(result);
}

void CCamera::SetBasis(const CVector3& right, const CVector3& front, const CVector3& up) {
  CMatrix result = GetTMLocalToWorld();
  result.SetRight(right);
  result.SetFront(front);
  result.SetUp(up);
  SetTMLocalToWorld(result);
}

void CCamera::Orthonormalize() {
  CMatrix result = GetTMLocalToWorld();
  result.Orthonormalize();
  SetTMLocalToWorld(result);
}

// ---- projection ----

void CCamera::SetPerspective(float halfX, float halfY) {
  // Perspective extents are tangents, the half-size of the view at distance 1: a half angle of 45
  // degrees gives 1. The angles are in radians.
  m_xExtent = kestrel::core::TanF(halfX);
  m_yExtent = kestrel::core::TanF(halfY);
  m_hfov = 2.0f * halfX;
  m_vfov = 2.0f * halfY;
  m_perspective = 1;
  InvalidateProjection();
}

void CCamera::SetOrthographic(float halfWidth, float halfHeight) {
  m_xExtent = halfWidth;
  m_yExtent = halfHeight;
  m_hfov = 0.0f;
  m_vfov = 0.0f;
  m_perspective = 0;
  InvalidateProjection();
}

void CCamera::SetUpPlayerView(int layout) {
  // The layout has to be set first, because CalculateAndSetPerspective reads it.
  Initialize(layout);
  SetNearPlane(kPlayerNearPlane);
  SetFarPlane(kPlayerFarPlane);
  CalculateAndSetPerspective(kPlayerHalfAngle);
}

void CCamera::CalculateAndSetPerspective(float halfAngle) {
  const float t = kestrel::core::TanF(halfAngle);
  // At 35 degrees t is 0.700, so a wide screen gets x = 0.934 and y = 0.525, a ratio of 16 to 9; a
  // narrow one gets x = 0.700, a ratio of 4 to 3.
  float x = IsWideScreen() ? t * kWideAspect : t;
  float y = t * kVerticalAspect;
  // Halves the tangent rather than the angle, so objects keep their proportions in a split view:
  // for layout 1, y goes from 0.525 to 0.263.
  if (m_layout == 1 || m_layout == 2) y *= 0.5f;       // one above the other
  else if (m_layout == 3 || m_layout == 4) x *= 0.5f;  // side by side
  SetPerspective(kestrel::core::AtanF(x), kestrel::core::AtanF(y));
}

// Near and far feed the projection, so a change rebuilds it.
void CCamera::SetNearPlane(float distance) {
  m_near = distance;
  InvalidateProjection();
}

void CCamera::SetFarPlane(float distance) {
  m_far = distance;
  InvalidateProjection();
}

void CCamera::SetOptions(uint8_t first, uint8_t second, uint8_t third) {
  m_options[0] = first;
  m_options[1] = second;
  m_options[2] = third;
}

// ---- derived matrices ----

void CCamera::UpdateWorldToCamera() {
  m_worldToCamera.FastInverse(GetTMLocalToWorld());
  m_worldToCameraValid = 1;
}

// The perspective projection's far plane lies 100 times beyond the camera's far
// distance, so depth precision is spent near the eye.
void CCamera::UpdateCameraToClip() {
  if (m_perspective != 0) {
    m_cameraToClip.Perspective(m_xExtent, m_yExtent, m_near, 100.0f * m_far);
  } else {
    m_cameraToClip.Orthographic(m_xExtent, m_yExtent, m_near, m_far);
  }
  m_cameraToClipValid = 1;
}

// Refreshes the projection itself but takes m_worldToCamera as it is, so the caller must bring
// that up to date first, as UpdateDerivedAndPublish does.
void CCamera::UpdateWorldToClip() {
  if (m_cameraToClipValid == 0) UpdateCameraToClip();
  m_worldToClip.Multiply(m_worldToCamera, m_cameraToClip);
  m_worldToClipValid = 1;
}

void CCamera::UpdateDerivedAndPublish() {
  if (m_worldToCameraValid == 0) UpdateWorldToCamera();
  if (m_cameraToClipValid == 0) UpdateCameraToClip();
  if (m_worldToClipValid == 0) UpdateWorldToClip();
  // Publishes even when nothing was stale, because another camera may have overwritten the globals
  // since.
  UpdateRendermethodGlobals();
}

void CCamera::UpdateRendermethodGlobals() {
  g_WorldToCamera = m_worldToCamera;
  g_CameraToWorld = GetTMLocalToWorld();
  Publish(g_WorldToCamera, gPublishedWorldToCamera);
  Publish(g_CameraToWorld, gPublishedCameraToWorld);
}

// ---- frame steps ----

void CCamera::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  UpdateDerivedAndPublish();
}

// The shake turns the camera after everything else has placed it this frame; it
// holds still while a screenshot is taken or the game is paused.
void CCamera::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  // Done whether or not a shake follows, so a placement changed in the base step without
  // SetTMLocalToWorld is picked up too.
  InvalidateView();
  if (m_shaker.GetRemainingTime() > 0.0f && !CScreen::IsScreenshotActive() &&
      kestrel::game::g_pauseReasons == 0) {
    CMatrix shaken = GetTMLocalToWorld();
    m_shaker.update(dt, shaken);
    // The shake goes into the camera's own transform, so GetTMLocalToWorld returns the shaken
    // placement from here on.
    SetTMLocalToWorld(shaken);
  }
  UpdateDerivedAndPublish();
}

// ---- shakes ----

void CCamera::GetCameraShakeParams(int type, CCameraShaker::CameraShakeInitalizer& init) {
  CCameraShaker::getshakeparams(type, init);
}

// Scales a local copy of the type's parameters: magnitude 2 at intensity 0.5 starts as 1, and the
// other parameters stay as they are. The overload below starts its values unscaled.
void CCamera::StartCameraShake(int type, const CVector3* direction, float intensity) {
  CCameraShaker::CameraShakeInitalizer init;
  GetCameraShakeParams(type, init);
  init.magnitude *= intensity;
  m_shaker.start(init, direction);
}

void CCamera::StartCameraShake(CCameraShaker::CameraShakeInitalizer init, const CVector3* direction) {
  m_shaker.start(init, direction);
}
