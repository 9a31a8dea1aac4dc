/*
 * Turns the smoothed aim point into the two blend values that steer the mounted gun's animation.
 * Run advances the aim point, BlendFor measures it in the rig's frame, and the result goes into
 * the choreographer's character state. Run answers true on every path, so the action does not end
 * by itself.
 */
#include "ai/agent/CMMGTrackingAction.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "anim/CharacterState.h"
#include "anim/Choreographer.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

namespace {

float Clamped(float value, float limit) { return value > limit ? limit : (value < -limit ? -limit : value); }

}  // namespace

CMMGTrackingAction::CMMGTrackingAction(const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig)
    : m_mmgRig(rig) {
  SetTarget(target);
}

CMMGTrackingAction::Blend CMMGTrackingAction::BlendFor(const CVector3& aimPoint, const CVector3& rigPosition,
                                                       float rigHeading) {
  // The aim point in the rig's frame: unturned by the heading, from the pivot.
  const CVector3 d = aimPoint - CVector3(rigPosition.x, rigPosition.y, rigPosition.z + kPivotHeight);
  const float c = std::cos(rigHeading);
  const float s = std::sin(rigHeading);
  // Undoes the rig's counter-clockwise turn, so +y is straight ahead: at a heading of 90 degrees a
  // d of (-1, 0, 0) becomes (0, 1, 0), no side angle.
  CVector3 u(d.x * c + d.y * s, -d.x * s + d.y * c, d.z);
  Blend blend;
  if (u.Length() <= 0.0f) return blend;
  u.SetLength(1.0f);
  // The inner clamp keeps rounding from pushing asin out of its range. A u.x of 0.5 is 30 degrees,
  // half the limit, so blend.x is 0.5.
  const float side = Clamped(std::asin(Clamped(u.x, 1.0f)) * kestrel::core::kRadiansToDegrees, kSideLimitDegrees);
  const float height =
      Clamped(std::asin(Clamped(u.z, 1.0f)) * kestrel::core::kRadiansToDegrees, kHeightLimitDegrees);
  blend.x = Clamped(side / kSideLimitDegrees, kMaxBlend);
  blend.y = Clamped(height / kHeightLimitDegrees, kMaxBlend);
  return blend;
}

bool CMMGTrackingAction::Run(float dt, SoldierAI* agent) {
  SetHasRun();
  SceneNode* node = agent != nullptr ? agent->GetGameObject() : nullptr;
  IAgentBody* body = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
  // Done before the checks below, so the soldier's own aiming goes off even without a target or
  // rig.
  if (body != nullptr) body->GetAnimationController().GetAimingControl().SetActive(false);
  UpdateAimTargetApproach(dt, agent);
  if (GetTarget() == nullptr || m_mmgRig == nullptr || body == nullptr) return true;
  CVector3 rigPosition;
  m_mmgRig->GetPosition(rigPosition);
  const Blend blend = BlendFor(m_aimPointA, rigPosition, m_mmgRig->GetOrientation());
  ORVO::Anim::Pose::CharacterState& state = body->GetAnimationController().GetChoreographer().GetCharacterState();
  state.SetMMGBlendParamX(blend.x);
  state.SetMMGBlendParamY(blend.y);
  return true;
}
