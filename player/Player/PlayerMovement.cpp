/*
 * Turns the player's stick input into a step of his collision proxy and keeps his ground, landing
 * and sprint state. Within a frame BeginFrame sets the desired position, Move adds the scaled
 * input and any jump to it, and PhysicsStep drives the proxy towards it, places the player where
 * the proxy ended and refreshes the support flags. Those flags choose between ground and air
 * handling on the next step, so the order matters. Landing sounds and fall damage come out of the
 * support update. Sprinting feeds in through a speed multiplier that the standing forward speed is
 * scaled by.
 */
#include "player/Player/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/SPlayerProfile.h"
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
// The ray below the proxy's position that still counts as ground when the proxy itself reports no
// support.
constexpr float kProbeLength = 0.15f;
constexpr uint32_t kProbeRayId = 0x4002;
constexpr float kFirstCapsuleTop = 1.58f;
// Stands for "no peak recorded": real heights lie above it, so the first airborne update replaces
// it, and a drop measured from it is negative and harmless.
constexpr float kGroundedHeight = -99999.0f;
constexpr float kHardLandingFrames = 16.0f;
constexpr float kSoftLandingFrames = 3.0f;
constexpr int kSoundSoftLanding = 13;
constexpr int kSoundHardLanding = 14;
constexpr int kSoundJump = 4;
constexpr float kMaxSprintPoints = 100.0f;
// Sprinting: the speed multiplier's rise and fall a second, and its top.
constexpr float kSprintRamp = 3.0f;
constexpr float kSprintTopSpeed = 2.5f;

