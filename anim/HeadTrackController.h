#pragma once
// Turns a character's head towards a world point: while switched on, each update takes
// the point into the character's own space and gives it to the choreographer as its
// look-at position. Switched off, the point is kept. Main thread only.

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace ORVO::Anim::Pose {
class Choreographer;
}

namespace ORVO::Anim::Control {

class HeadTrackController {
 public:
  explicit HeadTrackController(ORVO::Anim::Pose::Choreographer& choreographer) : m_choreographer(choreographer) {}
  HeadTrackController(const HeadTrackController&) = delete;
  HeadTrackController& operator=(const HeadTrackController&) = delete;

  // Stores the switch and tells the choreographer at once.
  void SetActive(bool active);
  bool IsActive() const { return m_active; }
  void SetLookAtPosition(const CVector3& position) { m_lookAt = position; }
  const CVector3& GetLookAtPosition() const { return m_lookAt; }
  // The character's world matrix (a rigid transform) of this frame.
  void Update(const CMatrix& localToWorld);

 private:
  ORVO::Anim::Pose::Choreographer& m_choreographer;
  bool m_active = false;
  CVector3 m_lookAt{0.0f, 0.0f, 0.0f};  // world
};

}  // namespace ORVO::Anim::Control
