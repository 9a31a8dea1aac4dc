#include "vehicles/LookAtSOBTarget.h"

#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SpawnSmartObject.h"

namespace CinematicTools {

LookAtSOBTarget::LookAtSOBTarget(SmartObject::Instance& instance) : m_instance(&instance) {}

BSObject* LookAtSOBTarget::GetBSObject() const {
  const SmartObject::Instance* instance = m_instance.Get();
  if (instance == nullptr) return nullptr;
  if (instance->GetSpawner() != nullptr) return instance->GetSpawner()->GetBSObject();
  return instance->GetTrigger() != nullptr ? instance->GetTrigger()->GetBSObject() : nullptr;
}

void LookAtSOBTarget::GetPosition(CVector3& out) const {
  if (const SmartObject::Instance* instance = m_instance.Get()) instance->GetCentroid(out);
}

void LookAtSOBTarget::GetLocalToWorldMatrix(CMatrix& out) const {
  if (const SmartObject::Instance* instance = m_instance.Get()) out = instance->GetTMLocalToWorld();
}

bool LookAtSOBTarget::GetAttachPointMatrix(uint32_t id, CMatrix& out) const {
  SmartObject::Instance* instance = m_instance.Get();
  return instance != nullptr && instance->GetAttachPointMatrix(id, out);
}

void LookAtSOBTarget::SetLookAtTargetUsed() {
  if (SmartObject::Instance* instance = m_instance.Get()) instance->SetLookAtTargetUsed();
}

}  // namespace CinematicTools