// The horizontal part of an axis scaled to the length (nothing for a vertical axis).
CVector3 HorizontalOfLength(const CVector3& axis, float length) {
  // Flattening shortens a tilted axis, so the length is restored from what remains: (0.6, 0, 0.8)
  // at length 2 becomes (2, 0, 0). Looking up or down therefore costs no speed.
  CVector3 horizontal(axis.x, axis.y, 0.0f);
  const float size = horizontal.Length();
  return size > 0.0f ? horizontal * (length / size) : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

PlayerMovement::PlayerMovement(Player& player) : m_player(player) {}

PlayerMovement::~PlayerMovement() = default;

// Starts the desired position at the player's own, moved by the vertical speed the proxy already
// has. PhysicsStep divides the distance by the time again, which carries a fall from frame to
// frame: at -3 a second over 0.1 s the target lies 0.3 lower and yields -3 once more, before
// gravity is added.
void PlayerMovement::BeginFrame(float seconds) {
  m_frameStartPosition = m_player.GetPosition();
  m_desiredPosition = m_frameStartPosition;
  if (m_proxy != nullptr) m_desiredPosition.z += seconds * m_proxy->GetLinearVelocity().z;
}

void PlayerMovement::Move(float forward, float side, float up) {
  Player& player = m_player;
  m_strafeInput = 0.0f;
  if (player.IsEnabled(Player::kMountedGunFlag)) return;
  // Locked input is zeroed instead of returning, so the movement flags below still settle to idle.
  if (player.IsEnabled(Player::kLockedFlag)) forward = side = up = 0.0f;
  PlayerView& view = player.View();
  // In lean mode the stick leans the view and moves nobody; otherwise the lean values are set back
  // to zero here on each call.
  if (player.IsEnabled(Player::kLeanModeFlag)) {
    view.SetLeanValues(side, forward);
    forward = side = 0.0f;
    player.SetAvatarPeekLean(view.GetPreviousPeek(), view.GetPreviousLean());
  } else {
    view.SetLeanValues(0.0f, 0.0f);
  }
  // From here the three values are speeds a second, not stick shares; SetMovementFlags compares
  // them with the run speed, so the scaling must come first.
  ScaleBySpeeds(forward, side, up);
  SetMovementFlags(side, forward, up);
  if (player.IsEnabled(Player::kLeanModeFlag)) up = 0.0f;
  Jump(up);
  const float s = player.GetFrameTime() / kTicksPerSecond;
  const CMatrix& local = player.GetTMLocalToParent();
  m_desiredPosition += HorizontalOfLength(local.GetFront(), forward * s);
  m_desiredPosition += HorizontalOfLength(local.GetRight(), side * s);
  CVector3 upAxis = local.GetUp();
  const float upLength = upAxis.Length();
  if (upLength > 0.0f) m_desiredPosition += upAxis * (up * s / upLength);
}

// Scales the input in place by stance and direction. The side input is kept unscaled in
// m_strafeInput first, and crouching or prone also cancels the jump. A sprinting player takes the
// last branch whatever his stance, since he has to stand up there.
void PlayerMovement::ScaleBySpeeds(float& forward, float& side, float& up) {
  Player& player = m_player;
  const PlayerTuning& tuning = g_playerTuning;
  const float f = player.GetMoveSpeedFactor();
  const bool sprinting = player.IsEnabled(Player::kSprintingFlag);
  if (player.IsEnabled(Player::kCrouchedFlag) && !sprinting) {
    forward *= (forward < 0.0f ? tuning.crouchBackSpeed : tuning.crouchForwardSpeed) * f;
    m_strafeInput = side;
    up = 0.0f;
    side *= tuning.crouchSideSpeed * f;
  } else if (player.IsEnabled(Player::kProneFlag) && !sprinting) {
    forward *= (forward < 0.0f ? tuning.proneBackSpeed : tuning.proneForwardSpeed) * f;
    m_strafeInput = side;
    up = 0.0f;
    side *= tuning.proneSideSpeed * f;
  } else {
    if (forward < 0.0f) {
      forward *= tuning.backSpeed * f;
    } else {
      // A sprint ignores how far the stick is pushed and runs at full input. If there is no room
      // to stand, the sprint ends, which also resets the multiplier before the speed is worked out
      // below.
      if (sprinting && forward > kSprintForwardThreshold) {
        forward = 1.0f;
        if (player.GetStance() != Player::kStanceStanding &&
            !player.ChangeStance(Player::kStanceStanding, Player::kStanceTest)) {
          StopSprinting();
        }
      }
      forward *= tuning.runSpeed * f * m_sprintSpeedMultiplier;
    }
    // The flag is read again because StopSprinting may just have cleared it; only a sprint that
    // goes on loses its sideways movement.
    if (player.IsEnabled(Player::kSprintingFlag)) {
      side = 0.0f;
    } else {
      m_strafeInput = side;
      side *= tuning.sideSpeed * f;
    }
  }
}

// Up starts a jump from supported ground when the player variant allows one; it never
// lifts him otherwise.
void PlayerMovement::Jump(float& up) {
  Player& player = m_player;
  if (!player.IsEnabled(Player::kPhysicsFrozenFlag) && up > 0.0f) {
    if (player.IsEnabled(Player::kSupportedFlag | Player::kProbeSupportFlag) && player.CanJump()) {
      // Set while the support flag is still on: PhysicsStep would otherwise treat him as grounded
      // and zero his vertical speed.
      player.Enable(Player::kAirborneFlag);
      player.PlaySound(kSoundJump);
      // Drops the vertical speed BeginFrame carried in, so the take-off speed is the tuning's jump
      // speed alone.
      m_desiredPosition.z = m_frameStartPosition.z;
      up = g_playerTuning.jumpSpeed;
      player.HasJumped();
    } else {
      up = 0.0f;
    }
  } else if (up > 0.0f) {
    up = 0.0f;
  }
}

void PlayerMovement::SetMovementFlags(float side, float forward, float) {
  Player& player = m_player;
  bool moving = false;
  if (std::fabs(side) > kStrafeThreshold) {
    player.Enable(Player::kStrafingFlag);
    moving = true;
  } else {
    player.Disable(Player::kStrafingFlag);
  }
  // Running means at least 80% of the run speed, whatever the stance. A full push while standing
  // with a move factor of 0.7 therefore counts as walking, and pure strafing sets neither walking
  // nor running but still clears idle.
  if (std::fabs(forward) >= kRunShare * g_playerTuning.runSpeed) {
    player.Disable(Player::kWalkingFlag | Player::kIdleFlag);
    player.Enable(Player::kRunningFlag);
    moving = true;
  } else if (std::fabs(forward) > kStrafeThreshold) {
    player.Disable(Player::kRunningFlag | Player::kIdleFlag);
    player.Enable(Player::kWalkingFlag);
    moving = true;
  } else {
    player.Disable(Player::kWalkingFlag | Player::kRunningFlag);
  }
  if (moving) {
    player.Disable(Player::kIdleFlag);
  } else {
    player.Enable(Player::kIdleFlag);
  }
}

void PlayerMovement::PhysicsStep(float frames) {
  Player& player = m_player;
  const float s = frames / kTicksPerSecond;
  // Without a proxy or with no time passed there is nothing to integrate, and the division by s
  // below would fail.
  if (m_proxy == nullptr || !(s > 0.0f)) {
    UpdateGroundSupportFlags();
    return;
  }
  if (player.IsEnabled(Player::kPhysicsFrozenFlag)) {
    // While frozen, the proxy is pinned to the player with no velocity, so no motion is stored up
    // for the moment he is released.
    Teleported();
    UpdateGroundSupportFlags();
    return;
  }
  Physics::Character::PlayerCharacterProxy& proxy = *m_proxy;
  const CVector3 p = proxy.GetPosition();
  CVector3 v = (m_desiredPosition - p) * (1.0f / s);
  // Grounded movement is turned along the slope by removing the part of the direction that points
  // along the normal. On a 30 degree climb a direction of (1, 0, 0) becomes (0.75, 0, 0.43), so he
  // also slows to about 87%. Ground found only by the probe ray does not qualify: gravity still
  // applies and pulls him down to it.
  if (player.IsEnabled(Player::kSupportedFlag) && !player.IsEnabled(Player::kAirborneFlag)) {
    v.z = 0.0f;
    CVector3 n;
    const float speed = v.Length();
    if (speed > 0.0f && proxy.CheckSupportDown(n)) {
      const CVector3 direction = v * (1.0f / speed);
      v = n.Cross(direction.Cross(n)) * speed;
    }
  } else if (player.IsEnabled(Player::kParachutingFlag)) {
    v = player.ParachuteStepVelocity(s, v);
  } else if (!player.IsEnabled(Player::kMountedGunFlag)) {
    v += proxy.GetGravity() * (2.0f * s);
  }
  // Each step held still uses up one count; the proxy is not integrated and its velocity is
  // zeroed, so no fall speed survives the hold.
  const bool holdingStill = m_holdStillFrames > 0;
  if (holdingStill) v = CVector3(0.0f, 0.0f, 0.0f);
  proxy.SetLinearVelocity(v);
  if (!holdingStill) proxy.Integrate(s);
  CVector3 d = proxy.GetPosition() - p;
  const float jumpSpeed = g_playerTuning.jumpSpeed;
  // No step may raise him faster than a jump, whatever the collision response did. With a jump
  // speed of 4 and a step of 0.05 s the rise is capped at 0.2. The proxy's velocity is rewritten
  // too, because BeginFrame reads it next.
  if (d.z / s > jumpSpeed) {
    d.z = jumpSpeed * s;
    proxy.SetPosition(p + d);
    proxy.SetLinearVelocity(d * (1.0f / s));
  }
  if (holdingStill) {
    --m_holdStillFrames;
    d = CVector3(0.0f, 0.0f, 0.0f);
  }
  // Kept per tick, not per second; GetSpeed converts it.
  m_velocity = d * (1.0f / frames);
  player.FollowPhysicsStep(proxy.GetPosition());
  if (player.GetParachute().open || player.IsEnabled(Player::kMountedGunFlag)) {
    // Under the canopy the body keeps the orientation the steering gave it; on a
    // mounted gun it keeps the gun's (its yaw is the view's share of the gun's range).
    CMatrix placed = player.GetTMLocalToWorld();
    placed.SetPos(proxy.GetPosition());
    player.SceneNode::SetTMLocalToWorld(placed);
  } else {
    player.PlaceNode(proxy.GetPosition());
  }
  if (!player.IsDying()) player.HandleSpecialObjectCollision();
  // Runs after the node is placed, since fall height and the airborne peak are read from the
  // player's position.
  UpdateGroundSupportFlags();
  const int sound = proxy.GetSurfaceSoundIndex();
  // A negative index means no surface to report, so the last known one stays.
  if (sound >= 0) m_surfaceType = static_cast<int16_t>(sound);
}

// Runs on every supported update, not just at touchdown; the airborne flag from before tells the
// two apart. An air time of 20 plays the hard sound, 10 the soft one and 3 or less none. A
// parachute landing has neither sound nor fall damage.
void PlayerMovement::TakeLanding(bool probeSupport, const CVector3& normal) {
  Player& player = m_player;
  const bool wasAirborne = player.IsEnabled(Player::kAirborneFlag);
  const bool parachuting = player.IsEnabled(Player::kParachutingFlag);
  if (wasAirborne && !parachuting) {
    if (m_airborneTime > kHardLandingFrames) {
      player.PlaySound(kSoundHardLanding);
    } else if (m_airborneTime > kSoftLandingFrames) {
      player.PlaySound(kSoundSoftLanding);
    }
  }
  m_airborneTime = 0.0f;
  const float walkable = m_proxy != nullptr ? m_proxy->GetWalkableSlopeCosine() : 0.0f;
  // True when the normal's z is at or below the walkable cosine. The air time is already cleared,
  // so sliding does not repeat the landing sound, but the peak height is kept: damage is then
  // measured from the top once he reaches walkable ground.
  if (-normal.z >= -walkable) {
    // Too steep: the player slides as if airborne.
    player.Enable(Player::kAirborneFlag);
    player.Disable(Player::kSupportedFlag | Player::kProbeSupportFlag);
    return;
  }
  if (wasAirborne && !parachuting) {
    m_lastFallDamage = FallDamage(m_highestAirborneHeight - player.GetPosition().z);
    if (m_lastFallDamage > 0.0f) TakeFallDamage(m_lastFallDamage);
  }
  if (parachuting) player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventHitGround), nullptr);
  if (probeSupport) {
    player.Enable(Player::kProbeSupportFlag);
    player.Disable(Player::kAirborneFlag | Player::kSupportedFlag);
  } else {
    player.Enable(Player::kSupportedFlag);
    player.Disable(Player::kAirborneFlag | Player::kProbeSupportFlag);
  }
  m_highestAirborneHeight = kGroundedHeight;
}

