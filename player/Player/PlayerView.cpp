// The player's view: each frame the view mode's builder makes a camera matrix (the
// camera's local matrix under the player's node) and a weapon matrix (where the
// first-person arms would hang); a one-second blend eases mode changes; the field of
// view moves towards its target. The builders start from the camera joint of the
// first-person arms, which the player wears as the stance's eye above its position.
#include "core/CQuaternion.h"
#include "core/CPlane.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerImpl.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CollisionGroups.h"
#include "scene/IVolume.h"
#include "world/HavokBase.h"

namespace {

using kestrel::core::kDegreesToRadians;
constexpr float kLeanSmoothing = 0.75f;
// The sight line's ray filter.
constexpr uint32_t kSightRay = kClsnRayKind | 1;

// The point lies on the inner side of all six planes (their normals point out).
bool InsideFrustum(const CVolFrustum& frustum, const CVector3& point) {
  for (const CPlane& plane : frustum.m_planes) {
    if (plane.normal.Dot(point) - plane.d > 0.0f) return false;
  }
  return true;
}

}  // namespace

CMatrix Player::CameraJointMatrix() const {
  CMatrix joint(true);
  joint.SetPos(CVector3(0.0f, 0.0f, m_stance < kStanceDead ? kEyeHeights[m_stance] : 0.0f));
  return joint;
}

CVector3 Player::ArmsEyeInModel() const {
  const PlayerArms* arms = m_arms.Get();
  const CMatrix* joint = arms != nullptr ? arms->GetBoneMatrix(PlayerArms::kCameraJoint) : nullptr;
  return joint != nullptr ? joint->GetPos() : CameraJointMatrix().GetPos();
}

void Player::SetViewMode(int mode, bool blend) {
  if (mode == m_viewMode) return;
  const int old = m_viewMode;
  m_viewMode = mode;
  m_impl.OnViewModeChange(old, blend);
}

void PlayerImpl::OnViewModeChange(int oldMode, bool blend) {
  m_blendFrom = m_lastCamera;
  m_blending = blend;
  m_blendTime = 0.0f;
  m_blendDuration = 1.0f;
  if (oldMode == Player::kViewDeath) {
    m_lastCamera = CMatrix(true);
    m_blendDuration = 0.0f;
  }
}

void Player::UpdateView(float frames) {
  CMatrix camera(true);
  CMatrix weapon(true);
  m_impl.UpdateViewMatrices(frames, camera, weapon);
  CCamera* view = GetCamera();
  if (view != nullptr && view->GetParent() == this) {
    m_viewMatrix.Multiply(camera, GetTMLocalToWorld());
    view->SetTMLocalToParent(camera);
  }
  // Outside the parachute fall the arms turn toward where the pointer aims (and, while
  // the weapon is raised, lean and peek with the view).
  if (m_viewMode != kViewParachuteFall) m_extension.AdjustWeaponAimMatrix(weapon);
  PlaceArmsAndWeapon(weapon);
  if (m_fieldOfView != m_appliedFieldOfView && view != nullptr && m_fieldOfView > 0.0f) {
    view->CalculateAndSetPerspective(m_fieldOfView * kDegreesToRadians);
    m_appliedFieldOfView = m_fieldOfView;
  }
}

// The arms and the weapon model in hand take the weapon matrix under the player's node.
void Player::PlaceArmsAndWeapon(const CMatrix& weapon) {
  if (PlayerArms* arms = m_arms.Get()) arms->SetTMLocalToParent(weapon);
  if (m_inventory.GetCurrent() != nullptr) m_inventory.GetCurrent()->SetTMLocalToParent(weapon);
}

void PlayerImpl::UpdateViewMatrices(float frames, CMatrix& camera, CMatrix& weapon) {
  switch (m_owner.m_viewMode) {
    case Player::kViewDeath:
    case Player::kViewParachuteLanding:
    case Player::kViewAnimationDriven:
    case Player::kViewMountedGun: UpdateViewMatricesDeath(camera, weapon); break;
    case Player::kViewVehicle: UpdateViewMatricesVehicle(frames, camera, weapon); break;
    case Player::kViewParachuteFall: UpdateViewMatricesParachuteFall(camera, weapon); break;
    case Player::kViewSprint: UpdateViewMatricesSprint(camera, weapon); break;
    case Player::kViewLockedFreeLook: UpdateViewMatricesLockedFreeLook(camera, weapon); break;
    default: UpdateViewMatricesFirstPerson(frames, camera, weapon); break;
  }
  UpdateViewBlend(frames, camera);
  m_lastCamera = camera;
}

