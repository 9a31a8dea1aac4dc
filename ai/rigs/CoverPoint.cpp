/*
 * Tests whether a threat lies within the arc that a cover rig protects; a target's position is
 * first turned into a bearing from the rig, then compared like a heading.
 */
#include "ai/rigs/CoverPoint.h"

#include <cmath>

#include "ai/nav/IRigInstance.h"
#include "core/MathFun.h"

namespace AI {

using RuntimeRig::IRigInstance;

// In degrees the half-angles are 65 and 80 with both neighbours, 35 and 60 otherwise. The rig must
// not be null; WillProtectFromAngle checks that first.
float CoverPoint::HalfAngle(int test) const {
  const bool bothNeighbours = m_rig->GetNeighbor(IRigInstance::kLeftNeighbor) != nullptr &&
                              m_rig->GetNeighbor(IRigInstance::kRightNeighbor) != nullptr;
  if (bothNeighbours) return test == 1 ? kArcBothNeighboursPlayer : kArcBothNeighbours;
  return test == 1 ? kArcPlayer : kArc;
}

bool CoverPoint::WillProtectFromAngle(float angle, int test) const {
  if (m_rig == nullptr) return false;
  // Normalizing keeps the test right across the wrap: 3.1 against -3.1 differs by 6.2, which
  // becomes about -0.08 and lies within the arc.
  return std::fabs(MathFunNormalizeAngleNegativePiToPi(angle - m_rig->GetOrientation())) < HalfAngle(test);
}

bool CoverPoint::WillProtectFromPosition(const CVector3& position, int test) const {
  if (m_rig == nullptr) return false;
  CVector3 rig;
  m_rig->GetPosition(rig);
  return WillProtectFromAngle(MathFunAtan2F(position.x - rig.x, position.y - rig.y), test);
}

bool CoverPoint::IsUseful(const CoverThreat& threat) const {
  if (m_rig == nullptr) return false;
  if (threat.kind == CoverThreat::kTarget) {
    CVector3 rig;
    m_rig->GetPosition(rig);
    // The limit is 3.5 units squared: a target 3 units away gives 9 and is refused whatever its
    // bearing.
    if ((m_rig->GetFlags() & RuntimeRig::Visability::kHighCentre) != 0 &&
        threat.aim.DistanceSquaredXY(rig) < kHighCentreTooNearSquared)
      return false;
    return WillProtectFromPosition(threat.aim, threat.test);
  }
  return threat.kind == CoverThreat::kHeading && WillProtectFromAngle(threat.heading, threat.test);
}

}  // namespace AI