// Asks the proxy first and the short ray second. A ray hit is given a straight-up normal.
void PlayerMovement::UpdateGroundSupportFlags() {
  Player& player = m_player;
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
    player.Enable(Player::kAirborneFlag);
    player.Disable(Player::kSupportedFlag | Player::kProbeSupportFlag);
  }
  // Read back from the flag because TakeLanding sets it on a slope that is too steep, where the
  // peak must still be tracked.
  const bool airborne = player.IsEnabled(Player::kAirborneFlag);
  player.SetAvatarJumping(airborne);
  if (airborne) {
    const float height = player.GetPosition().z;
    if (height > m_highestAirborneHeight) m_highestAirborneHeight = height;
  }
}

void PlayerMovement::TakeFallDamage(float amount) {
  IEventReceiver* receiver = m_player.GetEventReceiver();
  if (receiver == nullptr) return;
  DamageEvent damage;
  damage.InitializeAsFallingDamage(&m_player, amount);
  receiver->HandleEventOrMessage(damage);
}

// Interpolates between three rising height thresholds. With heights 3, 6, 10 and damages 10, 50,
// 100, a drop of 4.5 gives 30, 8 gives 75, and 10 or more gives 100; exactly 3 still costs
// nothing. The comparisons of neighbouring thresholds avoid a division by zero.
float PlayerMovement::FallDamage(float drop) {
  const float* t = g_playerTuning.fallHeights;
  const float* d = g_playerTuning.fallDamages;
  if (drop >= t[2]) return d[2];
  if (drop >= t[1]) return t[2] > t[1] ? d[1] + (d[2] - d[1]) * (drop - t[1]) / (t[2] - t[1]) : d[1];
  if (drop > t[0]) return t[1] > t[0] ? d[0] + (d[1] - d[0]) * (drop - t[0]) / (t[1] - t[0]) : d[0];
  return 0.0f;
}

