#pragma once
// A character's handle for starting a ragdoll on its choreographer: a soldier's or
// an avatar body's, made with the character and living as long as it.

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "core/CVector3.h"

namespace ORVO::Anim::Control {

class RagdollController {
 public:
  explicit RagdollController(const ORVO::Anim::Pose::Choreographer& choreographer);
  ~RagdollController();
  RagdollController(const RagdollController&) = delete;
  RagdollController& operator=(const RagdollController&) = delete;

  // Switches the choreographer's partition to a ragdoll: the impulse's source point,
  // the observer that hears its end, the all-bodies (blast) flag, the blast force,
  // the struck joint id and the hit impulse, passed on unchanged
  // (Choreographer::SetRagdoll).
  void SetRagdoll(const CVector3& source, ORVO::Anim::Pose::Observer* observer, bool allBodies, float blastForce,
                  unsigned int hitJointId, float hitImpulse, const ORVO::Character::Skeleton::Partition* partition);
  // The same, the end heard by a reflex observer.
  void SetRagdoll(const CVector3& source, ORVO::Reflex::IReflexObserver* observer, bool allBodies, float blastForce,
                  unsigned int hitJointId, float hitImpulse, const ORVO::Character::Skeleton::Partition* partition);

 private:
  // The character's choreographer, which the controller drives (not owned).
  ORVO::Anim::Pose::Choreographer* m_choreographer;
};

}  // namespace ORVO::Anim::Control
