// Movement: stick input to a desired position (ObjectMove), the character proxy moved
// towards it (HavokUpdate), and ground support, landing and falling damage
// (UpdateGroundSupportFlags).
#include <cmath>

#include "core/GameTicks.h"
#include "game/EventReceivers.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/tuning/PlayerTuning.h"
#include "scene/DamageEvent.h"
#include "world/HavokBase.h"
#include "world/PlayerCharacterProxy.h"

namespace {

constexpr float kStrafeThreshold = 1e-7f;
constexpr float kRunShare = 0.8f;
constexpr float kSprintForwardThreshold = 0.01f;
constexpr float kProbeLength = 0.15f;
constexpr uint32_t kProbeRayId = 0x4002;
constexpr float kFirstCapsuleTop = 1.58f;
constexpr float kGroundedHeight = -99999.0f;
constexpr float kHardLandingFrames = 16.0f;
constexpr float kSoftLandingFrames = 3.0f;
constexpr int kSoundSoftLanding = 13;
constexpr int kSoundHardLanding = 14;
constexpr int kSoundJump = 4;

// The horizontal part of an axis scaled to the length (nothing for a vertical axis).
CVector3 HorizontalOfLength(const CVector3& axis, float length) {
  CVector3 horizontal(axis.x, axis.y, 0.0f);
  const float size = horizontal.Length();
  return size > 0.0f ? horizontal * (length / size) : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

void Player::ObjectMove(float forward, float side, float up) {
  m_strafeInput = 0.0f;
  if (IsEnabled(kMountedGunFlag)) return;
  if (IsEnabled(kLockedFlag)) forward = side = up = 0.0f;
  if (IsEnabled(kLeanModeFlag)) {
    m_view.SetLeanValues(side, forward);
    forward = side = 0.0f;
    SetAvatarPeekLean(m_view.GetPreviousPeek(), m_view.GetPreviousLean());
  } else {
    m_view.SetLeanValues(0.0f, 0.0f);
  }
  const PlayerTuning& tuning = g_playerTuning;
  float f = GetMoveSpeedFactor();
  const bool sprinting = IsEnabled(kSprintingFlag);
  if (IsEnabled(kCrouchedFlag) && !sprinting) {
    forward *= (forward < 0.0f ? tuning.crouchBackSpeed : tuning.crouchForwardSpeed) * f;
    m_strafeInput = side;
    up = 0.0f;
    side *= tuning.crouchSideSpeed * f;
  } else if (IsEnabled(kProneFlag) && !sprinting) {
    forward *= (forward < 0.0f ? tuning.proneBackSpeed : tuning.proneForwardSpeed) * f;
    m_strafeInput = side;
    up = 0.0f;
    side *= tuning.proneSideSpeed * f;
  } else {
    if (forward < 0.0f) {
      forward *= tuning.backSpeed * f;
    } else {
      if (sprinting && forward > kSprintForwardThreshold) {
        forward = 1.0f;
        if (m_stance != kStanceStanding && !ChangeStance(kStanceStanding, kStanceTest)) PlayerStopSprinting();
      }
      forward *= tuning.runSpeed * f * m_sprintSpeedMultiplier;
    }
    if (IsEnabled(kSprintingFlag)) {
      side = 0.0f;
    } else {
      m_strafeInput = side;
      side *= tuning.sideSpeed * f;
    }
  }
  SetPlayerFlags(side, forward, up);
  if (IsEnabled(kLeanModeFlag)) up = 0.0f;
  if (!IsEnabled(kPhysicsFrozenFlag) && up > 0.0f) {
    if (IsEnabled(kSupportedFlag | kProbeSupportFlag) && CanJump()) {
      Enable(kAirborneFlag);
      PlaySound(kSoundJump);
      m_desiredPosition.z = m_frameStartPosition.z;
      up = tuning.jumpSpeed;
      HasJumped();
    } else {
      up = 0.0f;
    }
  } else if (up > 0.0f) {
    up = 0.0f;
  }
  const float s = m_frameTime / kTicksPerSecond;
  const CMatrix& local = GetTMLocalToParent();
  m_desiredPosition += HorizontalOfLength(local.GetFront(), forward * s);
  m_desiredPosition += HorizontalOfLength(local.GetRight(), side * s);
  CVector3 upAxis = local.GetUp();
  const float upLength = upAxis.Length();
  if (upLength > 0.0f) m_desiredPosition += upAxis * (up * s / upLength);
}

void Player::SetPlayerFlags(float side, float forward, float) {
  bool moving = false;
  if (std::fabs(side) > kStrafeThreshold) {
    Enable(kStrafingFlag);
    moving = true;
  } else {
    Disable(kStrafingFlag);
  }
  if (std::fabs(forward) >= kRunShare * g_playerTuning.runSpeed) {
    Disable(kWalkingFlag | kIdleFlag);
    Enable(kRunningFlag);
    moving = true;
  } else if (std::fabs(forward) > kStrafeThreshold) {
    Disable(kRunningFlag | kIdleFlag);
    Enable(kWalkingFlag);
    moving = true;
  } else {
    Disable(kWalkingFlag | kRunningFlag);
  }
  if (moving) {
    Disable(kIdleFlag);
  } else {
    Enable(kIdleFlag);
  }
}

void Player::HavokUpdate(float frames) {
  const float s = frames / kTicksPerSecond;
  if (m_proxy == nullptr || !(s > 0.0f)) {
    UpdateGroundSupportFlags();
    return;
  }
  if (IsEnabled(kPhysicsFrozenFlag)) {
    PlayerTeleported();
    UpdateGroundSupportFlags();
    return;
  }
  Physics::Character::PlayerCharacterProxy& proxy = *m_proxy;
  const CVector3 p = proxy.GetPosition();
  CVector3 v = (m_desiredPosition - p) * (1.0f / s);
  if (IsEnabled(kSupportedFlag) && !IsEnabled(kAirborneFlag)) {
    v.z = 0.0f;
    CVector3 n;
    const float speed = v.Length();
    if (speed > 0.0f && proxy.CheckSupportDown(n)) {
      const CVector3 direction = v * (1.0f / speed);
      v = n.Cross(direction.Cross(n)) * speed;
    }
  } else if (IsEnabled(kParachutingFlag)) {
    v = ParachuteStepVelocity(s, v);
  } else if (!IsEnabled(kMountedGunFlag)) {
    v += proxy.GetGravity() * (2.0f * s);
  }
  const bool holdingStill = m_holdStillFrames > 0;
  if (holdingStill) v = CVector3(0.0f, 0.0f, 0.0f);
  proxy.SetLinearVelocity(v);
  if (!holdingStill) proxy.Integrate(s);
  CVector3 d = proxy.GetPosition() - p;
  const float jumpSpeed = g_playerTuning.jumpSpeed;
  if (d.z / s > jumpSpeed) {
    d.z = jumpSpeed * s;
    proxy.SetPosition(p + d);
    proxy.SetLinearVelocity(d * (1.0f / s));
  }
  if (holdingStill) {
    --m_holdStillFrames;
    d = CVector3(0.0f, 0.0f, 0.0f);
  }
  m_velocity = d * (1.0f / frames);
  FollowPhysicsStep(proxy.GetPosition());
  if (m_parachute.open || IsEnabled(kMountedGunFlag)) {
    // Under the canopy the body keeps the orientation the steering gave it; on a
    // mounted gun it keeps the gun's (its yaw is the view's share of the gun's range).
    CMatrix placed = GetTMLocalToWorld();
    placed.SetPos(proxy.GetPosition());
    SceneNode::SetTMLocalToWorld(placed);
  } else {
    PlaceNode(proxy.GetPosition());
  }
  if (!m_dying) HandleSpecialObjectCollision();
  UpdateGroundSupportFlags();
  const int sound = proxy.GetSurfaceSoundIndex();
  if (sound >= 0) m_surfaceType = static_cast<int16_t>(sound);
}

void Player::TakeLanding(bool probeSupport, const CVector3& normal) {
  const bool wasAirborne = IsEnabled(kAirborneFlag);
  const bool parachuting = IsEnabled(kParachutingFlag);
  if (wasAirborne && !parachuting) {
    if (m_airborneTime > kHardLandingFrames) {
      PlaySound(kSoundHardLanding);
    } else if (m_airborneTime > kSoftLandingFrames) {
      PlaySound(kSoundSoftLanding);
    }
  }
  m_airborneTime = 0.0f;
  const float walkable = m_proxy != nullptr ? m_proxy->GetWalkableSlopeCosine() : 0.0f;
  if (-normal.z >= -walkable) {
    // Too steep: the player slides as if airborne.
    Enable(kAirborneFlag);
    Disable(kSupportedFlag | kProbeSupportFlag);
    return;
  }
  if (wasAirborne && !parachuting) {
    m_lastFallDamage = FallDamage(m_highestAirborneHeight - GetPosition().z);
    if (m_lastFallDamage > 0.0f) TakeFallDamage(m_lastFallDamage);
  }
  if (parachuting) TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventHitGround), nullptr);
  if (probeSupport) {
    Enable(kProbeSupportFlag);
    Disable(kAirborneFlag | kSupportedFlag);
  } else {
    Enable(kSupportedFlag);
    Disable(kAirborneFlag | kProbeSupportFlag);
  }
  m_highestAirborneHeight = kGroundedHeight;
}

