#pragma once
// The fall-speed model of a parachute drop: each physics step the player's velocity
// gains gravity (the tuning's gravity scale) against a drag that grows with the square
// of the fall speed, so that the fall settles at the tuning's terminal speed (or the
// flare's terminal speed while flaring; steering input adds drag); the fall speed is
// then kept between the terminal speed and 5 m/s downwards, and the planner's push
// decays by a tenth. Always active; it lasts until the planner stops. A terminal
// speed of 0 in the tuning gives no drag (and no lower bound), with a message.

#include "core/CVector3.h"
#include "player/airdrop/IConstraint.h"

namespace AirDrop {

class TerminalVelocityConstraint : public IConstraint {
 public:
  static constexpr float kSlowestFall = -5.0f;  // m/s, the slowest the fall may be
  static constexpr float kInputDragShare = 0.3f;

  // Copies the physics world's gravity (none without a world).
  TerminalVelocityConstraint();
  void Enforce(float dt) override;
  bool Evaluate(float dt) override;
  bool IsActive() const override { return true; }
  // Reads the tuning: gravity scale, terminal speed, flare terminal speed.
  void Setup() override;

  float GetTerminalSpeed() const { return m_terminalSpeed; }
  float GetFallDrag() const { return m_fallDrag; }
  float GetFlareDrag() const { return m_flareDrag; }

 private:
  float m_gravity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_gravityScale = 0.0f;
  float m_terminalSpeed = 0.0f;  // negative: downwards
  float m_fallDrag = 0.0f;       // -1 / terminal speed²
  float m_flareDrag = 0.0f;
  float m_inputDrag = 0.0f;
};

}  // namespace AirDrop
