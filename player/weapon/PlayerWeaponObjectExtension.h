#pragma once
// Pointer aiming of the weapon in hand: the crosshair is drawn where the remote
// points, and shots go where the crosshair is. The extension turns a screen position
// into a fire direction by casting a ray from the camera through that point into the
// level's physics world; it also measures how far away what lies under the view's
// centre is. One belongs to each weapon model (not owned). Main thread.

#include "core/CVector3.h"

class CCamera;
class IAvatarContext;
class PlayerWeaponObject;

class PlayerWeaponObjectExtension {
 public:
  // Added to the crosshair's screen position before use (screen units).
  static constexpr float pointerXOffset = 2.0f;
  static constexpr float pointerYOffset = 6.0f;
  // The distance ray: how far behind the camera it starts, and its length.
  static constexpr float CROSSHAIR_TRACE_START_OFFSET = 0.299f;
  static constexpr float CROSSHAIR_RAYCAST_LENGTH = 1000.0f;
  // A hit this close to the distance ray's start lies at the start.
  static constexpr float kStartHitFraction = 0.0000001f;

  explicit PlayerWeaponObjectExtension(PlayerWeaponObject* weapon) : m_weapon(weapon) {}
  virtual ~PlayerWeaponObjectExtension() = default;

  // The direction towards the crosshair of the active HUD (in a multiplayer level,
  // of the owner's view) replaces `direction`; without a crosshair it is kept.
  void AdjustFireDirectionForRevolutionAiming(CVector3& direction);
  // The normalised direction from the camera (from the weapon's muzzle in the mounted
  // gun's view) to what lies under the screen point: the nearest hit more than 5% of
  // the way from the camera's near plane to its far plane, else the far plane's point.
  // Zero without an owner player or a camera.
  CVector3 CalculateDirectionFromScreenCoords(float x, float y);
  // Whether something lies at least 1.0 ahead along the view's centre line, and its
  // distance (0 when nothing is hit or the hit lies at the ray's very start, which
  // counts as something ahead).
  bool AimModeCalculateDistanceToObject(float& distance);
  // The offset from the camera to the near end of the last aiming ray.
  const CVector3& GetNearOffset() const { return m_nearOffset; }

  // Half the width and height of the view the camera shows, in screen pixels: the
  // whole screen, or in a multiplayer level the camera's part of the split screen.
  static void HalfViewSize(const CCamera& camera, float& halfWidth, float& halfHeight);

  // A vector scaled to length 1: unchanged at length 0; a NaN or subnormal length
  // counts as infinite (the vector becomes zero).
  static CVector3 Normalised(const CVector3& vector);

 private:
  const IAvatarContext* OwnerPlayer() const;

  PlayerWeaponObject* m_weapon;
  CVector3 m_nearOffset{0.0f, 0.0f, 0.0f};
};
