/*
 * Wraps a soldier as something the view can look at, and keeps the registered targets in one
 * shared, ordered list. Each query of the soldier adapter asks its weak pointer again and does
 * without a soldier that is gone, so an adapter may outlive him. The controller stores bare
 * pointers and deletes none of them. The targets fill the first m_numTargets slots without gaps,
 * and the slots behind them are null.
 */
#include "player/LookAtController.h"

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "objects/CSoldierObject.h"

namespace CinematicTools {

LookAtNPCTarget::LookAtNPCTarget(CSoldierObject& soldier) : m_soldier(&soldier) {}

BSObject* LookAtNPCTarget::GetBSObject() const {
  const CSoldierObject* soldier = m_soldier.Get();
  return soldier != nullptr ? soldier->GetBSObject() : nullptr;
}

void LookAtNPCTarget::GetPosition(CVector3& out) const {
  const CSoldierObject* soldier = m_soldier.Get();
  if (soldier != nullptr) out = soldier->GetTargetableObject()->GetCinematicAimLocation(nullptr);
}

void LookAtNPCTarget::GetLocalToWorldMatrix(CMatrix& out) const {
  if (const CSoldierObject* soldier = m_soldier.Get()) out = soldier->GetTMLocalToWorld();
}

bool LookAtNPCTarget::GetAttachPointMatrix(uint32_t id, CMatrix& out) const {
  CSoldierObject* soldier = m_soldier.Get();
  return soldier != nullptr && soldier->GetAttachPointMatrix(id, out);
}

void LookAtNPCTarget::SetLookAtTargetUsed() {
  if (CSoldierObject* soldier = m_soldier.Get()) soldier->SetLookAtTargetUsed();
}

LookAtController* LookAtController::m_pLookAtController = nullptr;

void LookAtController::InitClass() {
  // Later calls keep the same object and only empty it, so a pointer taken earlier still holds.
  if (m_pLookAtController == nullptr) {
    m_pLookAtController = new LookAtController;
    return;
  }
  m_pLookAtController->Reset();
}

void LookAtController::Restart() {
  if (m_pLookAtController != nullptr) m_pLookAtController->Reset();
}

void LookAtController::Reset() {
  for (ILookAtTarget*& target : m_targets) target = nullptr;
  m_numTargets = 0;
}

bool LookAtController::Add(ILookAtTarget& target) {
  if (m_numTargets >= kMaxTargets) return false;
  for (int index = 0; index < m_numTargets; ++index) {
    if (m_targets[index] == &target) return false;
  }
  m_targets[m_numTargets++] = &target;
  return true;
}

void LookAtController::Remove(ILookAtTarget& target) {
  for (int index = 0; index < m_numTargets; ++index) {
    if (m_targets[index] != &target) continue;
    // Closing the gap keeps the order: taking B from A, B, C, D moves C and D down one, and the
    // count falls to 3, which is also the slot to clear.
    for (int next = index + 1; next < m_numTargets; ++next) m_targets[next - 1] = m_targets[next];
    m_targets[--m_numTargets] = nullptr;
    return;
  }
}

}  // namespace CinematicTools
