/*
 * Relays the aim switch and the target to the choreographer; a switch made before Init is only
 * recorded, and Init does not send it.
 */
#include "anim/AimingControl.h"

#include "anim/Choreographer.h"

void AimingControl::SetActive(bool active) {
  m_active = active;
  if (m_choreographer != nullptr) m_choreographer->SetAiming(active);
}

void AimingControl::Update(const CMatrix& localToWorld) {
  if (!m_active || m_choreographer == nullptr) return;
  CMatrix worldToLocal;
  worldToLocal.FastInverse(localToWorld);
  m_choreographer->SetAimPosition(worldToLocal.TransformPoint(m_target));
}