void Player::UpdateGroundSupportFlags() {
  CVector3 normal(0.0f, 0.0f, 1.0f);
  bool supported = m_proxy != nullptr && m_proxy->CheckSupportDown(normal);
  bool probe = false;
  if (!supported && m_proxy != nullptr) {
    const CVector3 from = m_proxy->GetPosition();
    float fraction = 1.0f;
    if (Physics::CastRay(from, from - CVector3(0.0f, 0.0f, kProbeLength), fraction, kProbeRayId)) {
      supported = probe = true;
      normal = CVector3(0.0f, 0.0f, 1.0f);
    }
  }
  if (supported) {
    TakeLanding(probe, normal);
  } else {
    Enable(kAirborneFlag);
    Disable(kSupportedFlag | kProbeSupportFlag);
  }
  const bool airborne = IsEnabled(kAirborneFlag);
  SetAvatarJumping(airborne);
  if (airborne) {
    const float height = GetPosition().z;
    if (height > m_highestAirborneHeight) m_highestAirborneHeight = height;
  }
}

// The fall hurts through the player's own state machine, as any other damage does.
void Player::TakeFallDamage(float amount) {
  IEventReceiver* receiver = GetEventReceiver();
  if (receiver == nullptr) return;
  DamageEvent damage;
  damage.InitializeAsFallingDamage(this, amount);
  receiver->HandleEventOrMessage(damage);
}

