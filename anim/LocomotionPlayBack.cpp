/*
 * Evaluates one locomotion clip at an absolute time, giving a pose and the root movement since the
 * previous evaluation. The constructor makes a task for each aim slot and one for the hit
 * reaction; EvalAnimationAbs picks among them by the aim controller's current and requested
 * directions. Root motion is taken in a separate pass from slot 0, so a change of aim does not
 * alter the path travelled. The previous time is kept here between calls, while the reflex time
 * belongs to the caller and is only reset here. IsPlayable must hold before evaluating, as slot 0
 * is used without a test.
 */
#include "anim/LocomotionPlayBack.h"

#include <algorithm>

#include "anim/AimAnimController.h"
#include "anim/Choreographer.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionBlend.h"
#include "anim/LocomotionData.h"
#include "anim/ReflexBoneMaskManager.h"
#include "anim/SoldierAnimationController.h"
#include "anim/TaskFactory.h"
#include "anim/data/Mask.h"
#include "anim/data/PoseBuffer.h"

namespace {

using namespace LOCOMOTION;
using Partition = ORVO::Character::Skeleton::Partition;

constexpr float kAimingShare = 0.1f;  // a transition this close to an end shows that end

}  // namespace

// The clip is held by reference, so it must outlive the playback.
LocomotionPlayBack::LocomotionPlayBack(const LocomotionData& clip) : m_clip(clip) {
  const uint32_t package = LocomotionBank::GetPackageCRC();
  m_slots[0] = ORVO::Anim::Pose::TaskFactory::CreateTask(package, clip.GetControlCRC(AD_NONE, 0));
  // The bank names every variant its table lists; one the package lacks plays as the
  // clip's own.
  if (!m_slots[0]) {
    m_slots[0] =
        ORVO::Anim::Pose::TaskFactory::CreateTask(package, clip.GetControlCRC(AD_NONE, LocomotionData::kFirstVariant));
  }
  m_slots[1] = ORVO::Anim::Pose::TaskFactory::CreateTask(package, clip.GetControlCRC(AD_FORWARD, LocomotionData::kFirstVariant));
  m_slots[2] = ORVO::Anim::Pose::TaskFactory::CreateTask(package, clip.GetControlCRC(AD_LEFT, LocomotionData::kFirstVariant));
  m_slots[3] = ORVO::Anim::Pose::TaskFactory::CreateTask(package, clip.GetControlCRC(AD_RIGHT, LocomotionData::kFirstVariant));
  // A variant the package lacks plays as the not-aiming one.
  for (int slot = 1; slot < kSlots; ++slot) {
    // Slot 0 has to be settled before this loop: once it holds a task, no slot stays empty.
    if (!m_slots[slot]) m_slots[slot] = m_slots[0];
  }
  m_hitReaction = ORVO::Anim::Pose::TaskFactory::CreateTask(SoldierAnimationController::kHitReactionState,
                                                                   SoldierAnimationController::kHitReactionSubstate);
}

int LocomotionPlayBack::ConvertAimDirectionToSlot(AIM_DIRECTION aim) {
  switch (aim) {
    case AD_FORWARD: return 1;
    case AD_LEFT: return 2;
    case AD_RIGHT: return 3;
    default: return 0;
  }
}

float LocomotionPlayBack::HitReactionWeight(float q) {
  // Falls from 1 at q = 0 to 0 at q = 0.2, so q = 0.1 gives 0.5.
  if (q <= 0.2f) return 1.0f - 5.0f * q;
  // Rises from 0 back to 1, so q = 0.9 gives about 0.5. As a float, 0.8 lies slightly above its
  // decimal value; the factor just over 5 makes up for that, so q = 1 reaches a full 1.
  if (q > 0.8f) return 5.0000005f * (q - 0.8f);
  return 0.0f;
}

void LocomotionPlayBack::EvalRootMotion(float t, ORVO::Character::Skeleton* skeleton, CVector3& rootTranslation,
                                        float& clipHeading) {
  rootTranslation = CVector3(0.0f, 0.0f, 0.0f);
  clipHeading = 0.0f;
  // Without a skeleton the previous time stays put, so the next evaluation covers this stretch
  // too.
  if (skeleton == nullptr) return;
  if (!m_rootPartition.IsInitialized()) {
    m_rootPartition.Initialize(*skeleton, 1, true);
    m_rootPartition.AddJoint("character_root");
  }
  Partition saved;
  const bool hadPartition = skeleton->GetActivePartition() != nullptr;
  if (hadPartition) saved = *skeleton->GetActivePartition();
  Partition::SetCurrent(nullptr);
  skeleton->SetActivePartition(&m_rootPartition);
  ORVO::Character::PoseBuffer scratch;
  // Only the translation and heading are wanted here; the scratch pose is dropped.
  m_slots[0]->EvalSpecificPose(m_previousTime, t, scratch.data, &rootTranslation, &clipHeading);
  rootTranslation = rootTranslation * skeleton->GetScale();
  skeleton->SetActivePartition(hadPartition ? &saved : nullptr);
  // Successive intervals join without overlap: calls at 0.2 and 0.5 cover 0 to 0.2, then 0.2 to
  // 0.5.
  m_previousTime = t;
}

