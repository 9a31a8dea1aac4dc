/*
 * Decides whether a rig shields a soldier by comparing the heading of the threat with the rig's
 * own. IsUseful picks the threat, the target's aim location or else the squad's direction, and a
 * position is turned into a heading before the arc test. Without a rig the answer is false.
 */
#include "ai/CoverPoint.h"

#include <cmath>

#include "ai/GpsMemberController.h"
#include "ai/IRigInstance.h"
#include "ai/SoldierAI.h"
#include "ai/TargetableObject.h"
#include "core/MathFun.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AI {

using RuntimeRig::IRigInstance;

float CoverPoint::HalfAngle(int test) const {
  // Reads m_rig unchecked, so callers must have ruled out null.
  const bool bothNeighbours = m_rig->GetNeighbor(IRigInstance::kLeftNeighbor) != nullptr &&
                              m_rig->GetNeighbor(IRigInstance::kRightNeighbor) != nullptr;
  if (bothNeighbours) return test == 1 ? kArcBothNeighboursPlayer : kArcBothNeighbours;
  return test == 1 ? kArcPlayer : kArc;
}

bool CoverPoint::WillProtectFromAngle(float angle, int test) const {
  if (m_rig == nullptr) return false;
  // Normalising the difference keeps the test right across the wrap: threat -3.0 and rig 3.0
  // differ by -6.0, which becomes about 0.28 and lies inside even the 0.61 arc.
  return std::fabs(MathFunNormalizeAngleNegativePiToPi(angle - m_rig->GetOrientation())) < HalfAngle(test);
}

bool CoverPoint::WillProtectFromPosition(const CVector3& position, int test) const {
  if (m_rig == nullptr) return false;
  CVector3 rig;
  m_rig->GetPosition(rig);
  return WillProtectFromAngle(MathFunAtan2F(position.x - rig.x, position.y - rig.y), test);
}

bool CoverPoint::IsUseful(const SoldierAI& soldier) const {
  if (m_rig == nullptr) return false;
  const TargetableObject* target = soldier.Targeting().GetLastComputedTarget();
  const SceneNode* player = CScene::g_scene.GetAvatar(0);
  const int test = target != nullptr && player != nullptr && target == SceneNodeCast<TargetableObject>(player) ? 1 : 0;
  if (target != nullptr) {
    const CVector3 aim = target->GetVisualAimLocation(&soldier);
    CVector3 rig;
    m_rig->GetPosition(rig);
    // The limit is 3.5 squared: a target 3 away gives 9 and rejects the rig before its arc is
    // tried.
    if ((m_rig->GetFlags() & RuntimeRig::Visability::kHighCentre) != 0 &&
        aim.DistanceSquaredXY(rig) < kHighCentreTooNearSquared)
      return false;
    return WillProtectFromPosition(aim, test);
  }
  // Without a target the squad's threat direction decides; a soldier in no squad has
  // nothing to take cover from.
  const GpsMemberController* member = soldier.GetSquadMemberController();
  if (member == nullptr) return false;
  return WillProtectFromAngle(member->GetThreatDirection(), test);
}

}  // namespace AI
