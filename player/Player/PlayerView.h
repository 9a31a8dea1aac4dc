#pragma once
// The player's view, owned by the Player. Each frame the view mode's builder makes a
// camera matrix (the camera's local matrix under the player's node) and a weapon
// matrix (where the first-person arms hang); a one-second blend eases mode changes;
// the field of view moves towards its target. The builders start from the camera joint
// of the first-person arms, which the player wears as the stance's eye above his
// position. The view also keeps the peek and lean of the first-person view, the
// vehicle view's smoothed camera, the kick a hit gives the view, the stance to return
// to after a sprint and the scope flags, and answers sight-line questions. Frames are of
// 1/59.94 s. Main thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "game/PlayerWeaponIds.h"

class CVolFrustum;
class Player;
class SceneNode;
class TriggerObject;

class PlayerView {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The weapon modifier that gives the scoped rifle its scope.
  static constexpr uint32_t kScopeModifier = PlayerWeaponModifierId::kScope;

  explicit PlayerView(Player& owner) : m_owner(owner) {}
  PlayerView(const PlayerView&) = delete;
  PlayerView& operator=(const PlayerView&) = delete;

  // ---- the view mode and its matrices
  // The view modes are the player's (Player::kViewFirstPerson...).
  int GetMode() const { return m_mode; }
  // With blend, the change eases from the last camera matrix over a second.
  void SetMode(int mode, bool blend);
  // Each post-update: the camera takes the mode's matrix (when it hangs under the
  // player), the arms and the model in hand the weapon matrix (turned where the pointer
  // aims outside the parachute fall), the camera's projection the field of view.
  void Update(float frames);
  // The view in the world: the last camera matrix carried by the player's matrix.
  const CMatrix& GetMatrix() const { return m_matrix; }
  // The view stands at the player's eye (a teleport).
  void PlaceAtEye();
  // The camera joint of the first-person view: the stance's eye above the player.
  CMatrix CameraJointMatrix() const;
  // Where the arms' own camera joint lies in their model: the eye they are drawn for.
  // The view carries that point to the stance's eye, so the arms follow the eye when
  // the player crouches or lies down. The stance's eye when there are no arms or the
  // skeleton has no camera joint.
  CVector3 ArmsEyeInModel() const;
  // The arms and the weapon model in hand take the weapon matrix under the player's
  // node.
  void PlaceArmsAndWeapon(const CMatrix& weapon);
  // The per-frame camera placement: a static camera in use shows its attach node's
  // view at the default field of view (the begin-update takes the input away); the
  // projection takes the field of view.
  void HandleFreeFlyCamera();

  // ---- the field of view (degrees; rates in degrees a second)
  float GetFOV() const { return m_fieldOfView; }
  float GetFOVRate() const { return m_fovRate; }
  void TransitionFOV(float target, float rate);
  void UpdateFOV(float frames);
  // Also the zoom field of view of the model in hand.
  void SetFOV(float fov);
  // Back to the tuning's default, and aimed there; with `applied` the camera's
  // projection counts as showing it.
  void ResetFOV(bool applied);

  // ---- peek and lean (lean mode only)
  // The lean (sideways) and peek values, -1 to 1, that the movement writes in lean
  // mode, and those of the last view update.
  void SetLeanValues(float lean, float peek) {
    m_leanValues[0] = lean;
    m_leanValues[1] = peek;
  }
  float GetLean() const { return m_leanValues[0]; }
  float GetPeek() const { return m_leanValues[1]; }
  float GetPreviousLean() const { return m_previousLeanValues[0]; }
  float GetPreviousPeek() const { return m_previousLeanValues[1]; }
  // A lean rolls the view and moves the eye sideways; a peek raises or lowers it by
  // GetPeekHeight.
  void ApplyPeekAndLean(CMatrix& matrix) const;
  // The eye's rise by the peek value: standing only down (0.6 per unit), crouched
  // 0.5 per unit within -0.34..0.61, prone only up (0.25 per unit).
  float GetPeekHeight() const;

  // ---- the vehicle view
  // Forgets the vehicle camera's smoothed position: the next vehicle frame places the
  // camera straight at its target.
  void ResetVehicleView();
  // The smoothed vehicle camera position of the previous frame (0) and of this one (1).
  const CVector3& GetVehicleViewPosition(int frame) const { return m_vehicleView[frame & 1]; }

  // ---- the kick a hit gives the view
  struct DamageKick {
    float pitchRate = 0.0f;
    float pendingPitch = 0.0f;
    float pitchOffset = 0.0f;
    float rollRate = 0.0f;
    float pendingRoll = 0.0f;
    float rollOffset = 0.0f;
  };
  const DamageKick& GetDamageKick() const { return m_damageKick; }
  // A hit from the side (-1 left .. 1 right) and the front share: the tuning's kick.
  void KickFromHit(float side, float front);
  // The first-person view takes the pending kicks, lets the offsets spring back over
  // `seconds` and adds what it took.
  void SpringBackFromDamageKick(float seconds);
  // The first-person view's step of the kick: the pending kicks are taken, the offsets
  // spring back over `seconds` and gain what was taken; the rotation the offsets give
  // the camera (the roll about y after the pitch about x).
  CMatrix TakeDamageKick(float seconds);

