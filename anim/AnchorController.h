#pragma once
// Keeps a character on a rig: moves the animated root so that the character's anchor
// joint ("JO_anchor"; the root itself when the skeleton has none) lands on a requested
// world position, heading, or both. A request stays in force until the next one;
// whether it applies is the owner's decision. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace ORVO::Anim::Pose {
class Choreographer;
}

class AnchorController {
 public:
  enum ConstraintPolicy : int32_t {
    CONSTRAIN_NONE = 0,
    CONSTRAIN_POSITION = 1,
    CONSTRAIN_ORIENTATION = 2,
    CONSTRAIN_POSITION_AND_ORIENTATION = 3,
  };
  // The horizontal correction of a blended anchor, units per second.
  static constexpr float kBlendSpeed = 4.0f;

  // The anchor target: a turn about the up axis by the heading, at the position.
  void RequestAnchor(const CVector3& position, float heading, ConstraintPolicy policy, bool blend);
  // The root position and heading that put the anchor joint of the current pose on
  // the target, from the animated ones (time step in seconds). The component the
  // policy leaves free follows the animation; a policy above 3 constrains nothing.
  void DetermineConstrainedPositionAndOrientation(float seconds, ORVO::Anim::Pose::Choreographer& choreographer,
                                                  const CVector3& animatedPosition, float animatedHeading,
                                                  CVector3& position, float& heading);
  ConstraintPolicy GetPolicy() const { return m_policy; }
  const CMatrix& GetAnchorTarget() const { return m_target; }

 private:
  ConstraintPolicy m_policy = CONSTRAIN_NONE;
  CMatrix m_target{true};
  bool m_blend = false;
};
