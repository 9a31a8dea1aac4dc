#pragma once
// A character's aim: the world point it aims at and whether it aims at all. Switching
// on or off goes to the character's choreographer at once; each update while active
// takes the point into the character's own space and gives it to the choreographer as
// its aim position. Switched off, the point is kept and aimed at again when switched
// back on. Main thread only.

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace ORVO::Anim::Pose {
class Choreographer;
}

class AimingControl {
 public:
  void Init(ORVO::Anim::Pose::Choreographer& choreographer) { m_choreographer = &choreographer; }
  void SetActive(bool active);
  bool IsActive() const { return m_active; }
  void SetTargetPosition(const CVector3& target) { m_target = target; }
  const CVector3& GetTargetPosition() const { return m_target; }
  // Kept for the locomotion that reads it; the control itself does not.
  void SetLocomotionReadyToFire(bool ready) { m_locomotionReadyToFire = ready; }
  bool IsLocomotionReadyToFire() const { return m_locomotionReadyToFire; }
  // The character's world matrix (a rigid transform) of this frame.
  void Update(const CMatrix& localToWorld);

 private:
  ORVO::Anim::Pose::Choreographer* m_choreographer = nullptr;
  bool m_active = false;
  CVector3 m_target{0.0f, 0.0f, 0.0f};
  bool m_locomotionReadyToFire = true;
};