// Another character underfoot does not count as ground to jump from, even when it supports him.
bool PlayerMovement::IsOnGroundToJump() const {
  return !m_player.IsEnabled(Player::kAirborneFlag) && !(m_proxy != nullptr && m_proxy->IsStandingOnCharacter());
}

void PlayerMovement::InitCollision(uint32_t collisionId) {
  // A second call keeps the existing proxy; DeInitCollision has to come first for a new one.
  if (m_proxy != nullptr) return;
  Physics::Character::PlayerCapsule capsule;
  capsule.bottom = CVector3(0.0f, 0.0f, Player::kCapsuleBottom);
  capsule.top = CVector3(0.0f, 0.0f, kFirstCapsuleTop);
  capsule.radius = Player::kCapsuleRadius;
  m_proxy = std::make_unique<Physics::Character::PlayerCharacterProxy>(&m_player, collisionId, capsule);
  Teleported();
}

// Without the proxy no support can be found, so the next support update marks the player airborne.
void PlayerMovement::DeInitCollision() { m_proxy.reset(); }

// Call after the player's node has been moved: the proxy follows it, and stale velocity and target
// are dropped so the next step does not drag him. The airborne peak is not touched;
// ForgetAirborneHeight clears that, or a move downwards could count as a fall.
void PlayerMovement::Teleported() {
  const CVector3 position = m_player.GetPosition();
  if (m_proxy != nullptr) {
    m_proxy->SetPosition(position);
    m_proxy->SetLinearVelocity(CVector3(0.0f, 0.0f, 0.0f));
  }
  m_desiredPosition = position;
  m_velocity = CVector3(0.0f, 0.0f, 0.0f);
  m_player.View().PlaceAtEye();
}

float PlayerMovement::GetSpeed() const { return m_velocity.Length() * kTicksPerSecond; }