void PlayerImpl::UpdateViewMatricesFirstPerson(float frames, CMatrix& camera, CMatrix& weapon) {
  Player& p = m_owner;
  const CMatrix joint = p.CameraJointMatrix();
  const CVector3 eye = joint.GetPos();
  // A hit's kick tilts the camera before the view's pitch.
  CMatrix pitchOnly;
  pitchOnly.BuildRotX(p.m_pitch);
  CMatrix pitch;
  pitch.Multiply(p.TakeDamageKick(frames / kTicksPerSecond), pitchOnly);
  camera.Multiply(pitch, joint);
  weapon = pitchOnly;
  weapon.SetPos(eye);
  if (p.IsEnabled(Player::kLeanModeFlag)) {
    for (int i = 0; i < 2; ++i) {
      p.m_leanValues[i] = p.m_stanceChangeTimer > 0.0f
                              ? 0.0f
                              : kLeanSmoothing * p.m_previousLeanValues[i] + (1.0f - kLeanSmoothing) * p.m_leanValues[i];
    }
    p.ApplyPeekAndLean(camera);
    if (!p.IsEnabled(IAvatarContext::kAimingFlag)) p.ApplyPeekAndLean(weapon);
    p.m_viewMatrix.Multiply(camera, p.GetTMLocalToWorld());
    if (!p.ChangeStance(p.m_stance, Player::kStanceTest)) {
      p.m_leanValues[0] = p.m_previousLeanValues[0];
      p.m_leanValues[1] = p.m_previousLeanValues[1];
      camera.Multiply(pitch, joint);
      weapon = pitchOnly;
      weapon.SetPos(eye);
      p.ApplyPeekAndLean(camera);
      if (!p.IsEnabled(IAvatarContext::kAimingFlag)) p.ApplyPeekAndLean(weapon);
      p.m_viewMatrix.Multiply(camera, p.GetTMLocalToWorld());
      p.ChangeStance(p.m_stance, Player::kStanceNoTest);
    }
  } else {
    p.m_viewMatrix.Multiply(camera, p.GetTMLocalToWorld());
    p.ChangeStance(p.m_stance, Player::kStanceNoTest);
    p.m_leanValues[0] = p.m_leanValues[1] = 0.0f;
  }
  p.m_previousLeanValues[0] = p.m_leanValues[0];
  p.m_previousLeanValues[1] = p.m_leanValues[1];
  // The arms turn about their own eye, which lands on the view's.
  weapon.PreTranslate(-p.ArmsEyeInModel());
}

void PlayerImpl::UpdateViewMatricesDeath(CMatrix& camera, CMatrix& weapon) {
  camera = m_owner.CameraJointMatrix();
  weapon = CMatrix(true);
}

void PlayerImpl::UpdateViewMatricesParachuteFall(CMatrix& camera, CMatrix& weapon) {
  CMatrix turn;
  turn.BuildRotZ(m_owner.m_yaw);
  turn.Rotate(CVector3(1.0f, 0.0f, 0.0f), m_owner.m_pitch);
  camera.Multiply(turn, m_owner.CameraJointMatrix());
  camera.PreTranslate(CVector3(0.0f, -0.25f, 0.1f));
  weapon = CMatrix(true);
}

void PlayerImpl::UpdateViewMatricesSprint(CMatrix& camera, CMatrix& weapon) {
  const CMatrix joint = m_owner.CameraJointMatrix();
  const CVector3 eye = joint.GetPos();
  camera = joint;
  camera.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  camera.Rotate(CVector3(1.0f, 0.0f, 0.0f), m_owner.m_pitch);
  camera.Translate(eye);
  weapon = camera;
  weapon.PreTranslate(-m_owner.ArmsEyeInModel());
}

void PlayerImpl::UpdateViewMatricesLockedFreeLook(CMatrix& camera, CMatrix& weapon) {
  const CMatrix joint = m_owner.CameraJointMatrix();
  CMatrix turn;
  turn.BuildRotZ(m_owner.m_headTurn[0]);
  turn.Rotate(CVector3(1.0f, 0.0f, 0.0f), m_owner.m_pitch);
  CMatrix rotation = joint;
  rotation.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  camera.Multiply(turn, rotation);
  camera.SetPos(joint.GetPos());
  weapon = CMatrix(true);
  weapon.SetPos(joint.GetPos() - m_owner.ArmsEyeInModel());
}

void PlayerImpl::UpdateViewBlend(float frames, CMatrix& camera) {
  if (!m_blending) return;
  m_blendTime += frames / kTicksPerSecond;
  if (m_blendTime < m_blendDuration) {
    const float w = m_blendTime / m_blendDuration;
    CQuaternion from, to, blended;
    from.SetFromMatrix(m_blendFrom);
    to.SetFromMatrix(camera);
    blended.Slerp(from, to, w);
    const CVector3 a = m_blendFrom.GetPos();
    const CVector3 b = camera.GetPos();
    blended.GetMatrix(camera);
    camera.SetPos(a + (b - a) * w);
    return;
  }
  m_lastCamera = CMatrix(true);
  m_blendFrom = CMatrix(true);
  m_blending = false;
  m_blendTime = 0.0f;
  m_blendDuration = 1.0f;
}

void Player::TransitionFOV(float target, float rate) {
  if (m_fieldOfView == target) return;
  m_fovTarget = target;
  m_fovRate = target >= m_fieldOfView ? rate : -rate;
}

void Player::UpdateFOV(float frames) {
  if (m_fovRate == 0.0f) return;
  m_fieldOfView += m_fovRate * frames / kTicksPerSecond;
  if ((m_fovRate > 0.0f && m_fieldOfView >= m_fovTarget) || (m_fovRate < 0.0f && m_fieldOfView <= m_fovTarget)) {
    m_fieldOfView = m_fovTarget;
    m_fovRate = 0.0f;
  }
}

void Player::SetFOV(float fov) {
  m_fieldOfView = fov;
  if (m_inventory.GetCurrent() != nullptr) m_inventory.GetCurrent()->SetZoomFOV(fov);
}

bool Player::HasLineOfSight(const CVector3& from, const CVector3& to, CVector3* hitPoint) const {
  float fraction = 1.0f;
  if (!Physics::CastRay(from, to, fraction, kSightRay)) return true;
  if (hitPoint != nullptr) *hitPoint = from + (to - from) * fraction;
  return false;
}

bool Player::NodeIsInView(const SceneNode& node, const CVolFrustum& frustum) const {
  CVector3 centre;
  node.GetCentroid(centre);
  if (!InsideFrustum(frustum, centre)) return false;
  const CCamera* camera = GetCamera();
  return camera != nullptr && HasLineOfSight(camera->GetPosition(), centre, nullptr);
}
