/*
 * Holds the target in world space and converts it afresh on each active update, because the
 * choreographer takes positions in the character's own space.
 */
#include "anim/HeadTrackController.h"

#include "anim/Choreographer.h"

namespace ORVO::Anim::Control {

void HeadTrackController::SetActive(bool active) {
  m_active = active;
  m_choreographer.SetHeadTracking(active);
}

void HeadTrackController::Update(const CMatrix& localToWorld) {
  if (!m_active) return;
  CMatrix worldToLocal;
  worldToLocal.FastInverse(localToWorld);
  m_choreographer.SetLookAtPosition(worldToLocal.TransformPoint(m_lookAt));
}

}  // namespace ORVO::Anim::Control
