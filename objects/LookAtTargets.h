#pragma once
// What the player's cinematic look-at turns the view towards: look-at targets are
// small adapters owned by what they describe (a soldier owns his), kept by the look-at
// controller while they are registered. An owner removes its target from the holder
// before deleting it. Main thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/ISubject.h"

class BSObject;
class CSoldierObject;

namespace CinematicTools {

class ILookAtTarget {
 public:
  virtual ~ILookAtTarget() = default;
  // The owner's script object (its trigger carries the owner's group list); null when
  // it has none or is gone.
  virtual BSObject* GetBSObject() const = 0;
  // The world position to look at.
  virtual void GetPosition(CVector3& out) const = 0;
  virtual void GetLocalToWorldMatrix(CMatrix& out) const = 0;
  // An attach point of the owner's model, in the owner's space; false without one.
  virtual bool GetAttachPointMatrix(uint32_t id, CMatrix& out) const = 0;
  // Whether the owner still exists.
  virtual bool IsValid() const = 0;
  // Raises the owner's has-been-looked-at flag.
  virtual void SetLookAtTargetUsed() = 0;
};

// A soldier as a look-at target, seen at his chest. It holds the soldier through a
// weak pointer: once the soldier is gone it is invalid and answers nothing.
class LookAtNPCTarget : public ILookAtTarget {
 public:
  explicit LookAtNPCTarget(CSoldierObject& soldier);
  BSObject* GetBSObject() const override;
  // Left unchanged once the soldier is gone, as are the matrices below.
  void GetPosition(CVector3& out) const override;
  void GetLocalToWorldMatrix(CMatrix& out) const override;
  bool GetAttachPointMatrix(uint32_t id, CMatrix& out) const override;
  bool IsValid() const override { return m_soldier.Get() != nullptr; }
  void SetLookAtTargetUsed() override;

 private:
  WeakPtr<CSoldierObject, 8> m_soldier;
};

// What keeps look-at targets (the player's look-at controller): it installs itself as
// the holder when it is made; null while there is none.
class ILookAtTargetHolder {
 public:
  virtual ~ILookAtTargetHolder() = default;
  // Forgets the target; the holder never touches it again.
  virtual void Remove(ILookAtTarget& target) = 0;

  static inline ILookAtTargetHolder* s_holder = nullptr;
};

}  // namespace CinematicTools
