/*
 * Each call looks the soldier up afresh through the weak pointer and forwards to him only while he
 * exists, so a target that outlives its soldier answers null or false, or does nothing.
 */
#include "objects/LookAtTargets.h"

#include "objects/CSoldierObject.h"

namespace CinematicTools {

LookAtNPCTarget::LookAtNPCTarget(CSoldierObject& soldier) : m_soldier(&soldier) {}

BSObject* LookAtNPCTarget::GetBSObject() const {
  const CSoldierObject* soldier = m_soldier.Get();
  return soldier != nullptr ? soldier->GetBSObject() : nullptr;
}

void LookAtNPCTarget::GetPosition(CVector3& out) const {
  // Nothing tells the caller that the output was left unwritten, so it needs a starting value or
  // an IsValid test first.
  const CSoldierObject* soldier = m_soldier.Get();
  if (soldier != nullptr) soldier->GetSoldierAgent().GetCinematicAimLocation(out);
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

}  // namespace CinematicTools
