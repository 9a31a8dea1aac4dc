/*
 * Holds what the constraints share: listing with the planner, the per-step state switch and the
 * bending of stick input. The two stick filters work as a pair through m_xAgainst and m_yAgainst.
 * Each clears its own flag and reads the other's, left by the last filtering of that axis, so
 * their call order matters.
 */
#include "player/airdrop/IConstraint.h"

#include "player/airdrop/AirDropPlayer.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AirDrop {

SceneNode* DropPlayerNode() {
  return CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
}

namespace {

// The direction the player steers: his forward plus the stick's two axes,
// normalised (zero when they cancel).
CVector3 SteeringDirection(float x, float y) {
  CVector3 direction(0.0f, 1.0f, 0.0f);
  if (const SceneNode* node = DropPlayerNode()) node->GetForward(direction);
  direction += CVector3(x, y, 0.0f);
  if (direction.LengthSquared() > 0.0f) direction.SetLength(1.0f);
  return direction;
}

}  // namespace

void IConstraint::Register() {
  if (!ConstraintPlanner::Instance()->Add(this)) {
    // The object is gone after this, so a derived Setup must call Register as its last act.
    delete this;
    return;
  }
  m_state = kRunning;
}

void IConstraint::Update(float dt) {
  switch (m_state) {
    case kRunning:
      if (Evaluate(dt)) Enforce(dt);
      break;
    case kDelayed:
      m_delayTimer += dt;
      // Only the state changes here; the first Evaluate comes with the next Update.
      if (m_delayTimer >= m_delayDuration) m_state = kRunning;
      break;
    // The planner may destroy this object during the call, so nothing after it may use a member.
    default: ConstraintPlanner::Instance()->Delete(this); break;
  }
}

// Along the push the ease-out share is kept; against it the ease-in share, and the
// axis is marked as steering against the push.
void IConstraint::FilterParachuteXaxisControl(float& value, float other, const CVector3& force) {
  ConstraintPlanner& planner = *ConstraintPlanner::Instance();
  if (value == 0.0f) {
    planner.SetInputPresent(false);
    return;
  }
  m_xAgainst = false;
  const float d = force.Dot(SteeringDirection(value, other));
  if (d > 0.0f || d < 0.0f) {
    // Compares the sign of the dot product with the stick's own: for a positive d, 0.5 counts as
    // along and -0.5 as against.
    const bool along = d > 0.0f ? value > 0.0f : value < 0.0f;
    if (along) {
      value *= planner.GetEaseOutOutput();
    } else if (!m_yAgainst) {
      // Taken only while y isn't marked, so the ease-in share isn't charged on both axes.
      value *= planner.GetEaseInOutput();
      m_xAgainst = true;
    }
  } else if (!m_yAgainst) {
    value = 0.0f;
  }
  planner.SetInputPresent(true);
}

void IConstraint::FilterParachuteYaxisControl(float& value, float other, const CVector3& force) {
  ConstraintPlanner& planner = *ConstraintPlanner::Instance();
  if (value == 0.0f) {
    planner.SetInputPresent(false);
    return;
  }
  m_yAgainst = false;
  const float d = force.Dot(SteeringDirection(other, value));
  if (d < 0.0f) {
    value *= planner.GetEaseOutOutput();
  } else {
    // A d of exactly 0 also lands here. The mark is set even when x is already marked and the
    // value stays whole.
    if (!m_xAgainst) value *= planner.GetEaseInOutput();
    m_yAgainst = true;
  }
  planner.SetInputPresent(true);
}

}  // namespace AirDrop
