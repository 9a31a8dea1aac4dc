#include "player/Player/PlayerAiming.h"

#include <algorithm>
#include <cmath>

#include "ai/squads/PlayerSquad.h"
#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/Tutorials.h"
#include "objects/CAvatarBody.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/LODManager.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerLevelDataFields.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"

namespace {

// Aiming's hysteresis on the controller's 0 to 255.
constexpr int kAimRaise = 32;
constexpr int kAimLower = 16;
// Field-of-view changes of aiming, degrees a second: into a scope, and sights.
constexpr float kScopeFovRate = 135.0f;
// The zoom's context sound.
constexpr int kZoomSound = 25;
// The flag word's communication intent (multiplayer): no zooming meanwhile.
constexpr uint32_t kCommunicationIntentFlag = 0x40000000u;

// The costs that raise the spread's target: shares of the spread range.
constexpr float fMoveCost = 0.3f;
constexpr float fTurnCost = 0.6f;
constexpr float fJumpCost = 0.8f;
constexpr float fExplosionCost = 0.8f;
// Aiming with a kind of sights other than iron sights lowers both limits by this share.
constexpr float kOtherSightsShare = -0.4f;
// The rate a second the spread eases at, and its rate while an explosion's long push
// lasts after the short one.
constexpr float kEaseRate = 8.0f;
constexpr float kPushedEaseRate = 2.6666667f;
// The turn's look delta weighs this much against the turn speed.
constexpr float kLookDeltaWeight = 50.0f;
// An explosion's push, seconds per unit of force.
constexpr float kShortPushPerForce = 0.2f;
constexpr float kLongPushPerForce = 2.0f;

// The cross-hair's aim ray and the sticky aim.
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
// multiplayer (world geometry only).
constexpr uint32_t kCrossHairRay = kClsnRayKind | 4;
constexpr uint32_t kCrossHairClearRay = kClsnRayKind | 5;
constexpr uint32_t kCrossHairClearRayMultiplayer = kClsnRayKind | 6;

// The zoom step's field of view, or a negative value at the limit.
float ZoomStepTarget(const PlayerWeaponObject& model, float fov, bool in) {
  if (in) return fov > model.GetMinimumZoomFOV() ? fov - model.GetZoomStep() : -1.0f;
  return fov < model.GetMaximumZoomFOV() ? fov + model.GetZoomStep() : -1.0f;
}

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

}  // namespace

// ---------------------------------------------------------------- aiming

void PlayerAiming::Leave() {
  if (!m_player.IsEnabled(Player::kAimingFlag)) return;
  m_player.View().TransitionFOV(g_playerTuning.defaultFieldOfView, Player::kAimFovRate);
  if (PlayerWeaponObject* model = m_player.GetCurrentPlayerWeapon()) model->SetIronSights(false);
  m_player.Disable(Player::kAimingFlag);
}

