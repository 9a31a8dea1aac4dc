#pragma once
// A character's aim: the world point it aims at and whether it aims at all. Each
// update while active, the point is taken into the character's own space and handed
// to the character's choreographer as the aim input of its pose; while inactive the
// choreographer has no aim input. Main thread only.

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace ORVO::Anim::Pose {
class Choreographer;
}

class AimingControl {
 public:
  void Init(ORVO::Anim::Pose::Choreographer& choreographer) { m_choreographer = &choreographer; }
  // Switching off withdraws the aim input at once.
  void SetActive(bool active);
  bool IsActive() const { return m_active; }
  void SetTargetPosition(const CVector3& target) { m_target = target; }
  const CVector3& GetTargetPosition() const { return m_target; }
  // The character's world matrix (a rigid transform) of this frame.
  void Update(const CMatrix& localToWorld);

 private:
  ORVO::Anim::Pose::Choreographer* m_choreographer = nullptr;
  CVector3 m_target{0.0f, 0.0f, 0.0f};
  bool m_active = false;
};
