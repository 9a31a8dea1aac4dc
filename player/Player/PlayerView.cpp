/*
 * Builds the player's camera and weapon matrices and hands them to the scene nodes. Update runs
 * the builder of the current mode, eases the camera matrix while a blend is running, keeps the
 * result as the last camera matrix, then places camera, arms and weapon and refreshes the
 * projection. Lean, hit kick, vehicle camera position and blend time carry over from one update to
 * the next, so running the builders twice in a frame would advance them twice. TransitionFOV just
 * sets a goal; UpdateFOV has to be called to move towards it. In matrix products the local matrix
 * stands left of its parent's.
 */
#include "player/Player/PlayerView.h"

#include <cmath>

#include "core/CPlane.h"
#include "core/CQuaternion.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "objects/CameraAttachNode.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CollisionGroups.h"
#include "scene/IVolume.h"
#include "vehicles/CVehicle.h"
#include "world/HavokBase.h"

namespace {

using kestrel::core::kDegreesToRadians;
// The share of the previous lean kept at each update, whatever the frame time. With 1 written each
// time and a start at 0, the lean goes 0.25, then 0.75 * 0.25 + 0.25 = 0.4375, and so on towards
// 1.
constexpr float kLeanSmoothing = 0.75f;
// A full lean moves the eye half a unit sideways and a tenth down, and rolls the view
// by a tenth of a radian; prone, half as far.
constexpr CVector3 kLeanCameraOffsetLeft{-0.5f, 0.0f, -0.1f};
constexpr CVector3 kLeanCameraOffsetRight{0.5f, 0.0f, -0.1f};
constexpr float kLeanRoll = 0.1f;
// The eye's rise or fall per unit of peek, by stance; crouched it stays within
// kCrouchPeekLow..kCrouchPeekHigh.
constexpr float kPeekOffsetStand = 0.6f;
constexpr float kPeekOffsetCrouch = 0.5f;
constexpr float kPeekOffsetProne = 0.25f;
constexpr float kCrouchPeekLow = -0.34f;
constexpr float kCrouchPeekHigh = 0.61f;
// Where the vehicle camera aims to be, in the vehicle's frame: 5 behind, 2 above.
const CVector3 kVehicleCameraOffset(0.0f, -5.0f, 2.0f);
// How fast the camera closes on that point, per second: sideways and along the
// vehicle slower than in height.
constexpr float kHorizontalLagRate = 5.0f;
constexpr float kVerticalLagRate = 15.0f;
// A smoothed position this near the origin is taken as none (the first frame).
constexpr float kUnsetSquared = 1e-6f;
// The sight line's ray filter.
constexpr uint32_t kSightRay = kClsnRayKind | 1;

// The point lies on the inner side of all six planes (their normals point out).
bool InsideFrustum(const CVolFrustum& frustum, const CVector3& point) {
  for (const CPlane& plane : frustum.m_planes) {
    // A positive distance means outside; a point exactly on a plane still counts as inside.
    if (plane.normal.Dot(point) - plane.d > 0.0f) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the view mode

void PlayerView::SetMode(int mode, bool blend) {
  // Setting the current mode again changes nothing, so it does not restart a blend that is under
  // way.
  if (mode == m_mode) return;
  const int old = m_mode;
  m_mode = mode;
  OnViewModeChange(old, blend);
}

void PlayerView::OnViewModeChange(int oldMode, bool blend) {
  // The blend starts from the last camera matrix, itself possibly a blended one, so a change in
  // the middle of a blend goes on from there. The duration is reset here, so SetBlendDuration
  // takes effect only when called after the mode change.
  m_blendFrom = m_lastCamera;
  m_blending = blend;
  m_blendTime = 0.0f;
  m_blendDuration = 1.0f;
  if (oldMode == Player::kViewDeath) {
    m_lastCamera = CMatrix(true);
    // With a duration of zero the next UpdateViewBlend finds the time already up and leaves the
    // camera matrix as the new mode built it.
    m_blendDuration = 0.0f;
  }
}

CMatrix PlayerView::CameraJointMatrix() const {
  const int stance = m_owner.GetStance();
  CMatrix joint(true);
  // The height table is read only for stances below kStanceDead; from there on the eye lies at the
  // player's origin.
  joint.SetPos(CVector3(0.0f, 0.0f, stance < Player::kStanceDead ? Player::kEyeHeights[stance] : 0.0f));
  return joint;
}

CVector3 PlayerView::ArmsEyeInModel() const {
  const PlayerArms* arms = m_owner.GetArms();
  const CMatrix* joint = arms != nullptr ? arms->GetBoneMatrix(PlayerArms::kCameraJoint) : nullptr;
  // With the stance's eye as fallback, the builders' shift by minus this point cancels the eye
  // height, so an unpitched weapon matrix ends at the player's origin.
  return joint != nullptr ? joint->GetPos() : CameraJointMatrix().GetPos();
}

void PlayerView::PlaceAtEye() {
  const int stance = m_owner.GetStance();
  // Only the stored view matrix changes; the camera node stays where it is until an update moves
  // it.
  m_matrix = m_owner.GetTMLocalToParent();
  if (stance < Player::kStanceDead) m_matrix.Translate(CVector3(0.0f, 0.0f, Player::kEyeHeights[stance]));
}

void PlayerView::Update(float frames) {
  CMatrix camera(true);
  CMatrix weapon(true);
  UpdateViewMatrices(frames, camera, weapon);
  CCamera* view = m_owner.GetCamera();
  // The camera matrix is local to the player, so it fits only a camera hanging under his node. A
  // static camera is detached by SetStaticCameraInUse and keeps its own placement here.
  if (view != nullptr && view->GetParent() == &m_owner) {
    m_matrix.Multiply(camera, m_owner.GetTMLocalToWorld());
    view->SetTMLocalToParent(camera);
  }
  // Outside the parachute fall the arms turn toward where the pointer aims (and, while
  // the weapon is raised, lean and peek with the view).
  if (m_mode != Player::kViewParachuteFall) m_owner.GetExtension().AdjustWeaponAimMatrix(weapon);
  PlaceArmsAndWeapon(weapon);
  // The projection is recalculated only when the angle differs from the one last applied. A field
  // of view of zero, its value before anything sets it, is skipped.
  if (m_fieldOfView != m_appliedFieldOfView && view != nullptr && m_fieldOfView > 0.0f) {
    view->CalculateAndSetPerspective(m_fieldOfView * kDegreesToRadians);
    m_appliedFieldOfView = m_fieldOfView;
  }
}

void PlayerView::PlaceArmsAndWeapon(const CMatrix& weapon) {
  // Both take the same matrix, which keeps the weapon in the hands; either may be absent.
  if (PlayerArms* arms = m_owner.GetArms()) arms->SetTMLocalToParent(weapon);
  if (PlayerWeaponObject* model = m_owner.GetCurrentPlayerWeapon()) model->SetTMLocalToParent(weapon);
}

void PlayerView::HandleFreeFlyCamera() {
  CCamera* camera = m_owner.GetCamera();
  if (camera == nullptr) return;
  if (m_owner.IsStaticCameraInUse()) {
    // Without a node for the index the camera keeps its place, but the field of view still goes to
    // the default.
    if (const CameraAttachNode* node = CameraAttachNode::GetAttachNode(m_owner.GetStaticCameraIndex())) {
      CMatrix matrix;
      node->GetMatrix(matrix);
      camera->SetTMLocalToWorld(matrix);
    }
    m_fieldOfView = g_playerTuning.defaultFieldOfView;
  }
  // This also runs with no static camera in use, and without the comparison that Update makes.
  camera->CalculateAndSetPerspective(m_fieldOfView * kDegreesToRadians);
}

// ---------------------------------------------------------------- the modes' matrices

void PlayerView::UpdateViewMatrices(float frames, CMatrix& camera, CMatrix& weapon) {
  switch (m_mode) {
    case Player::kViewDeath:
    case Player::kViewParachuteLanding:
    case Player::kViewAnimationDriven:
    case Player::kViewMountedGun: UpdateViewMatricesDeath(camera, weapon); break;
    case Player::kViewVehicle: UpdateViewMatricesVehicle(frames, camera, weapon); break;
    case Player::kViewParachuteFall: UpdateViewMatricesParachuteFall(camera, weapon); break;
    case Player::kViewSprint: UpdateViewMatricesSprint(camera, weapon); break;
    case Player::kViewLockedFreeLook: UpdateViewMatricesLockedFreeLook(camera, weapon); break;
    // Any mode not listed above gets the first-person view.
    default: UpdateViewMatricesFirstPerson(frames, camera, weapon); break;
  }
  // The blend comes before the matrix is kept, so the last camera matrix is the eased one. It
  // touches the camera alone; the weapon takes its new place at once. When a blend ends it sets
  // m_lastCamera to identity, which the next line replaces.
  UpdateViewBlend(frames, camera);
  m_lastCamera = camera;
}

void PlayerView::UpdateViewMatricesFirstPerson(float frames, CMatrix& camera, CMatrix& weapon) {
  Player& p = m_owner;
  const CMatrix joint = CameraJointMatrix();
  const CVector3 eye = joint.GetPos();
  // A hit's kick tilts the camera before the view's pitch.
  CMatrix pitchOnly;
  pitchOnly.BuildRotX(p.GetPitch());
  CMatrix pitch;
  // Taking the kick uses up what is pending and moves the spring, so it is done once here and the
  // result is reused if the camera has to be rebuilt below. The weapon gets the plain pitch
  // without the kick.
  pitch.Multiply(TakeDamageKick(frames / kTicksPerSecond), pitchOnly);
  camera.Multiply(pitch, joint);
  weapon = pitchOnly;
  weapon.SetPos(eye);
  if (p.IsEnabled(Player::kLeanModeFlag)) {
    for (int i = 0; i < 2; ++i) {
      // While a stance change is running the lean and peek are held at zero; otherwise they ease
      // towards the values the movement wrote.
      m_leanValues[i] = p.GetStanceChangeTimer() > 0.0f
                            ? 0.0f
                            : kLeanSmoothing * m_previousLeanValues[i] + (1.0f - kLeanSmoothing) * m_leanValues[i];
    }
    ApplyPeekAndLean(camera);
    // With the aiming flag set, the weapon matrix is left without lean here; Update passes it to
    // AdjustWeaponAimMatrix afterwards.
    if (!p.IsEnabled(IAvatarContext::kAimingFlag)) ApplyPeekAndLean(weapon);
    m_matrix.Multiply(camera, p.GetTMLocalToWorld());
    // The current stance is tested with the new lean already in m_leanValues and m_matrix. If it
    // is refused, the previous update's lean is put back and both matrices are rebuilt from the
    // start, because applying the lean again would add to the refused one. The stance is then set
    // without a test.
    if (!p.ChangeStance(p.GetStance(), Player::kStanceTest)) {
      m_leanValues[0] = m_previousLeanValues[0];
      m_leanValues[1] = m_previousLeanValues[1];
      camera.Multiply(pitch, joint);
      weapon = pitchOnly;
      weapon.SetPos(eye);
      ApplyPeekAndLean(camera);
      if (!p.IsEnabled(IAvatarContext::kAimingFlag)) ApplyPeekAndLean(weapon);
      m_matrix.Multiply(camera, p.GetTMLocalToWorld());
      p.ChangeStance(p.GetStance(), Player::kStanceNoTest);
    }
  } else {
    m_matrix.Multiply(camera, p.GetTMLocalToWorld());
    p.ChangeStance(p.GetStance(), Player::kStanceNoTest);
    // Clearing the values outside lean mode makes the next lean start from zero, as they are
    // copied to the previous ones below.
    m_leanValues[0] = m_leanValues[1] = 0.0f;
  }
  m_previousLeanValues[0] = m_leanValues[0];
  m_previousLeanValues[1] = m_leanValues[1];
  // The arms turn about their own eye, which lands on the view's.
  weapon.PreTranslate(-ArmsEyeInModel());
}

void PlayerView::UpdateViewMatricesDeath(CMatrix& camera, CMatrix& weapon) {
  // The camera sits at the stance's eye without pitch or lean, and the weapon matrix is the
  // player's own origin. The vehicle view also uses this as its starting point.
  camera = CameraJointMatrix();
  weapon = CMatrix(true);
}

void PlayerView::UpdateViewMatricesVehicle(float frames, CMatrix& camera, CMatrix& weapon) {
  // Filling both matrices first gives the caller valid ones even when there is no vehicle. The
  // vehicle view itself does not go through them: it is set on the camera in world space, so a
  // mode blend does not ease it.
  UpdateViewMatricesDeath(camera, weapon);
  const CVehicle* vehicle = m_owner.GetVehicle();
  if (vehicle == nullptr) return;
  CMatrix view = vehicle->GetTMLocalToWorld();
  const CVector3 target = view.TransformPoint(kVehicleCameraOffset);
  CVector3 previous = m_vehicleView[1];
  // A stored position within 0.001 of the origin means there is none yet; starting at the target
  // keeps the camera from sweeping in from the origin.
  if (previous.LengthSquared() < kUnsetSquared) previous = target;
  const float s = frames / kTicksPerSecond;
  // The lag works on world coordinates: x and y share the slower rate, z has the faster one.
  const CVector3 smoothed(MathFunLag(target.x, kHorizontalLagRate, previous.x, s),
                          MathFunLag(target.y, kHorizontalLagRate, previous.y, s),
                          MathFunLag(target.z, kVerticalLagRate, previous.z, s));
  m_vehicleView[0] = previous;
  m_vehicleView[1] = smoothed;
  // Only the position is smoothed; the rotation is the vehicle's of this frame.
  view.SetPos(smoothed);
  if (CCamera* viewCamera = m_owner.GetCamera()) viewCamera->SetTMLocalToWorld(view);
  m_matrix = view;
}

void PlayerView::ResetVehicleView() {
  // Zero is the mark that the vehicle builder reads as no earlier position.
  m_vehicleView[0] = CVector3(0.0f, 0.0f, 0.0f);
  m_vehicleView[1] = CVector3(0.0f, 0.0f, 0.0f);
}

void PlayerView::UpdateViewMatricesParachuteFall(CMatrix& camera, CMatrix& weapon) {
  CMatrix turn;
  // Unlike in the first-person view, the yaw is part of the camera matrix here.
  turn.BuildRotZ(m_owner.GetYaw());
  turn.Rotate(CVector3(1.0f, 0.0f, 0.0f), m_owner.GetPitch());
  camera.Multiply(turn, CameraJointMatrix());
  // This moves the eye along the turned view's own axes, a quarter unit back and a tenth up.
  camera.PreTranslate(CVector3(0.0f, -0.25f, 0.1f));
  weapon = CMatrix(true);
}

void PlayerView::UpdateViewMatricesSprint(CMatrix& camera, CMatrix& weapon) {
  const CMatrix joint = CameraJointMatrix();
  const CVector3 eye = joint.GetPos();
  camera = joint;
  // The position is taken out before the pitch and put back after it, so that the rotation turns
  // the view in place instead of swinging the eye about the player's origin.
  camera.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  camera.Rotate(CVector3(1.0f, 0.0f, 0.0f), m_owner.GetPitch());
  camera.Translate(eye);
  weapon = camera;
  weapon.PreTranslate(-ArmsEyeInModel());
}

void PlayerView::UpdateViewMatricesLockedFreeLook(CMatrix& camera, CMatrix& weapon) {
  const CMatrix joint = CameraJointMatrix();
  CMatrix turn;
  turn.BuildRotZ(m_owner.GetHeadTurn());
  turn.Rotate(CVector3(1.0f, 0.0f, 0.0f), m_owner.GetPitch());
  CMatrix rotation = joint;
  rotation.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  camera.Multiply(turn, rotation);
  camera.SetPos(joint.GetPos());
  weapon = CMatrix(true);
  // Head turn and pitch move the camera alone. The arms keep the body's direction and are only
  // shifted so that their own eye meets the stance's eye.
  weapon.SetPos(joint.GetPos() - ArmsEyeInModel());
}

void PlayerView::UpdateViewBlend(float frames, CMatrix& camera) {
  if (!m_blending) return;
  m_blendTime += frames / kTicksPerSecond;
  // The time is advanced first, so 30 frames into a one-second blend w is 30 / 59.94, about 0.5.
  // The goal is this frame's camera matrix, so a moving view is followed. The comparison also
  // keeps a zero duration from reaching the division.
  if (m_blendTime < m_blendDuration) {
    const float w = m_blendTime / m_blendDuration;
    CQuaternion from, to, blended;
    from.SetFromMatrix(m_blendFrom);
    to.SetFromMatrix(camera);
    blended.Slerp(from, to, w);
    const CVector3 a = m_blendFrom.GetPos();
    // Both positions are read before the blended rotation is written into camera.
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

// ---------------------------------------------------------------- the field of view

void PlayerView::TransitionFOV(float target, float rate) {
  if (m_fieldOfView == target) return;
  m_fovTarget = target;
  // The rate is given as a positive size and gets its sign from the direction: going from 60 to 40
  // at 80 stores -80 and takes a quarter of a second.
  m_fovRate = target >= m_fieldOfView ? rate : -rate;
}

void PlayerView::UpdateFOV(float frames) {
  if (m_fovRate == 0.0f) return;
  m_fieldOfView += m_fovRate * frames / kTicksPerSecond;
  // The end test depends on the direction, and a step past the target is cut back to it. A rate of
  // zero marks that no transition is running.
  if ((m_fovRate > 0.0f && m_fieldOfView >= m_fovTarget) || (m_fovRate < 0.0f && m_fieldOfView <= m_fovTarget)) {
    m_fieldOfView = m_fovTarget;
    m_fovRate = 0.0f;
  }
}

void PlayerView::SetFOV(float fov) {
  m_fieldOfView = fov;
  if (PlayerWeaponObject* model = m_owner.GetCurrentPlayerWeapon()) model->SetZoomFOV(fov);
}

void PlayerView::ResetFOV(bool applied) {
  m_fieldOfView = g_playerTuning.defaultFieldOfView;
  // Any rate left from a transition ends at the next UpdateFOV, since a step away from the target
  // in either direction already counts as having reached it.
  m_fovTarget = m_fieldOfView;
  if (applied) m_appliedFieldOfView = m_fieldOfView;
}

// ---------------------------------------------------------------- peek and lean

float PlayerView::GetPeekHeight() const {
  const float peek = m_leanValues[1];
  switch (m_owner.GetStance()) {
    case Player::kStanceStanding: return peek < 0.0f ? peek * kPeekOffsetStand : 0.0f;
    // For a peek of -1 the product -0.5 is cut to -0.34; a peek of 1 gives 0.5, inside the range.
    case Player::kStanceCrouching: return MathFunClamp(peek * kPeekOffsetCrouch, kCrouchPeekLow, kCrouchPeekHigh);
    case Player::kStanceProne: return peek > 0.0f ? peek * kPeekOffsetProne : 0.0f;
    default: return 0.0f;
  }
}

// The view rolls with the lean about its own front axis, the eye moves sideways along
// the rolled view's axes and rises or falls by the peek height (rolled with it).
void PlayerView::ApplyPeekAndLean(CMatrix& matrix) const {
  const float lean = m_leanValues[0];
  // The offset constants already carry the side, so only the size of the lean scales them.
  // Standing, a lean of -0.5 moves the eye by (-0.25, 0, -0.05) and rolls by -0.05; prone the
  // offset is halved but the roll is not.
  float reach = std::fabs(lean);
  if (m_owner.GetStance() == Player::kStanceProne) reach *= 0.5f;
  const CVector3 leanOffset = (lean < 0.0f ? kLeanCameraOffsetLeft : kLeanCameraOffsetRight) * reach;
  CMatrix roll;
  roll.BuildRotY(kLeanRoll * lean);
  const CVector3 peek = roll.TransformVector(CVector3(0.0f, 0.0f, GetPeekHeight()));
  // The roll has to go in first so that the lean offset follows the rolled axes. The peek is added
  // last, on the outer side, so the view's pitch does not tilt it.
  matrix.PreMultiply(roll);
  matrix.PreTranslate(leanOffset);
  matrix.Translate(peek);
}

// ---------------------------------------------------------------- a hit's kick

void PlayerView::KickFromHit(float side, float front) {
  // The hit is only noted here; the offsets change when TakeDamageKick runs. A second hit before
  // then replaces the first instead of adding to it. The roll keeps the sign of the side, while
  // hits from front and back pitch the view the same way.
  m_damageKick.pitchRate = g_playerTuning.damageKickAngles[2];
  m_damageKick.rollRate = g_playerTuning.damageKickAngles[3];
  m_damageKick.pendingRoll = g_playerTuning.damageKickAngles[1] * side;
  m_damageKick.pendingPitch = g_playerTuning.damageKickAngles[0] * std::fabs(front);
}

void PlayerView::SpringBackFromDamageKick(float seconds) {
  DamageKick& kick = m_damageKick;
  if (kick.pitchOffset > 0.0f) {
    // The offset is cut to the limit before it springs back, so a kick larger than the limit lasts
    // for one update at most.
    kick.pitchOffset = std::fmin(kick.pitchOffset, g_playerTuning.damageKickSpringBackLimits[0]);
    kick.pitchOffset = std::fmax(0.0f, kick.pitchOffset - kick.pitchRate * seconds);
  }
  if (kick.rollOffset != 0.0f) {
    const float limit = g_playerTuning.damageKickSpringBackLimits[1];
    kick.rollOffset = std::fmax(-limit, std::fmin(kick.rollOffset, limit));
    // The roll can lie on either side of zero and stops there: an offset of -0.05 with a step of
    // 0.01 becomes -0.04, and one of -0.005 becomes 0.
    const float step = std::fabs(kick.rollRate * seconds);
    kick.rollOffset = kick.rollOffset > 0.0f ? std::fmax(0.0f, kick.rollOffset - step)
                                             : std::fmin(0.0f, kick.rollOffset + step);
  }
  kick.pendingPitch = 0.0f;
  kick.pendingRoll = 0.0f;
}

CMatrix PlayerView::TakeDamageKick(float seconds) {
  // The pending kicks are copied first because the spring-back clears them. They are added after
  // it, so a new kick shows in full for one update before it starts to fade.
  const float pitch = m_damageKick.pendingPitch;
  const float roll = m_damageKick.pendingRoll;
  SpringBackFromDamageKick(seconds);
  m_damageKick.pitchOffset += pitch;
  m_damageKick.rollOffset += roll;
  CMatrix rollRotation;
  rollRotation.BuildRotY(m_damageKick.rollOffset);
  CMatrix pitchRotation;
  pitchRotation.BuildRotX(m_damageKick.pitchOffset);
  CMatrix kick;
  kick.Multiply(rollRotation, pitchRotation);
  return kick;
}

// ---------------------------------------------------------------- sight lines

bool PlayerView::HasLineOfSight(const CVector3& from, const CVector3& to, CVector3* hitPoint) {
  float fraction = 1.0f;
  if (!Physics::CastRay(from, to, fraction, kSightRay)) return true;
  // The fraction is the share of the way from `from` to `to`: 0.25 on a line of 8 units puts the
  // hit 2 units along. With a clear line hitPoint is left as it was.
  if (hitPoint != nullptr) *hitPoint = from + (to - from) * fraction;
  return false;
}

bool PlayerView::NodeIsInView(const SceneNode& node, const CVolFrustum& frustum) const {
  CVector3 centre;
  node.GetCentroid(centre);
  // The frustum test comes first and spares the ray for nodes out of view. Only the centroid
  // counts, so a node that merely reaches into the frustum is not in view.
  if (!InsideFrustum(frustum, centre)) return false;
  const CCamera* camera = m_owner.GetCamera();
  return camera != nullptr && HasLineOfSight(camera->GetPosition(), centre, nullptr);
}
