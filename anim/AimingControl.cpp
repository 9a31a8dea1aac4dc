#include "anim/AimingControl.h"

#include "anim/Choreographer.h"

void AimingControl::SetActive(bool active) {
  m_active = active;
  if (!active && m_choreographer != nullptr) m_choreographer->ClearAimTarget();
}

void AimingControl::Update(const CMatrix& localToWorld) {
  if (m_choreographer == nullptr) return;
  if (!m_active) {
    m_choreographer->ClearAimTarget();
    return;
  }
  CMatrix worldToLocal;
  worldToLocal.FastInverse(localToWorld);
  m_choreographer->SetAimTarget(worldToLocal.TransformPoint(m_target));
}
