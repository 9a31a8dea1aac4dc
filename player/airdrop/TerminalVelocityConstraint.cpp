/*
 * Turns gravity and a squared-speed drag into a change of the step's velocity, then clamps the
 * result. Setup derives the drag factors from the tuning once, Evaluate applies them and Enforce
 * limits the vertical speed. Both work on the planner's current step event and leave the velocity
 * alone when there is none.
 */
#include "player/airdrop/TerminalVelocityConstraint.h"

#include <cmath>

#include "core/CRC32.h"
#include "core/Print.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/tuning/PlayerTuning.h"
#include "world/PlayerWorldQueries.h"

namespace AirDrop {

namespace {

constexpr float kPushDecay = 0.9f;

// -1 / speed²; 0 (no drag) for a speed of 0 or one that is not finite.
float DragOf(float speed, const char* name) {
  if (!std::isfinite(speed) || speed == 0.0f) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "TerminalVelocityConstraint - the tuning's %s is %g; the fall has no drag\n", name, speed);
    return 0.0f;
  }
  return -1.0f / (speed * speed);
}

}  // namespace

TerminalVelocityConstraint::TerminalVelocityConstraint()
    : IConstraint(ZQ::CRC32::CalcString("TerminalVelocity"), kFlagMovesPlayer) {
  CVector3 gravity;
  // Without a world the gravity stays zero, so Evaluate adds no speed.
  if (!Physics::GetWorldGravity(gravity)) return;
  m_gravity[0] = gravity.x;
  m_gravity[1] = gravity.y;
  m_gravity[2] = gravity.z;
}

void TerminalVelocityConstraint::Setup() {
  const PlayerTuning& tuning = g_playerTuning;
  m_gravityScale = tuning.gravityScale;
  m_terminalSpeed = -std::fabs(tuning.terminalSpeed);
  m_fallDrag = DragOf(m_terminalSpeed, "terminal speed");
  m_flareDrag = DragOf(tuning.flareTerminalSpeed, "flare terminal speed");
  // Needs m_fallDrag, so it follows that line. Full input (1) makes the drag 1.3 times as strong,
  // and a 50 m/s fall settles near 43.9.
  m_inputDrag = kInputDragShare * m_fallDrag;
  Register();
}

bool TerminalVelocityConstraint::Evaluate(float dt) {
  ConstraintPlanner& planner = *ConstraintPlanner::Instance();
  if (HavokUpdateEvent* step = planner.GetCurrentEvent()) {
    const float drag = (step->flare ? m_flareDrag : m_fallDrag) + m_inputDrag * step->inputMagnitude;
    const float vz = step->velocity[2];
    // f reaches -1 at the terminal speed, where gravity cancels out. For 50 m/s the drag is
    // -0.0004, so at 25 m/s f is -0.25 and three quarters of gravity remain; above 50 the sum
    // turns negative and brakes.
    const float f = drag * vz * vz;
    for (int i = 0; i < 4; ++i) step->velocity[i] += dt * m_gravity[i] * m_gravityScale * (1.0f + f);
  }
  // Applied per step, not scaled by dt, and also when there is no step event.
  planner.GetPushVelocity() *= kPushDecay;
  return true;
}

// Never faster than the terminal speed downwards, never slower than 5 m/s; without a
// terminal speed only the slowest fall holds.
void TerminalVelocityConstraint::Enforce(float) {
  HavokUpdateEvent* step = ConstraintPlanner::Instance()->GetCurrentEvent();
  if (step == nullptr) return;
  float& vz = step->velocity[2];
  if (m_terminalSpeed < 0.0f && vz < m_terminalSpeed) vz = m_terminalSpeed;
  // Comes second so that it wins over a terminal speed below 5: with 3, a vz of -4 becomes -3 and
  // then -5.
  if (vz > kSlowestFall) vz = kSlowestFall;
}

}  // namespace AirDrop
