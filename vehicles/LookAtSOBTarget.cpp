/*
 * Answers the look-at queries by forwarding them to the smart object instance it refers to; it
 * keeps no copy of position or matrix, so each call asks the instance afresh.
 */
#include "vehicles/LookAtSOBTarget.h"

#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SpawnSmartObject.h"

namespace CinematicTools {

LookAtSOBTarget::LookAtSOBTarget(SmartObject::Instance& instance) : m_instance(instance) {}

BSObject* LookAtSOBTarget::GetBSObject() const {
  // A spawner decides the answer even if its script object is null; the trigger is asked only
  // without a spawner.
  if (m_instance.GetSpawner() != nullptr) return m_instance.GetSpawner()->GetBSObject();
  return m_instance.GetTrigger() != nullptr ? m_instance.GetTrigger()->GetBSObject() : nullptr;
}

void LookAtSOBTarget::GetPosition(CVector3& out) const { m_instance.GetCentroid(out); }

void LookAtSOBTarget::GetLocalToWorldMatrix(CMatrix& out) const { out = m_instance.GetTMLocalToWorld(); }

bool LookAtSOBTarget::GetAttachPointMatrix(uint32_t id, CMatrix& out) const {
  return m_instance.GetAttachPointMatrix(id, out);
}

void LookAtSOBTarget::SetLookAtTargetUsed() { m_instance.SetLookAtTargetUsed(); }

}  // namespace CinematicTools
