/*
 * Pulls the player straight at the drop zone until the active time is used up, then finishes and
 * reports the end. Evaluate refreshes the direction and counts time before Enforce compares it.
 */
#include "player/airdrop/FreeFallConstraint.h"

#include "core/CRC32.h"
#include "game/EventReceivers.h"
#include "player/airdrop/AirDropPlayer.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "scene/SceneNode.h"

namespace AirDrop {

FreeFallConstraint::FreeFallConstraint() : IConstraint(ZQ::CRC32::CalcString("FreeFall"), kFlagKeepsToLine) {}

bool FreeFallConstraint::Evaluate(float dt) {
  const SceneNode* player = DropPlayerNode();
  if (player != nullptr) {
    m_forwardForce = ConstraintPlanner::Instance()->GetDropZone().position - player->GetPosition();
    if (m_forwardForce.LengthSquared() > 0.0f) m_forwardForce.SetLength(1.0f);
  }
  m_elapsedTime += dt;
  return true;
}

void FreeFallConstraint::Enforce(float dt) {
  ConstraintPlanner& planner = *ConstraintPlanner::Instance();
  // Time is counted first, so 0.5 s in steps of 0.125 s gives three pulls, and the fourth step
  // ends the fall.
  if (m_elapsedTime < m_activeTime) {
    planner.GetPushVelocity() += m_forwardForce * (kGravity * dt);
    return;
  }
  planner.GetPushVelocity().z = 0.0f;
  m_state = kFinished;
  if (IEventReceiver* receiver = planner.GetReceiver()) {
    SimpleEvent ended(kEventFreeFallEnd);
    receiver->HandleEventOrMessage(ended);
  }
}

}  // namespace AirDrop