float Player::FallDamage(float drop) {
  const float* t = g_playerTuning.fallHeights;
  const float* d = g_playerTuning.fallDamages;
  if (drop >= t[2]) return d[2];
  if (drop >= t[1]) return t[2] > t[1] ? d[1] + (d[2] - d[1]) * (drop - t[1]) / (t[2] - t[1]) : d[1];
  if (drop > t[0]) return t[1] > t[0] ? d[0] + (d[1] - d[0]) * (drop - t[0]) / (t[1] - t[0]) : d[0];
  return 0.0f;
}

bool Player::CanJump() const {
  return !IsEnabled(kAirborneFlag) && !(m_proxy != nullptr && m_proxy->IsStandingOnCharacter());
}

void Player::InitCollision(uint32_t collisionId) {
  if (m_proxy != nullptr) return;
  Physics::Character::PlayerCapsule capsule;
  capsule.bottom = CVector3(0.0f, 0.0f, kCapsuleBottom);
  capsule.top = CVector3(0.0f, 0.0f, kFirstCapsuleTop);
  capsule.radius = kCapsuleRadius;
  m_proxy = std::make_unique<Physics::Character::PlayerCharacterProxy>(this, collisionId, capsule);
  PlayerTeleported();
}

void Player::DeInitCollision() { m_proxy.reset(); }

void Player::PlayerTeleported() {
  const CVector3 position = GetPosition();
  if (m_proxy != nullptr) {
    m_proxy->SetPosition(position);
    m_proxy->SetLinearVelocity(CVector3(0.0f, 0.0f, 0.0f));
  }
  m_desiredPosition = position;
  m_velocity = CVector3(0.0f, 0.0f, 0.0f);
  m_view.PlaceAtEye();
}