void LocomotionPlayBack::EvalAnimationAbs(float t, ORVO::Character::Skeleton* skeleton, float* pose,
                                          CVector3& rootTranslation, float& clipHeading, const AimAnimController& aim,
                                          float startBlendWeight, ORVO::Anim::Pose::TaskPointer& startBlend,
                                          int reflexType, float& reflexTime, int& status) {
  status = ReflexReactions::kOrdinary;
  const int current = ConvertAimDirectionToSlot(aim.GetCurrentAimDirection());
  const int requested = ConvertAimDirectionToSlot(aim.GetRequestedAimDirection());
  const float ratio = aim.GetTransitionRatio();
  t = std::clamp(t, 0.0f, m_clip.GetDuration());

  // A reaction clip of 0.5 s spans 2 s. At reflex time 1 s, q is 0.5 and the weight 0, so the
  // reaction has the masked joints to itself. A missing or empty clip gives span 0, which counts
  // as over and avoids the division.
  const float span = m_hitReaction ? kHitReactionSpan * m_hitReaction->GetAnimDuration() : 0.0f;
  const bool over = !(span > 0.0f) || reflexTime > span;
  const float q = span > 0.0f ? std::clamp(reflexTime, 0.0f, span) / span : 1.0f;
  const float weight = HitReactionWeight(q);

  EvalRootMotion(t, skeleton, rootTranslation, clipHeading);

  if (aim.GetCurrentAimDirection() == aim.GetRequestedAimDirection()) {
    const ORVO::Anim::Pose::TaskPointer& task = m_slots[current];
    // A start blend takes precedence over the hit reaction, which is also left out while the aim
    // is changing.
    if (startBlend) {
      PerformBlend(startBlend, t, task, t, startBlendWeight, skeleton, pose);
    } else if (reflexType == ReflexReactions::kHitReaction && m_hitReaction && !over) {
      // The factor 0.25 is the inverse of kHitReactionSpan: the reaction clip runs at quarter
      // speed and ends exactly with the span. Change the two together.
      PerformReflexBlend(task, t, m_hitReaction, 0.25f * reflexTime, weight, skeleton, pose);
    } else {
      task->DoEvalSpecific(t, t, pose, nullptr, nullptr);
    }
    if (current == 0) status = ReflexReactions::kNotAiming;
  } else {
    PerformBlend(m_slots[current], t, m_slots[requested], t, ratio, skeleton, pose);
    // With slot 0 requested, a ratio of 0.85 reports not aiming and 0.95 ordinary; with slot 0
    // current, 0.15 reports not aiming and 0.05 ordinary.
    if ((requested == 0 && ratio < 1.0f - kAimingShare) || (current == 0 && ratio > kAimingShare)) {
      status = ReflexReactions::kNotAiming;
    }
  }
  if (over) reflexTime = 0.0f;
}

void LocomotionPlayBack::PerformReflexBlend(const ORVO::Anim::Pose::TaskPointer& a, float timeA,
                                            const ORVO::Anim::Pose::TaskPointer& b, float timeB, float weight,
                                            ORVO::Character::Skeleton* skeleton, float* pose) {
  // The first task goes straight into the pose, so the early returns below still leave a complete
  // locomotion pose without the reaction.
  a->DoEvalSpecific(timeA, timeA, pose, nullptr, nullptr);
  ORVO::Character::PoseBuffer other;
  b->DoEvalSpecific(timeB, timeB, other.data, nullptr, nullptr);
  if (skeleton == nullptr) return;
  const ORVO::Anim::Pose::Mask* hitJoints = ORVO::Anim::Pose::ReflexBoneMaskManager::GetHitReactionBoneMask(*skeleton);
  if (hitJoints == nullptr) return;
  // Works on a copy, because narrowing the manager's mask in place would change it for later
  // users.
  ORVO::Anim::Pose::Mask mask = *hitJoints;
  ORVO::Anim::Pose::Choreographer* choreographer = ORVO::Anim::Pose::Choreographer::Current();
  if (choreographer != nullptr && choreographer->GetBoneMask() != nullptr) mask &= *choreographer->GetBoneMask();
  BlendJointsTowards(pose, other.data, weight, skeleton->GetNumJoints(), &mask);
}
