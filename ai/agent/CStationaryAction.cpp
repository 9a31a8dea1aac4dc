/*
 * Plays a rig's animation on the soldier and keeps him anchored while it runs. Each run starts or
 * restarts the animation when needed, anchors again where the rig calls for it, sets aiming and
 * head tracking, turns the rig toward the target if asked, and stores the stance for locomotion.
 * Only then is it decided whether the action goes on.
 */
#include "ai/agent/CStationaryAction.h"

#include <algorithm>
#include <cmath>

#include "ai/agent/AgentSoldier.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigController.h"
#include "ai/rigs/RigPlacement.h"
#include "anim/AnchorController.h"
#include "anim/RigType.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "core/NameCrc.h"
#include "objects/CSoldierObject.h"
#include "scene/SceneNode.h"

namespace {

using AI::RuntimeRig::IRigInstance;

}  // namespace

// Used for the anchoring in Start; Run and TurnRigToTarget hold both position and orientation
// whatever the type. A type not listed is treated like Cover.
int32_t CStationaryAction::AnchorPolicyOf(uint32_t rigType) {
  switch (rigType) {
    case NameCrc("Cover"):
      return AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION;
    case NameCrc("FixedFire"):
      return AnchorController::CONSTRAIN_POSITION;
    case NameCrc("HitReaction"):
      return AnchorController::CONSTRAIN_NONE;
    default:
      return AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION;
  }
}

bool CStationaryAction::IsReanchoredEveryFrame(uint32_t rigType) {
  switch (rigType) {
    case NameCrc("AirDrop"):
    case NameCrc("Melee"):
    case RigType::kSecondAirDrop:
    case RigType::kAircraftSeat:
    case 0xECC71B87:
    case RigType::kAircraftDoor:
      return true;
    default:
      return false;
  }
}

void CStationaryAction::Start(SoldierAI& agent) {
  SoldierAnimationController* controller = StartOnRig(agent);
  if (controller != nullptr && m_rig.Get() != nullptr) AnchorOnRig(*controller, *m_rig.Get(), AnchorPolicyOf(m_rig->GetType()), true);
}

void CStationaryAction::TurnRigToTarget(SoldierAnimationController* controller) {
  const TargetableObject* target = GetTarget();
  if (m_turnToTarget == 0 || target == nullptr || m_rig.Get() == nullptr) return;
  CVector3 here;
  m_rig->GetPosition(here);
  CVector3 there;
  target->GetGroundLocation(there);
  const CVector3 toward = there - here;
  const float length = toward.Length();
  const float across = std::sqrt(toward.x * toward.x + toward.y * toward.y);
  // A target on the rig or straight above or below it gives no way to face.
  if (!std::isfinite(length) || !std::isfinite(across) || across <= 0.0f) return;
  // With the target 10 m away on level ground and an approach distance of 2, this point is 8 m out
  // and the rig moves to 4 m; the next run takes it to 6 m, closing in on 8. The length can't be 0
  // here, as across is above 0.
  const CVector3 approach = there - toward * (m_approachDistance / length);
  // Heading 0 faces +y; a target to the right (+x) turns the rig clockwise.
  float heading = std::acos(std::clamp(toward.y / across, -1.0f, 1.0f));
  // acos gives only 0 to pi, the same for left and right. A target due +x gives pi/2, mirrored
  // here to 3 pi/2.
  if (toward.x > 0.0f) heading = kestrel::core::kTwoPi - heading;
  // When acos rounds to 0, the mirrored heading is a whole turn, which is brought back to 0.
  if (heading >= kestrel::core::kTwoPi) heading = 0.0f;
  m_rig->SetLocalToWorld(AI::RuntimeRig::RigPlacementFacing(heading, (here + approach) * 0.5f));
  if (controller != nullptr) {
    AnchorOnRig(*controller, *m_rig.Get(), AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, true);
  }
}

bool CStationaryAction::Run(float dt, SoldierAI* agent) {
  CSoldierObject* soldier = SoldierOf(agent);
  if (soldier != nullptr && m_headTrackingRequest != 0) {
    // Cleared so that a request is passed on once, not on each run.
    m_headTrackingRequest = 0;
    soldier->ReadyActionHeadTracking(m_headTrackingValue != 0);
  }
  // A held action whose cycle has ended starts again here, before the anchoring below reads
  // m_playing.
  if (agent != nullptr && (!m_started || (m_hold != 0 && m_playing == 0))) Start(*agent);
  if (soldier != nullptr) {
    SoldierAnimationController& controller = soldier->GetAnimationController();
    if (m_playing != 0 && m_rig.Get() != nullptr &&
        (IsReanchoredEveryFrame(m_rig->GetType()) || m_anchorOnce == 0 || IsCarried(*agent))) {
      AnchorOnRig(controller, *m_rig.Get(), AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
    }
    UpdateAimTargetApproach(dt, agent);
    if (GetTarget() != nullptr) {
      if (soldier->IsAimEnabled()) {
        controller.GetAimingControl().SetActive(true);
        controller.GetAimingControl().SetTargetPosition(m_aimPointA);
      }
    } else {
      controller.GetAimingControl().SetActive(false);
    }
    if (soldier->IsHeadTracking()) {
      CVector3 lookAt;
      soldier->GetLookAtPosition(lookAt);
      controller.EnableHeadTracking();
      controller.SetLookAtPosition(lookAt);
    } else {
      controller.DisableHeadTracking();
    }
  }
  // Called without a soldier too: the rig still turns, only the anchoring is left out.
  TurnRigToTarget(soldier != nullptr ? &soldier->GetAnimationController() : nullptr);
  if (soldier != nullptr) {
    SoldierAnimationController& controller = soldier->GetAnimationController();
    // The next locomotion starts from this stance.
    controller.GetLocomotionPersistantInfo().SetInfo(controller.GetOrientation(),
                                                     controller.GetChoreographer().GetCorePose(),
                                                     LOCOMOTION::AD_NONE);
  }
  // Timed mode looks at neither m_playing nor m_hold: 30 frames at a dt of 1 last until the 30th
  // run, which answers false.
  if (m_timedMode != 0) {
    m_duration -= dt;
    return m_duration > 0.0f;
  }
  return m_hold != 0 || m_playing != 0;
}
