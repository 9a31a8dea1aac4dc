/*
 * Steps the jaw towards a target at a bounded rate and hands each new value to the choreographer.
 */
#include "anim/LipSyncController.h"

#include "anim/Choreographer.h"

namespace ORVO::Anim::Control {

LipSyncController::LipSyncController(ORVO::Anim::Pose::Choreographer& choreographer) : m_choreographer(choreographer) {
  m_choreographer.InitializeJawModifier();
}

void LipSyncController::SetJawValue(float jaw) {
  m_target = jaw;
  UpdateCurrentJawValue();
}

void LipSyncController::Update() {
  if (!m_stepped) UpdateCurrentJawValue();
  m_stepped = false;
}

void LipSyncController::UpdateCurrentJawValue() {
  const float gap = m_target - m_current;
  // With a step of 0.25, going from 0 to 0.6 gives 0.25, 0.5, then exactly the target.
  if (gap > kMaxStep) {
    m_current += kMaxStep;
  } else if (gap < -kMaxStep) {
    m_current -= kMaxStep;
  } else {
    m_current = m_target;
  }
  m_choreographer.SetJawValue(m_current);
  m_stepped = true;
}

}  // namespace ORVO::Anim::Control
