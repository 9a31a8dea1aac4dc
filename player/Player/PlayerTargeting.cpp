// What the player aims at and the sticky aim that lets the view follow a target near
// the cross-hair: the aim ray of the weapon in hand finds the cross-hair target; a
// living enemy under it becomes the sticky target, whose movement across the view
// turns the player's yaw and pitch by the tuning's gains. Main thread, inside the
// player's begin-update.
#include <cmath>

#include "core/CMatrix.h"
#include "core/CPlane.h"
#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "objects/CAnimObject.h"
#include "objects/CAvatarBody.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "scene/CollisionGroups.h"
#include "scene/IVolume.h"
#include "world/HavokBase.h"

namespace {

constexpr float kAimRange = 100.0f;
// The aim ray starts this far behind the weapon, so a target touching the muzzle is
// still met.
constexpr float kAimPullBack = 0.299f;
constexpr float kShortestAimRay = 0.000001f;  // squared length
constexpr float kNearestHitFraction = 0.0000001f;
constexpr float kBeyondHit = 1.0f;
constexpr float kSmallestHorizontalAim = 0.0001f;  // squared length
// Sticky aim: the point followed stands this far above the target's position; within
// this share of the view's width from its vertical axis the horizontal pull grows to
// twice the gain.
constexpr float kStickyPointHeight = 0.6f;
constexpr float kCentreZone = 0.07f;
// The sticky aim runs only while the target lies this close to the aim line (squared
// units) and at least this far away.
constexpr float kStickyOffsetLimit = 1.0f;
constexpr float kStickyNearest = 0.5f;

// Ray filters: the cross-hair's first ray, and its second ray in single player and in
// multiplayer (world geometry only); the sight line.
constexpr uint32_t kCrossHairRay = kClsnRayKind | 4;
constexpr uint32_t kCrossHairClearRay = kClsnRayKind | 5;
constexpr uint32_t kCrossHairClearRayMultiplayer = kClsnRayKind | 6;
constexpr uint32_t kSightRay = kClsnRayKind | 1;

bool TeamGame() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  return g_GameSettings.IsMultiplayer() && core != nullptr && (core->mpGameFlags & SCoreGameSettings::kTeamGame) != 0;
}

// A multiplayer avatar body that is not lying dead: its owner may become the sticky
// target when it fights for the other side (team game) or is another player.
bool IsStickyAvatar(const CAvatarBody& body, const Player& player) {
  if (body.IsDead()) return false;
  const IAvatarContext* owner = body.GetAvatarContext();
  if (owner == nullptr) return false;
  if (TeamGame()) return owner->GetTeamEnum() != player.GetTeamEnum();
  return owner->GetPlayerIndex() != player.GetPlayerIndex();
}

// The point lies on the inner side of all six planes (their normals point out).
bool InsideFrustum(const CVolFrustum& frustum, const CVector3& point) {
  for (const CPlane& plane : frustum.m_planes) {
    if (plane.normal.Dot(point) - plane.d > 0.0f) return false;
  }
  return true;
}

}  // namespace

SceneNode* Player::GetCrossHairTarget(float& offset, float& distance) {
  offset = 0.0f;
  distance = 0.0f;
  const CWeapon* weapon = GetCurrentWeapon();
  if (weapon == nullptr) return nullptr;
  const CVector3 direction = weapon->GetFiringDirection();
  CVector3 start;
  weapon->GetPosition(start);
  const CVector3 end = start + direction * kAimRange;
  start = start - direction * kAimPullBack;
  if ((end - start).LengthSquared() < kShortestAimRay) return nullptr;
  const Physics::NodeRayHit hit = Physics::CastNodeRay(start, end, kCrossHairRay);
  if (!hit.hit || hit.fraction <= kNearestHitFraction) return nullptr;
  distance = kAimRange * hit.fraction;
  SceneNode* node = hit.owner;
  if (node == nullptr) return nullptr;
  const bool target = SceneNodeCast<CSoldierObject>(node) != nullptr ||
                      (g_GameSettings.IsMultiplayer() && SceneNodeCast<CAvatarBody>(node) != nullptr);
  if (!target) return node;
  // The target must stand in clear view: nothing of the world between the aim's start
  // and just beyond the hit.
  const CVector3 ray = end - start;
  const CVector3 hitPoint = start + ray * hit.fraction;
  const CVector3 beyond = hitPoint + ray * (kBeyondHit / ray.Length());
  float blocked = 1.0f;
  const uint32_t clearRay = g_GameSettings.IsMultiplayer() ? kCrossHairClearRayMultiplayer : kCrossHairClearRay;
  if (Physics::CastRay(start, beyond, blocked, clearRay)) return nullptr;
  const float dx = ray.x;
  const float dy = ray.y;
  const float across = dx * dx + dy * dy;
  if (across > kSmallestHorizontalAim) {
    CVector3 centre;
    node->GetCentroid(centre);
    const float ex = centre.x - start.x;
    const float ey = centre.y - start.y;
    const float cross = ex * dy - ey * dx;
    offset = cross * cross / across;
  }
  return node;
}

