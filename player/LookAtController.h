#pragma once
// The cinematic look-at of the player's view: things the view can be turned to
// (look-at targets, small adapters owned by what they describe) and the one
// controller that holds the registered targets. Start-up and level restarts make the
// controller (InitClass); restarts and shutdown empty it (Restart). An owner removes
// its target from the controller before it deletes it. Main thread only.

#include <cstdint>

#include "scene/ISubject.h"

class BSObject;
class CMatrix;
class CSoldierObject;
class CVector3;

namespace CinematicTools {

class ILookAtTarget {
 public:
  virtual ~ILookAtTarget() = default;
  // The owner's script object; null when it has none or is gone.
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

class LookAtController {
 public:
  static constexpr int kMaxTargets = 10;

  // The controller; null before the first InitClass.
  static LookAtController* m_pLookAtController;

  // Makes the controller, or empties the target list of the one there is.
  static void InitClass();
  // Ends any look-at and empties the target list.
  static void Restart();

  // Empties the target list.
  void Reset();
  // Registers the target at the back of the list; false when the list is full or
  // holds it already.
  bool Add(ILookAtTarget& target);
  // Forgets the target: a registered one leaves the list, the others keep their
  // order. A target not held is left alone.
  void Remove(ILookAtTarget& target);

  int GetNumTargets() const { return m_numTargets; }
  ILookAtTarget* GetTarget(int index) const { return index >= 0 && index < m_numTargets ? m_targets[index] : nullptr; }

 private:
  ILookAtTarget* m_targets[kMaxTargets] = {};
  int m_numTargets = 0;
};

}  // namespace CinematicTools
