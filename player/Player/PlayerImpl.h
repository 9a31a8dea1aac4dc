#pragma once
// The player's view state: the camera matrix of the last view update (in the player's
// frame), the one-second blend from the matrix a view-mode change left, the stance to
// return to and the scope flags. Owned by the Player. Main thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/ClassAllocation.h"
#include "game/PlayerWeaponIds.h"

class Player;
class TriggerObject;

class PlayerImpl {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The weapon modifier that gives the scoped rifle its scope.
  static constexpr uint32_t kScopeModifier = PlayerWeaponModifierId::kScope;

  explicit PlayerImpl(Player& owner) : m_owner(owner) {}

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
  // Starts a blend from the last camera matrix (leaving the death view snaps).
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
  CMatrix m_lastCamera{true};
  CMatrix m_blendFrom{true};
  bool m_blending = false;
  float m_blendTime = 0.0f;
  float m_blendDuration = 1.0f;
  int m_stanceToReturnTo = 2;
  bool m_scopeEnabled = true;
  bool m_scopeTogglePending = false;
};
