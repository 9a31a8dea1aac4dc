#pragma once
// Whether a cover rig protects a soldier: from his target's position, or from his
// squad's threat direction when he has no target. The protected arc round the rig's
// heading is wider when the rig has neighbours on both sides, and narrower against
// the player. Main thread only.

#include "core/CVector3.h"

class SoldierAI;

namespace AI {

namespace RuntimeRig {
class IRigInstance;
}

class CoverPoint {
 public:
  // Half-angles of the protected arc (radians): with both neighbours, against the
  // player (test 1) or anybody else (test 0); with fewer neighbours likewise.
  static constexpr float kArcBothNeighboursPlayer = 1.1344640f;
  static constexpr float kArcBothNeighbours = 1.3962634f;
  static constexpr float kArcPlayer = 0.6108652f;
  static constexpr float kArc = 1.0471976f;
  // A high-centre cover is no cover against a target this near (squared, ground plane).
  static constexpr float kHighCentreTooNearSquared = 12.25f;

  void Init(RuntimeRig::IRigInstance* rig) { m_rig = rig; }
  RuntimeRig::IRigInstance* GetRig() const { return m_rig; }
  bool IsUseful(const SoldierAI& soldier) const;
  // Whether the heading (radians) lies within the arc; test 1 against the player.
  bool WillProtectFromAngle(float angle, int test) const;
  bool WillProtectFromPosition(const CVector3& position, int test) const;

 private:
  float HalfAngle(int test) const;

  RuntimeRig::IRigInstance* m_rig = nullptr;
};

}  // namespace AI