void Player::FindBestTargets(SceneNode** sticky, SceneNode** crossHair) {
  SceneNode* found = GetCrossHairTarget(m_crossHairOffset, m_crossHairDistance);
  *crossHair = found;
  if (found == nullptr) return;
  if (const CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(found)) {
    if (soldier->GetSoldierAgent().GetTeam() != GetTargetTeam() && soldier->GetSoldierAgent().GetHealth() > 0.0f) {
      *sticky = found;
    }
    return;
  }
  if (const CAvatarBody* body = SceneNodeCast<CAvatarBody>(found); body != nullptr && IsStickyAvatar(*body, *this)) {
    *sticky = found;
  }
}

void Player::UpdateStickyAim(float frames) {
  SceneNode* sticky = nullptr;
  SceneNode* crossHair = nullptr;
  FindBestTargets(&sticky, &crossHair);
  m_crossHairTarget = crossHair;
  const bool idleWithoutLook = IsEnabled(kIdleFlag) && !IsEnabled(kLookInputFlag);
  if (IsEnabled(kLeanModeFlag) || idleWithoutLook || m_crossHairOffset >= kStickyOffsetLimit ||
      m_crossHairDistance < kStickyNearest) {
    ClearStickyAim();
    return;
  }
  ApplyStickyAim(frames, sticky);
}

void Player::ClearStickyAim() {
  m_stickyTarget = nullptr;
  m_stickyYaw = 0.0f;
  m_stickyPitch = 0.0f;
}

void Player::ApplyStickyAim(float, SceneNode* target) {
  if (IsEnabled(kMountedGunFlag)) return;
  if (g_GameSettings.IsMultiplayer()) {
    SceneNode* current = m_stickyTarget.Get();
    const CAvatarBody* body = current != nullptr ? SceneNodeCast<CAvatarBody>(current) : nullptr;
    if (body != nullptr && body->IsDead()) m_stickyTarget = nullptr;
  }
  const CCamera* camera = GetCamera();
  if (SceneNode* current = m_stickyTarget.Get(); current != nullptr && camera != nullptr) {
    // The camera's frame has x right, y ahead and z up; the angles are taken as
    // across (x), up (z) and ahead (y).
    const CVector3 point = current->GetPosition() + CVector3(0.0f, 0.0f, kStickyPointHeight);
    CMatrix worldToView;
    worldToView.FastInverse(camera->GetTMLocalToWorld());
    CVector3 view = worldToView.TransformPoint(point);
    if (view.LengthSquared() > 0.0f) view.SetLength(1.0f);
    CVector3 flat(view.x, view.y, 0.0f);
    if (flat.LengthSquared() > 0.0f) flat.SetLength(1.0f);
    const float yaw = std::atan2(flat.x, flat.y);
    const float pitch = std::asin(MathFunClamp(view.z, -1.0f, 1.0f));
    const float across = std::fabs(flat.x);
    const float pull = across < kCentreZone ? 2.0f - across / kCentreZone : 1.0f;
    if (m_stickyPitch == 0.0f) m_stickyPitch = pitch;
    if (m_stickyYaw == 0.0f) m_stickyYaw = yaw;
    const float correctPitch = g_playerTuning.stickyAimFactors[1] * (pitch - m_stickyPitch);
    const float correctYaw = g_playerTuning.stickyAimFactors[0] * pull * (yaw - m_stickyYaw);
    m_stickyPitch = pitch - correctPitch;
    m_stickyYaw = yaw - correctYaw;
    m_yaw -= correctYaw;
    m_pitch += correctPitch;
    PlaceNode(GetPosition());
  }
  if (target == nullptr) {
    ClearStickyAim();
  } else if (target != m_stickyTarget.Get()) {
    m_stickyTarget = target;
    m_stickyYaw = 0.0f;
    m_stickyPitch = 0.0f;
  }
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