void PlayerAiming::Aim(int value) {
  Player& player = m_player;
  PlayerWeaponObject* model = player.GetCurrentPlayerWeapon();
  if (player.IsEnabled(Player::kMountedGunFlag | Player::kParachutingFlag | Player::kSprintingFlag) ||
      model == nullptr || model->GetZoomKind() == 0) {
    return;
  }
  bool snap = model->HasAimOverlay();
  if (!model->HasSniperScope()) {
    snap = model->HasSniperScopeAttached();
    model->SetZoomKind(snap ? PlayerWeaponObject::kScopeZoom : PlayerWeaponObject::kSightsZoom);
  }
  const bool scope = model->GetZoomKind() == PlayerWeaponObject::kScopeZoom;
  CCamera* camera = player.GetCamera();
  const auto setAimMode = kestrel::player::g_steps.setAimMode;
  const float defaultFov = player.GetRallyModeManager().IsActive()
                               ? PlayerLevelDataField::ReadFloat(PlayerLevelDataField::kRallyFieldOfView)
                               : g_playerTuning.defaultFieldOfView;
  if (value > kAimRaise) {
    if (!player.IsEnabled(Player::kAimingFlag) && !player.IsEnabled(Player::kAirborneFlag) &&
        model->HasStateFlag(PlayerWeaponObject::kIdleFlag)) {
      if (scope) {
        RequestTutorial(Tutorials::TUTORIAL_ZOOM, player.GetPlayerIndex());
        if (!g_GameSettings.IsMultiplayer()) PlayerSquad::Instance()->SetSquadOrdersEnabled(false);
        if (camera != nullptr && setAimMode != nullptr) setAimMode(*camera, true);
        if (!snap) player.View().TransitionFOV(model->GetZoomFOV(), kScopeFovRate);
        if (LODManager* lod = LODManager::GetInstance()) lod->EnterSniperMode(camera);
      } else if (!snap) {
        player.View().TransitionFOV(model->GetZoomFOV(), Player::kAimFovRate);
      }
      player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventAim), nullptr);
      model->SetIronSights(true);
      player.Enable(Player::kAimingFlag);
      player.SetAvatarIronSights(true);
    }
    player.Enable(Player::kLeanModeFlag);
    if (model == player.GetGrenadePlayerWeapon()) {
      player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventAim), nullptr);
      player.Disable(Player::kLeanModeFlag);
    }
  } else if (value < kAimLower) {
    if (player.IsEnabled(Player::kAimingFlag)) {
      if (scope) {
        if (!g_GameSettings.IsMultiplayer()) PlayerSquad::Instance()->SetSquadOrdersEnabled(true);
        if (camera != nullptr && setAimMode != nullptr) setAimMode(*camera, false);
        if (LODManager* lod = LODManager::GetInstance()) lod->ExitSniperMode(camera);
      } else if (!snap) {
        player.View().TransitionFOV(defaultFov, Player::kAimFovRate);
      }
      m_restoreFovPending = true;
      player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventStopAim), nullptr);
      model->SetIronSights(false);
      player.Disable(Player::kAimingFlag);
      player.SetAvatarIronSights(false);
    }
    player.Disable(Player::kLeanModeFlag);
  }
  // A snapping scope switches the field of view at once.
  const bool zoomBit = model->HasStateFlag(PlayerWeaponObject::kZoomFlag);
  if (player.IsEnabled(Player::kAimingFlag) && snap && zoomBit) {
    player.View().SetFOV(model->GetZoomFOV());
  } else if (!player.IsEnabled(Player::kAimingFlag) && m_restoreFovPending && snap && !zoomBit) {
    player.View().SetFOV(defaultFov);
    m_restoreFovPending = false;
  }
}

// ---------------------------------------------------------------- zoom

const void* PlayerAiming::GetScopeTexture() const {
  const PlayerWeaponObject* model = m_player.GetCurrentPlayerWeapon();
  if (!m_player.IsEnabled(Player::kAimingFlag) || model == nullptr ||
      model->GetZoomKind() != PlayerWeaponObject::kScopeZoom) {
    return nullptr;
  }
  const CSprite* mask = model->GetAimMask();
  return mask != nullptr ? mask->GetTextureObject() : nullptr;
}

void PlayerAiming::StepZoom(bool in) {
  const PlayerWeaponObject* model = m_player.GetCurrentPlayerWeapon();
  if (!m_player.IsEnabled(Player::kAimingFlag) || model == nullptr ||
      model->GetZoomKind() != PlayerWeaponObject::kScopeZoom || m_player.IsEnabled(kCommunicationIntentFlag) ||
      !model->HasStateFlag(PlayerWeaponObject::kZoomFlag)) {
    return;
  }
  const float target = ZoomStepTarget(*model, m_player.GetFOV(), in);
  if (target < 0.0f) {
    m_zoomSoundPlaying = false;
    return;
  }
  m_player.View().SetFOV(target);
  m_zoomActive = true;
  if (!m_zoomSoundPlaying) {
    m_player.PlaySound(kZoomSound);
    m_zoomSoundPlaying = true;
  }
}

// ---------------------------------------------------------------- the kick

void PlayerAiming::Kick(float kick, float restore) {
  float scale = 1.0f;
  if (m_player.IsCrouching()) {
    scale = 0.5f;
  } else if (m_player.IsProne()) {
    scale = 0.25f;
  }
  if (m_player.IsEnabled(Player::kAimingFlag)) scale *= 0.75f;
  m_kickPending = scale * kick;
  m_kickRestoreRate = scale < 1.0f ? restore * 1.25f : restore;
}

