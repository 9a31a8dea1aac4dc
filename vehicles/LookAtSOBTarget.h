#pragma once
// A smart object as a target of the player's cinematic look-at (objects/LookAtTargets.h):
// made by the instance's InitLookAtTarget and owned by the instance, which takes it out
// of the look-at controller's hands before it goes. It holds the instance through a weak
// pointer: once the instance is destroyed it is invalid and answers nothing. Main thread.

#include <cstdint>

#include "objects/LookAtTargets.h"
#include "scene/ISubject.h"

namespace SmartObject {
class Instance;
}

namespace CinematicTools {

class LookAtSOBTarget : public ILookAtTarget {
 public:
  explicit LookAtSOBTarget(SmartObject::Instance& instance);
  // The script object of the instance's spawner, or of its placing trigger.
  BSObject* GetBSObject() const override;
  // The instance's centroid; left unchanged once the instance is gone, as are the
  // matrices below.
  void GetPosition(CVector3& out) const override;
  void GetLocalToWorldMatrix(CMatrix& out) const override;
  bool GetAttachPointMatrix(uint32_t id, CMatrix& out) const override;
  bool IsValid() const override { return m_instance.Get() != nullptr; }
  void SetLookAtTargetUsed() override;

 private:
  WeakPtr<SmartObject::Instance, SUBJECT_EVENT_DESTROYED> m_instance;
};

}  // namespace CinematicTools
