#pragma once
// A smart object as a target of the player's cinematic look-at (objects/LookAtTargets.h):
// made by the instance's InitLookAtTarget and owned by the instance, which takes it out
// of the look-at controller's hands and deletes before anything else of it goes, so the
// instance outlives its target. Main thread.

#include <cstdint>

#include "objects/LookAtTargets.h"

namespace SmartObject {
class Instance;
}

namespace CinematicTools {

class LookAtSOBTarget : public ILookAtTarget {
 public:
  explicit LookAtSOBTarget(SmartObject::Instance& instance);
  // The script object of the instance's spawner, or of its placing trigger.
  BSObject* GetBSObject() const override;
  // The instance's centroid.
  void GetPosition(CVector3& out) const override;
  void GetLocalToWorldMatrix(CMatrix& out) const override;
  bool GetAttachPointMatrix(uint32_t id, CMatrix& out) const override;
  bool IsValid() const override { return true; }
  void SetLookAtTargetUsed() override;

 private:
  SmartObject::Instance& m_instance;
};

}  // namespace CinematicTools