float PlayerAiming::TakeKick(float& pitchStep, float frames) {
  if (m_kickAccumulated > 0.0f) {
    if (pitchStep < 0.0f) m_kickAccumulated = std::fmax(0.0f, m_kickAccumulated + pitchStep);
    float restore = m_kickRestoreRate * frames / kTicksPerSecond;
    if (restore > m_kickAccumulated) restore = m_kickAccumulated;
    pitchStep -= restore;
    m_kickAccumulated -= restore;
  }
  const float pending = m_kickPending > 0.0f ? m_kickPending : 0.0f;
  pitchStep += pending;
  m_kickPending = 0.0f;
  return pending;
}

void PlayerAiming::KeepKick(float pending, float cut) { m_kickAccumulated += MathFunClamp(pending - cut, 0.0f, pending); }

// ---------------------------------------------------------------- the spread
// Each frame the spread eases towards a target between the weapon's minimum and
// maximum spread that the stance, aiming, jumping, turning, moving, an explosion's
// push, the frame's shot and a hit raise or lower. Shots leave within it (the weapon's
// spread is a share of it).

float PlayerAiming::GetSpreadDrawDistance() const { return g_playerTuning.accuracyDrawDistance; }

// The cost of the frame's movement: jumping, turning, moving, an explosion's short push,
// the shot and a hit.
float PlayerAiming::SpreadCost(float frames, const CWeapon& weapon) {
  const Player& player = m_player;
  const float s = frames / kTicksPerSecond;
  float m = player.IsEnabled(Player::kAirborneFlag) ? fJumpCost : 0.0f;
  // Turning: a speed or a frame time of 0 has no cost to divide.
  const float turning = CVector3(kLookDeltaWeight * player.GetLookDelta(), 0.0f, player.GetTurnSpeedArgument()).Length();
  const float aimingSpeed = player.GetAimingLeftRightSpeed();
  if (turning != 0.0f && aimingSpeed > 0.0f && frames > 0.0f) m = std::max(m, fTurnCost * turning / aimingSpeed / frames);
  if (player.IsEnabled(Player::kWalkingFlag | Player::kStrafingFlag | Player::kRunningFlag)) {
    const PlayerTuning& tuning = g_playerTuning;
    float top = tuning.runSpeed * player.GetMoveSpeedFactor() * RallyModeManager::GetRunSpeedModifier();
    if (player.IsEnabled(Player::kCrouchedFlag)) {
      top = tuning.crouchForwardSpeed * player.GetMoveSpeedFactor();
    } else if (player.IsEnabled(Player::kProneFlag)) {
      top = tuning.proneForwardSpeed * player.GetMoveSpeedFactor();
    }
    if (top > 0.0f) m = std::max(m, fMoveCost * (player.GetWorldLinearVelocity().Length() * kTicksPerSecond) / top);
  }
  if (m_explosionPush[0] > 0.0f) {
    m_explosionPush[0] -= s;
    m += fExplosionCost;
  }
  const float perShot = weapon.GetProperties().spreadPerShot;
  if ((weapon.GetFlagsA() & CWeapon::kFiredThisFrame) != 0) m += perShot;
  if (m_hitThisFrame) {
    m += perShot;
    m_hitThisFrame = false;
  }
  return m;
}

