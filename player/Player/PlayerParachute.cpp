// The player under an open parachute: the per-frame steering, the canopy's phantom,
// the physics step the constraint planner shapes, and the landing.
#include <cmath>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "scene/CollisionGroups.h"
#include "world/MotionProbes.h"
#include "world/PlayerCharacterProxy.h"
#include "world/PlayerWorldQueries.h"

namespace {

using kestrel::core::kTwoPi;
constexpr float kMaxDropPitch = kestrel::core::kQuarterPi;
constexpr float kForwardLagRate = 1.0f;
constexpr float kSidewaysLagRate = 2.0f;
constexpr float kTiltShare = 0.75f;
constexpr float kTurnRate = 0.75f;  // radians a second at full input

float WrapTwoPi(float angle) { return std::fmod(angle, kTwoPi); }

// The horizontal part of the axis, normalised (nothing for a vertical axis).
CVector3 Flattened(const CVector3& axis) {
  CVector3 flat(axis.x, axis.y, 0.0f);
  if (flat.LengthSquared() > 0.0f) flat.SetLength(1.0f);
  return flat;
}

}  // namespace

void Player::ProcessParachuteControls(float forward, float sideways, float turn, float pitch) {
  const PlayerTuning& tuning = g_playerTuning;
  PlayerParachute& chute = m_parachute;
  const float dt = m_frameTime / kTicksPerSecond;
  chute.inputMagnitude = std::sqrt(forward * forward + sideways * sideways);
  if (!std::isfinite(chute.inputMagnitude)) chute.inputMagnitude = INFINITY;
  // The lagged stick and the tilts it shows.
  chute.laggedForward = MathFunClamp(MathFunLag(forward, kForwardLagRate, chute.laggedForward, dt), -1.0f, 1.0f);
  chute.forwardTilt = kTiltShare * chute.laggedForward;
  chute.laggedSideways = MathFunClamp(MathFunLag(sideways, kSidewaysLagRate, chute.laggedSideways, dt), -1.0f, 1.0f);
  float forwardSpeed = chute.laggedForward * tuning.parachuteForwardSpeed;
  float sidewaysSpeed = MathFunClamp(sideways, -1.0f, 1.0f) * tuning.parachuteSidewaysSpeed;
  // The planner's drift and how much of the player's own steering it leaves.
  AirDrop::QueryParachuteInputEvent query;
  if (IEventReceiver* receiver = GetEventReceiver()) receiver->HandleEventOrMessage(query);
  m_movement.Drift(query.drift);
  forwardSpeed *= query.forwardScale;
  sidewaysSpeed *= query.sidewaysScale;
  const CMatrix& body = GetTMLocalToWorld();
  m_movement.Drift(Flattened(body.GetFront()) * (forwardSpeed * dt));
  m_movement.Drift(Flattened(body.GetRight()) * (sidewaysSpeed * dt));
  // Turning: the turn input gathers in the player's turn angle, which the heading
  // takes whole or by the tuning's share.
  m_yaw = WrapTwoPi(m_yaw + kTurnRate * turn * dt);
  m_pitch = MathFunClamp(m_pitch + kTurnRate * pitch * dt, -kMaxDropPitch, kMaxDropPitch);
  if (chute.gradualTurn) {
    const float share = m_yaw * tuning.gradualTurnFraction;
    chute.heading += share;
    m_yaw -= share;
  } else {
    chute.heading += m_yaw;
    m_yaw = 0.0f;
  }
  // The flare: it lasts the tuning's flare time, and its tilt falls back over as long.
  if (query.cancelFlare) {
    chute.flare = false;
    chute.flareTimer = 0.0f;
    chute.flareTilt = 0.0f;
  } else {
    if (chute.flare) {
      chute.flareTimer += dt;
      if (chute.flareTimer > tuning.flareTime) chute.flare = false;
    } else {
      chute.flareTimer = std::fmax(chute.flareTimer - dt, 0.0f);
    }
    chute.flareTilt = tuning.flareTime > 0.0f ? tuning.flareTilt * chute.flareTimer / tuning.flareTime : 0.0f;
  }
  // The body: the heading, leaning into forward steering (less the flare) and rolling
  // with half the sideways steering.
  chute.heading = WrapTwoPi(chute.heading);
  CMatrix orientation;
  orientation.BuildRotZ(chute.heading);
  orientation.Rotate(CVector3(1.0f, 0.0f, 0.0f), -(chute.forwardTilt - chute.flareTilt));
  orientation.Rotate(CVector3(0.0f, 1.0f, 0.0f), 0.5f * chute.laggedSideways);
  orientation.SetPos(GetPosition());
  SceneNode::SetTMLocalToWorld(orientation);
}

void Player::OpenParachute() {
  PlayerParachute& chute = m_parachute;
  const CVector3 front = GetTMLocalToWorld().GetFront();
  chute.heading = MathFunAtan2F(front.x, front.y);
  m_yaw = 0.0f;
  chute.forwardTilt = m_pitch;
  chute.laggedSideways = 0.0f;
  chute.flare = false;
  chute.flareTimer = 0.0f;
  chute.flareTilt = 0.0f;
  chute.open = true;
  if (g_playerTuning.flareTime <= 0.0f) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Player - the tuning's flare time is %g; the parachute does not tilt when flaring\n",
                 g_playerTuning.flareTime);
  }
  InitPhantomParachute();
}

void Player::InitPhantomParachute() {
  RemovePhantomParachute();
  const float radius = g_playerTuning.parachuteRadius;
  if (!(radius > 0.0f)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Player - the tuning's parachute radius is %g; the parachute has no phantom\n", radius);
    return;
  }
  // Without a world there is nothing to add the phantom to, so none is made.
  const CVector3 at = GetPosition() + CVector3(0.0f, 0.0f, g_playerTuning.parachutePhantomHeight);
  const Physics::ObjectId phantom = Physics::AddSpherePhantom(at, radius, CLSN_ID_ENVIRONMENT_ONLY, this);
  if (phantom == 0) return;
  m_parachute.phantom = phantom;
}

void Player::RemovePhantomParachute() {
  if (m_parachute.phantom == 0) return;
  Physics::RemoveProbePhantom(m_parachute.phantom);
  m_parachute.phantom = 0;
}

void Player::LandParachute() {
  m_yaw = m_parachute.heading;
  m_pitch = m_parachute.forwardTilt;
  m_parachute.open = false;
  RemovePhantomParachute();
  PlaceNode(GetPosition());
}

CVector3 Player::ParachuteStepVelocity(float seconds, const CVector3& velocity) {
  AirDrop::HavokUpdateEvent step(seconds, velocity, m_parachute.inputMagnitude, m_parachute.flare);
  if (IEventReceiver* receiver = GetEventReceiver()) receiver->HandleEventOrMessage(step);
  return step.GetVelocity();
}

void Player::FollowPhysicsStep(const CVector3& proxyPosition) {
  if (m_parachute.phantom == 0) return;
  const CVector3 at = proxyPosition + CVector3(0.0f, 0.0f, g_playerTuning.parachutePhantomHeight);
  Physics::SetPhantomPosition(m_parachute.phantom, at);
}
