#pragma once
// The player's movement, owned by the Player: the frame's movement input turned into
// where the player wants to be by the stance's and the sprint's speeds (and a jump),
// the movement flags (walking, running, strafing, idle), the physics step that moves
// the character proxy there (on the ground along its slope, under the canopy with the
// drop's constraints, else falling) and places the player, ground support and landings
// with their fall damage, the sprint and its points, and the speed queries. Positions
// are in world units; velocities per frame of 1/59.94 s. Main thread.

#include <cstdint>
#include <memory>

#include "core/CVector3.h"

class Player;
namespace Physics::Character {
class PlayerCharacterProxy;
}

class PlayerMovement {
 public:
  explicit PlayerMovement(Player& player);
  ~PlayerMovement();
  PlayerMovement(const PlayerMovement&) = delete;
  PlayerMovement& operator=(const PlayerMovement&) = delete;

  // ---- the frame's input and the position the player wants
  // The movement input its controllers write before its update: forward, side, up.
  void SetInput(float forward, float side, float up) {
    m_input[0] = forward;
    m_input[1] = side;
    m_input[2] = up;
  }
  const float* GetInput() const { return m_input; }
  // Each begin-update: the frame starts where the player stands, carried by the
  // proxy's vertical speed over the frame's seconds.
  void BeginFrame(float seconds);
  // The stick's movement at the stance's speeds, and a jump when the player stands
  // supported (lean mode turns the stick into peek and lean instead).
  void Move(float forward, float side, float up);
  // The parachute's steering moves the wanted position too.
  void Drift(const CVector3& offset) { m_desiredPosition += offset; }
  // The side input of the last move (0 while leaning, sprinting or dead).
  float GetStrafeInput() const { return m_strafeInput; }
  void ClearStrafeInput() { m_strafeInput = 0.0f; }
  void SetMovementFlags(float side, float forward, float up);

  // ---- the physics step
  // The proxy moved towards the wanted position and the player placed where it ended.
  void PhysicsStep(float frames);
  void UpdateGroundSupportFlags();
  // Capsule, phantom, proxy and listener, with the collision id as filter info.
  void InitCollision(uint32_t collisionId);
  void DeInitCollision();
  Physics::Character::PlayerCharacterProxy* GetProxy() const { return m_proxy.get(); }
  // The proxy at the node, no velocity, the view at the stance's eye.
  void Teleported();
  // The player is held still for the next frames (the proxy does not move).
  void HoldStill(int frames) { m_holdStillFrames = frames; }
  // Off the ground, with no proxy standing on a character under it.
  bool IsOnGroundToJump() const;
  // The velocity (per frame) of the last step, or of a move made for the player (an
  // in-context scene).
  const CVector3& GetVelocity() const { return m_velocity; }
  void SetVelocity(const CVector3& velocity) { m_velocity = velocity; }
  // The speed in units per second; the top speed of the stance (or of any stance).
  float GetSpeed() const;
  float GetMaxSpeed(bool anyStance) const;

  // ---- in the air and landing
  float GetAirborneTime() const { return m_airborneTime; }
  // Restores and tests set it directly.
  void SetAirborneTime(float frames) { m_airborneTime = frames; }
  void StepAirborneTime(float frames) { m_airborneTime += frames; }
  float GetHighestAirborneHeight() const { return m_highestAirborneHeight; }
  // A respawn forgets the height the player fell from.
  void ForgetAirborneHeight();
  // The damage of a fall of `drop` units with the tuning's break points.
  static float FallDamage(float drop);
  // Deals a fall's damage to the player, through his own state machine as any other
  // damage.
  void TakeFallDamage(float amount);
  // The damage the last landing dealt (0 when it dealt none).
  float GetLastFallDamage() const { return m_lastFallDamage; }
  // The surface type under the player's feet (its foley sounds).
  int16_t GetSurfaceType() const { return m_surfaceType; }

  // ---- the sprint
  // Every frame the sprint input is held: starts a sprint (standing up first; a
  // refusal ends it) or, sprinting, speeds it up to 2.5 times; out of sprint points it
  // stops.
  void HoldingSprint();
  // Back to the stance held before the sprint; the speed multiplier eases back to 1.
  void StopSprinting();
  // Once a frame: sprinting drains the points at the tuning's drain rate per second
  // down to 0 (not with the unlimited-sprint cheat); otherwise they refill at the
  // regeneration rate up to 100.
  void UpdateSprintPoints();
  float GetSprintSpeedMultiplier() const { return m_sprintSpeedMultiplier; }
  void SetSprintSpeedMultiplier(float multiplier) { m_sprintSpeedMultiplier = multiplier; }
  bool IsSprintStarted() const { return m_sprintStarted; }
  void SetSprintStarted(bool started) { m_sprintStarted = started; }
  // Cleared while a parachute drop forbids sprinting.
  void SetSprintAllowed(bool allowed) { m_sprintAllowed = allowed; }
  bool IsSprintAllowed() const { return m_sprintAllowed; }
  float GetSprintPoints() const { return m_sprintPoints; }
  void SetSprintPoints(float points) { m_sprintPoints = points; }
  // The regeneration rate of the player variant, in points per second.
  float GetSprintRegenRate() const { return m_sprintRegenRate; }
  void SetSprintRegenRate(float rate) { m_sprintRegenRate = rate; }

 private:
  void TakeLanding(bool probeSupport, const CVector3& normal);
  // The move's speeds: the stance's (the sprint's standing), with the side input kept
  // as the strafe input.
  void ScaleBySpeeds(float& forward, float& side, float& up);
  void Jump(float& up);

  Player& m_player;
  std::unique_ptr<Physics::Character::PlayerCharacterProxy> m_proxy;
  CVector3 m_velocity{0.0f, 0.0f, 0.0f};  // per frame
  float m_highestAirborneHeight = -99999.0f;
  CVector3 m_frameStartPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_desiredPosition{0.0f, 0.0f, 0.0f};
  float m_input[3] = {0.0f, 0.0f, 0.0f};  // forward, side, up
  float m_strafeInput = 0.0f;
  float m_airborneTime = 0.0f;
  int m_holdStillFrames = 0;
  float m_lastFallDamage = 0.0f;
  int16_t m_surfaceType = 41;
  float m_sprintPoints = 100.0f;
  float m_sprintSpeedMultiplier = 1.0f;
  float m_sprintRegenRate = 0.0f;  // points per second
  bool m_sprintStarted = false;
  bool m_sprintAllowed = true;
};