  // ---- sight lines
  // Nothing between the two points for a sight line; otherwise the first hit point.
  static bool HasLineOfSight(const CVector3& from, const CVector3& to, CVector3* hitPoint);
  // The node's centroid inside the frustum and in sight of the camera.
  bool NodeIsInView(const SceneNode& node, const CVolFrustum& frustum) const;

  // Fills the camera and weapon matrices of the current view mode, blends the camera
  // matrix and keeps it as the last camera matrix.
  void UpdateViewMatrices(float frames, CMatrix& camera, CMatrix& weapon);
  void UpdateViewMatricesFirstPerson(float frames, CMatrix& camera, CMatrix& weapon);
  void UpdateViewMatricesDeath(CMatrix& camera, CMatrix& weapon);
  // The vehicle view: the camera in the world, 5 behind and 2 above the vehicle the
  // player rides, following it smoothly.
  void UpdateViewMatricesVehicle(float frames, CMatrix& camera, CMatrix& weapon);
  void UpdateViewMatricesSprint(CMatrix& camera, CMatrix& weapon);
  void UpdateViewMatricesParachuteFall(CMatrix& camera, CMatrix& weapon);
  void UpdateViewMatricesLockedFreeLook(CMatrix& camera, CMatrix& weapon);
  void UpdateViewBlend(float frames, CMatrix& camera);
  // Starts a blend from the last camera matrix (leaving the death view snaps); an
  // in-context scene restarts it when it takes the view or gives it back.
  void OnViewModeChange(int oldMode, bool blend);

  int GetStanceToReturnTo() const { return m_stanceToReturnTo; }
  void SetStanceToReturnTo(int stance) { m_stanceToReturnTo = stance; }
  bool IsBlending() const { return m_blending; }
  float GetBlendTime() const { return m_blendTime; }
  float GetBlendDuration() const { return m_blendDuration; }
  // The blend a view-mode change just started takes this long instead (seconds).
  void SetBlendDuration(float seconds) { m_blendDuration = seconds; }
  const CMatrix& GetLastCameraMatrix() const { return m_lastCamera; }
  bool IsScopeEnabled() const { return m_scopeEnabled; }
  void SetScopeEnabled(bool enabled) { m_scopeEnabled = enabled; }
  bool IsScopeTogglePending() const { return m_scopeTogglePending; }
  // The scope may be toggled by a living player holding the scoped rifle, ready, with
  // the scope modifier fitted, not while a toggle is pending, on a mounted gun,
  // sprinting or aiming.
  bool CanToggleScope() const;
  // Flips the scope on or off and marks the change pending until the rifle is raised.
  void ToggleScope() {
    m_scopeEnabled = !m_scopeEnabled;
    m_scopeTogglePending = true;
  }
  void ClearScopeTogglePending() { m_scopeTogglePending = false; }
  void Reset() {
    m_scopeEnabled = true;
    m_scopeTogglePending = false;
  }

  // The player's pose relative to the end-of-level trigger when it fired, the level it
  // fired in and the player's pitch then; kept across levels for the next start.
  static CMatrix sm_localToTrigger;
  static int sm_localToTriggerLevel;
  static float sm_triggerLookAngle;
  // A start that asks for it (its field kCarryEndLevelPoseField), in the level the kept
  // pose was taken in and not while the level restarts, places the player as he stood
  // at the end-of-level trigger: the placement becomes the kept pose carried by it and
  // the pitch the kept one. False (nothing changed) otherwise.
  static constexpr uint32_t kCarryEndLevelPoseField = 245824388u;
  static bool CarryEndLevelPose(const TriggerObject& start, CMatrix& placement, float& pitch);

 private:

  Player& m_owner;
  int m_mode = 0;
  float m_fieldOfView = 0.0f;
  float m_fovTarget = 0.0f;
  float m_fovRate = 0.0f;
  float m_appliedFieldOfView = 0.0f;
  float m_leanValues[2] = {0.0f, 0.0f};  // side lean, forward peek
  float m_previousLeanValues[2] = {0.0f, 0.0f};
  CMatrix m_matrix{true};
  CVector3 m_vehicleView[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  DamageKick m_damageKick;
  CMatrix m_lastCamera{true};
  CMatrix m_blendFrom{true};
  bool m_blending = false;
  float m_blendTime = 0.0f;
  float m_blendDuration = 1.0f;
  int m_stanceToReturnTo = 2;
  bool m_scopeEnabled = true;
  bool m_scopeTogglePending = false;
};
