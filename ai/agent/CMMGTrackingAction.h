#pragma once
// The action that keeps a mounted-gun gunner's gun on his target while he pauses
// between bursts: linked beside the pause, it switches the soldier's own aiming off
// (the gun animation aims instead), follows the target with the smoothed aim point and
// hands the gun animation its two blend values: the target's side angle (up to 60
// degrees either way) and its height angle (up to 40 degrees), each as a fraction of
// that limit held short of the full blend. It runs as long as the action it is linked
// to. The target is a weak reference; the rig is not owned. Main thread only.

#include <cstdint>

#include "ai/agent/AnimationAction.h"
#include "core/CVector3.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

class CMMGTrackingAction : public AnimationAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("MMGT");
  // The blend's reach: side and height angles (degrees) and the largest blend value.
  static constexpr float kSideLimitDegrees = 60.0f;
  static constexpr float kHeightLimitDegrees = 40.0f;
  static constexpr float kMaxBlend = 0.98f;
  // The gun's pivot lies this far above the rig.
  static constexpr float kPivotHeight = 0.3f;

  struct Blend {
    float x = 0.0f;  // side, positive to the gun's right (+x of the rig)
    float y = 0.0f;  // height, positive above
  };

  CMMGTrackingAction(const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig);
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  AI::RuntimeRig::IRigInstance* GetRig() const { return m_mmgRig; }

  // The blend values for an aim point seen from a rig at the position, turned by the
  // heading (radians counter-clockwise about +z).
  static Blend BlendFor(const CVector3& aimPoint, const CVector3& rigPosition, float rigHeading);

 private:
  AI::RuntimeRig::IRigInstance* m_mmgRig = nullptr;
};
