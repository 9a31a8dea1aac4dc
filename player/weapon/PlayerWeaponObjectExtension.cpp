/*
 * Works out where shots go from a point on the screen, and how far ahead the view's centre line is
 * blocked. A crosshair position passes from AdjustFireDirectionForRevolutionAiming to
 * CalculateDirectionFromScreenCoords, which spans a segment between the camera's near and far
 * planes and lets the physics query pick the aim point on it. Camera and owner are looked up again
 * on each call through the weapon; m_nearOffset is the one value a call leaves behind.
 */
#include "player/weapon/PlayerWeaponObjectExtension.h"

#include <cmath>
#include <limits>

#include "game/CGameSettings.h"
#include "objects/CWeapon.h"
#include "player/weapon/IWeaponHolder.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "world/PlayerWorldQueries.h"

void PlayerWeaponObjectExtension::HalfViewSize(const CCamera& camera, float& halfWidth, float& halfHeight) {
  halfWidth = static_cast<float>(CScreen::m_sWidth) * 0.5f;
  halfHeight = static_cast<float>(CScreen::m_sHeight) * 0.5f;
  if (!g_GameSettings.CurrentLevelIsMultiplayer()) return;
  const int layout = camera.GetLayout();
  // Layouts 3 and 4 halve just the width, 1 and 2 just the height, 5 to 11 both. On a 640 by 480
  // screen layout 3 gives 160 and 240, layout 5 gives 160 and 120.
  if (layout >= 3 && layout <= 11) halfWidth *= 0.5f;
  if (layout == 1 || layout == 2 || (layout >= 5 && layout <= 11)) halfHeight *= 0.5f;
}

CVector3 PlayerWeaponObjectExtension::Normalised(const CVector3& vector) {
  // The length in double precision: a subnormal length is not lost to underflow.
  const double x = vector.x, y = vector.y, z = vector.z;
  float length = static_cast<float>(std::sqrt(x * x + y * y + z * z));
  // The reciprocal of a subnormal length could overflow to infinity; an infinite length makes the
  // inverse 0 instead.
  if (std::isnan(length) || std::fpclassify(length) == FP_SUBNORMAL) length = std::numeric_limits<float>::infinity();
  if (length == 0.0f) return vector;
  const float inverse = 1.0f / length;
  return CVector3(vector.x * inverse, vector.y * inverse, vector.z * inverse);
}

const IAvatarContext* PlayerWeaponObjectExtension::OwnerPlayer() const {
  return PlayerContextOf(m_weapon != nullptr ? m_weapon->GetOwner() : nullptr);
}

void PlayerWeaponObjectExtension::AdjustFireDirectionForRevolutionAiming(CVector3& direction) {
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  float x = 0.0f;
  float y = 0.0f;
  bool found = steps.activeCrosshairAt != nullptr && steps.activeCrosshairAt(x, y);
  const IAvatarContext* owner = OwnerPlayer();
  if (g_GameSettings.CurrentLevelIsMultiplayer() && owner != nullptr) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(owner->GetPlayerIndex());
    const IAvatarContext* context = avatar != nullptr ? SceneNodeCast<IAvatarContext>(avatar) : nullptr;
    CCamera* camera = context != nullptr ? context->GetCamera() : nullptr;
    // The owner's own view overrides the HUD's crosshair; when it has none, a HUD crosshair found
    // earlier still counts.
    if (camera != nullptr && steps.crosshairAt != nullptr && steps.crosshairAt(*camera, x, y)) found = true;
  }
  if (!found) return;
  direction = CalculateDirectionFromScreenCoords(x, y);
}

CVector3 PlayerWeaponObjectExtension::CalculateDirectionFromScreenCoords(float x, float y) {
  const IAvatarContext* owner = OwnerPlayer();
  const CCamera* camera = owner != nullptr ? owner->GetCamera() : nullptr;
  if (camera == nullptr) return CVector3(0.0f, 0.0f, 0.0f);
  const float sx = x + pointerXOffset;
  const float sy = y + pointerYOffset;
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  HalfViewSize(*camera, halfWidth, halfHeight);
  // Guards the divisions below against a screen without width or height.
  if (!(halfWidth > 0.0f) || !(halfHeight > 0.0f)) return CVector3(0.0f, 0.0f, 0.0f);
  // Screen y grows downwards.
  const float nx = (sx - halfWidth) / halfWidth;
  // Both run from -1 to 1 across the view. With half sizes 320 and 240, the point (478, 114)
  // becomes (480, 120) after the offsets, so nx is 0.5 and ny is -0.5, right of and above the
  // centre.
  const float ny = (sy - halfHeight) / halfHeight;
  const CMatrix& view = camera->GetTMLocalToWorld();
  const CVector3 position = view.GetPos();
  const CVector3 forward = view.GetFront();
  const CVector3 up = view.GetUp();
  const CVector3 right = view.GetRight();
  const float nearDistance = camera->GetNearPlane();
  const float farDistance = camera->GetFarPlane();
  const float tx = camera->GetXExtent();
  const float ty = camera->GetYExtent();
  // The sideways offsets grow with the distance, so the near and far points lie on one line
  // through the camera.
  const auto pointAt = [&](float distance) {
    return position + forward * distance + right * (nx * tx * distance) - up * (ny * ty * distance);
  };
  const CVector3 nearPoint = pointAt(nearDistance);
  const CVector3 farPoint = pointAt(farDistance);
  m_nearOffset = nearPoint - position;
  const CVector3 aimPoint = nearPoint + (farPoint - nearPoint) * Physics::AimRayFraction(nearPoint, farPoint);
  CVector3 from = position;
  const IWeaponHolder* holder = SceneNodeCast<IWeaponHolder>(m_weapon->GetOwner());
  // Only the start moves to the weapon; the aim point stays the one found from the camera, so the
  // shot still meets the crosshair.
  if (holder != nullptr && holder->IsInMountedGunView() && m_weapon->GetWeapon() != nullptr) {
    m_weapon->GetWeapon()->GetPosition(from);
  }
  return Normalised(aimPoint - from);
}

bool PlayerWeaponObjectExtension::AimModeCalculateDistanceToObject(float& distance) {
  distance = 0.0f;
  const IAvatarContext* owner = OwnerPlayer();
  const CCamera* camera = owner != nullptr ? owner->GetCamera() : nullptr;
  if (camera == nullptr) return false;
  const CMatrix& view = camera->GetTMLocalToWorld();
  const CVector3 forward = view.GetFront();
  const CVector3 position = view.GetPos();
  float fraction = 1.0f;
  if (!Physics::ClosestRayFraction(position - forward * CROSSHAIR_TRACE_START_OFFSET,
                                   position + forward * CROSSHAIR_RAYCAST_LENGTH, fraction)) {
    return false;
  }
  if (fraction <= kStartHitFraction) return true;
  // A fraction of 0.01 gives 10 and returns true; 0.0005 gives 0.5, which is still written
  // although the answer is false.
  distance = CROSSHAIR_RAYCAST_LENGTH * fraction;
  return distance >= 1.0f;
}
