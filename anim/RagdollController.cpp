#include "anim/RagdollController.h"

namespace ORVO::Anim::Control {

// The character hands its choreographer over as const; the controller exists to start
// ragdolls on it, so it keeps it as the character's own.
RagdollController::RagdollController(const ORVO::Anim::Pose::Choreographer& choreographer)
    : m_choreographer(const_cast<ORVO::Anim::Pose::Choreographer*>(&choreographer)) {}

RagdollController::~RagdollController() = default;

void RagdollController::SetRagdoll(const CVector3& source, ORVO::Anim::Pose::Observer* observer, bool allBodies,
                                   float blastForce, unsigned int hitJointId, float hitImpulse,
                                   const ORVO::Character::Skeleton::Partition* partition) {
  m_choreographer->SetRagdoll(source, observer, allBodies, blastForce, hitJointId, hitImpulse, partition);
}

void RagdollController::SetRagdoll(const CVector3& source, ORVO::Reflex::IReflexObserver* observer, bool allBodies,
                                   float blastForce, unsigned int hitJointId, float hitImpulse,
                                   const ORVO::Character::Skeleton::Partition* partition) {
  m_choreographer->SetRagdoll(source, observer, allBodies, blastForce, hitJointId, hitImpulse, partition);
}

}  // namespace ORVO::Anim::Control