void PlayerAiming::UpdateSpread(float frames) {
  const PlayerWeaponObject* model = m_player.GetCurrentPlayerWeapon();
  const CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr) return;
  const WeaponProperties& properties = weapon->GetProperties();
  const bool aiming = m_player.IsEnabled(Player::kAimingFlag);
  if (aiming && model->GetZoomKind() == PlayerWeaponObject::kScopeZoom) {
    m_spread = properties.minimumSpread;
    return;
  }
  // The limits, shifted by the stance and the sights.
  const float range = properties.npcSpread - properties.minimumSpread;
  const PlayerWeaponObject::SpreadShares& shares = model->GetSpreadShares();
  float shift = 0.0f;
  if (m_player.GetStance() == Player::kStanceCrouching) {
    shift = shares.crouch * range;
  } else if (m_player.GetStance() == Player::kStanceStanding) {
    shift = shares.standing * range;
  }
  if (aiming) shift += (model->GetZoomKind() == PlayerWeaponObject::kSightsZoom ? shares.zoom : kOtherSightsShare) * range;
  const float low = properties.minimumSpread + shift;
  const float m = SpreadCost(frames, *weapon);
  const float target = low + range * m;
  const float s = frames / kTicksPerSecond;
  float rate = kEaseRate;
  if (m_explosionPush[1] > 0.0f) {
    m_explosionPush[1] -= s;
    if (!(m_explosionPush[0] > 0.0f)) rate = kPushedEaseRate;
  }
  m_spread += rate * (target - m_spread) * s;
  if (m_player.GetRallyModeManager().IsActive()) m_spread *= RallyModeManager::GetPlayerAccuracyScaler();
  m_spread = std::clamp(m_spread, properties.minimumSpread, std::max(properties.minimumSpread, properties.npcSpread));
}

void PlayerAiming::Push(float force) {
  m_explosionForce = force;
  m_explosionPush[0] = kShortPushPerForce * force;
  m_explosionPush[1] = kLongPushPerForce * force;
}

// ---------------------------------------------------------------- the cross-hair
// The aim ray of the weapon in hand finds the cross-hair target; a living enemy under
// it becomes the sticky target, whose movement across the view turns the player's yaw
// and pitch by the tuning's gains. Inside the player's begin-update.

SceneNode* PlayerAiming::GetCrossHairTarget(float& offset, float& distance) {
  offset = 0.0f;
  distance = 0.0f;
  const CWeapon* weapon = m_player.GetCurrentWeapon();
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

void PlayerAiming::FindBestTargets(SceneNode** sticky, SceneNode** crossHair) {
  SceneNode* found = GetCrossHairTarget(m_crossHairOffset, m_crossHairDistance);
  *crossHair = found;
  if (found == nullptr) return;
  if (const CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(found)) {
    if (soldier->GetSoldierAgent().GetTeam() != m_player.GetTargetTeam() &&
        soldier->GetSoldierAgent().GetHealth() > 0.0f) {
      *sticky = found;
    }
    return;
  }
  if (const CAvatarBody* body = SceneNodeCast<CAvatarBody>(found); body != nullptr && IsStickyAvatar(*body, m_player)) {
    *sticky = found;
  }
}

void PlayerAiming::UpdateStickyAim(float frames) {
  SceneNode* sticky = nullptr;
  SceneNode* crossHair = nullptr;
  FindBestTargets(&sticky, &crossHair);
  m_crossHairTarget = crossHair;
  const bool idleWithoutLook = m_player.IsEnabled(Player::kIdleFlag) && !m_player.IsEnabled(Player::kLookInputFlag);
  if (m_player.IsEnabled(Player::kLeanModeFlag) || idleWithoutLook || m_crossHairOffset >= kStickyOffsetLimit ||
      m_crossHairDistance < kStickyNearest) {
    ClearStickyAim();
    return;
  }
  ApplyStickyAim(frames, sticky);
}

void PlayerAiming::ClearStickyAim() {
  m_stickyTarget = nullptr;
  m_stickyYaw = 0.0f;
  m_stickyPitch = 0.0f;
}

void PlayerAiming::ApplyStickyAim(float, SceneNode* target) {
  if (m_player.IsEnabled(Player::kMountedGunFlag)) return;
  if (g_GameSettings.IsMultiplayer()) {
    SceneNode* current = m_stickyTarget.Get();
    const CAvatarBody* body = current != nullptr ? SceneNodeCast<CAvatarBody>(current) : nullptr;
    if (body != nullptr && body->IsDead()) m_stickyTarget = nullptr;
  }
  const CCamera* camera = m_player.GetCamera();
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
    m_player.SetYaw(m_player.GetYaw() - correctYaw);
    m_player.SetPitch(m_player.GetPitch() + correctPitch);
    m_player.PlaceNode(m_player.GetPosition());
  }
  if (target == nullptr) {
    ClearStickyAim();
  } else if (target != m_stickyTarget.Get()) {
    m_stickyTarget = target;
    m_stickyYaw = 0.0f;
    m_stickyPitch = 0.0f;
  }
}
