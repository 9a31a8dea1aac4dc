#pragma once
// The pose of one locomotion clip on the high-resolution planner's path: the clip's
// variant for the aim direction the aim controller plays (cross-faded during a change
// of aim), blended in from a frozen start pose, with the generic hit reaction laid over
// the joints hit reactions may move. The root motion comes from the clip's not-aiming
// variant, evaluated on the root joint alone. Times are clip seconds. Main thread only.

#include "anim/LocomotionTypes.h"
#include "anim/Skeleton.h"
#include "anim/Task.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"

class AimAnimController;
class LocomotionData;

namespace ReflexReactions {
// 1 ordinary; 2 the pose is mainly the not-aiming variant.
enum PoseStatus : int { kOrdinary = 1, kNotAiming = 2 };
// 0 none; 1 play the generic hit reaction.
enum ReflexType : int { kNoReflex = 0, kHitReaction = 1 };
}  // namespace ReflexReactions

class LocomotionPlayBack {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kSlots = 4;
  // The reaction lasts this many times its clip.
  static constexpr float kHitReactionSpan = 4.0f;

  // Makes the aim slots' tasks and the hit reaction's under the current choreographer.
  explicit LocomotionPlayBack(const LocomotionData& clip);
  virtual ~LocomotionPlayBack() = default;
  LocomotionPlayBack(const LocomotionPlayBack&) = delete;
  LocomotionPlayBack& operator=(const LocomotionPlayBack&) = delete;

  // The slot of an aim direction: forward 1, left 2, right 3, anything else 0.
  static int ConvertAimDirectionToSlot(LOCOMOTION::AIM_DIRECTION aim);
  // The weight of the locomotion pose at a share q of the hit reaction's span: fading
  // out over the first fifth, back in over the last.
  static float HitReactionWeight(float q);

  // The clip at time t into the pose, with the root translation (scaled by the
  // skeleton) and heading since the previous evaluation's time; the status out. The
  // reflex time returns to 0 once the reaction is over.
  void EvalAnimationAbs(float t, ORVO::Character::Skeleton* skeleton, float* pose, CVector3& rootTranslation,
                        float& clipHeading, const AimAnimController& aim, float startBlendWeight,
                        ORVO::Anim::Pose::TaskPointer& startBlend, int reflexType, float& reflexTime, int& status);
  // a at its time into the pose, blended from b at its time by the weight on the
  // hit-reaction joints (within the current choreographer's mask).
  static void PerformReflexBlend(const ORVO::Anim::Pose::TaskPointer& a, float timeA,
                                 const ORVO::Anim::Pose::TaskPointer& b, float timeB, float weight,
                                 ORVO::Character::Skeleton* skeleton, float* pose);

  const ORVO::Anim::Pose::TaskPointer& GetSlotTask(int slot) const { return m_slots[slot]; }
  bool IsPlayable() const { return static_cast<bool>(m_slots[0]); }

 private:
  void EvalRootMotion(float t, ORVO::Character::Skeleton* skeleton, CVector3& rootTranslation, float& clipHeading);

  const LocomotionData& m_clip;
  ORVO::Anim::Pose::TaskPointer m_slots[kSlots];
  ORVO::Anim::Pose::TaskPointer m_hitReaction;
  float m_previousTime = 0.0f;
  // The root joint alone, for the root motion; bound to the skeleton first evaluated.
  ORVO::Character::Skeleton::Partition m_rootPartition;
};