// Leaves out the sprint multiplier, so a sprinting player can exceed the result.
float PlayerMovement::GetMaxSpeed(bool anyStance) const {
  const PlayerTuning& tuning = g_playerTuning;
  const float factor = m_player.GetMoveSpeedFactor();
  const float standing = tuning.runSpeed * factor;
  const float crouched = tuning.crouchForwardSpeed * factor;
  const float prone = tuning.proneForwardSpeed * factor;
  if (anyStance) return std::max({standing, crouched, prone});
  if (m_player.IsCrouching()) return crouched;
  if (m_player.IsProne()) return prone;
  return standing;
}

void PlayerMovement::ForgetAirborneHeight() { m_highestAirborneHeight = kGroundedHeight; }

// ---------------------------------------------------------------- the sprint
// A held sprint starts (standing up first) and speeds up; released, the player goes
// back to his stance. Sprint points: a sprint drains them, the rest of the time they
// refill, within 0 to 100. The refill rate is the player variant's
// (Player::ResetSprintRegenRate): the tuning's, raised in single player by the sprint
// medals' bonus.

void PlayerMovement::UpdateSprintPoints() {
  const float seconds = m_player.GetFrameTime() / kTicksPerSecond;
  if (m_player.IsEnabled(Player::kSprintingFlag)) {
    // With the cheat on, a sprint neither drains nor refills the points.
    if (g_cheats.flags[SCheatFlags::kUnlimitedSprint] == 0) {
      m_sprintPoints = std::max(m_sprintPoints - g_playerTuning.sprintDrainRate * seconds, 0.0f);
    }
  } else {
    m_sprintPoints = std::min(m_sprintPoints + m_sprintRegenRate * seconds, kMaxSprintPoints);
  }
}

void PlayerMovement::HoldingSprint() {
  Player& player = m_player;
  // A simulated run always runs forward.
  if (player.GetSimulatedRun().active) m_input[0] = 1.0f;
  if (player.IsEnabled(Player::kLockedFlag)) return;
  // When the tuning asks for full points, a sprint begins only at 100; otherwise any amount will
  // start one, and an empty store ends it on a later call.
  const bool fullPointsMissing = g_playerTuning.sprintNeedsFullPoints && m_sprintPoints < kMaxSprintPoints;
  if (!player.IsEnabled(Player::kSprintingFlag) && !player.IsEnabled(Player::kAimingFlag) && m_sprintAllowed && m_input[0] > 0.0f &&
      !player.IsEnabled(Player::kShotThisFrameFlag) && !m_sprintStarted && !fullPointsMissing) {
    // Set before the stance change, so a sprint blocked by a low ceiling is not tried again while
    // this stays set.
    m_sprintStarted = true;
    const int stance = player.GetStance();
    if (stance == Player::kStanceCrouching || stance == Player::kStanceProne) {
      const int remembered = stance;
      player.View().SetStanceToReturnTo(remembered);
      if (!player.ChangeStance(Player::kStanceStanding, Player::kStanceTest)) {
        player.ChangeStance(remembered, Player::kStanceNoTest);
        return;
      }
    } else {
      player.View().SetStanceToReturnTo(Player::kStanceStanding);
    }
    player.Enable(Player::kSprintingFlag);
    return;
  }
  if (!player.IsEnabled(Player::kSprintingFlag)) return;
  // Starts on the call after the sprint began. From 1 to 2.5 at 3 a second takes half a second.
  m_sprintSpeedMultiplier = std::min(m_sprintSpeedMultiplier + kSprintRamp * player.GetFrameTime() * kSecondsPerTick,
                                     kSprintTopSpeed);
  if (m_sprintPoints <= 0.0f) {
    StopSprinting();
    m_sprintSpeedMultiplier = 1.0f;
  }
}

// Returns to the stance HoldingSprint remembered, without a room test, and drops the multiplier to
// 1 at once. Does nothing when no sprint is on and the multiplier is already 1.
void PlayerMovement::StopSprinting() {
  Player& player = m_player;
  if (player.IsEnabled(Player::kSprintingFlag)) {
    player.ChangeStance(player.View().GetStanceToReturnTo(), Player::kStanceNoTest);
    player.Disable(Player::kSprintingFlag);
    m_sprintSpeedMultiplier = 1.0f;
  }
  if (m_sprintSpeedMultiplier > 1.0f) {
    m_sprintSpeedMultiplier = std::max(m_sprintSpeedMultiplier - kSprintRamp * player.GetFrameTime() * kSecondsPerTick, 1.0f);
  }
}
