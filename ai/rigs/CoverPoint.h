#pragma once
// Whether a cover rig protects a soldier from his threat (CoverThreat below, which his
// targeting gives: ai/agent/TargetingSystem.h). The protected arc round the rig's heading is
// wider when the rig has neighbours on both sides, and narrower against the player.
// Main thread only.

#include <cstdint>

#include "core/CVector3.h"

namespace AI {

// Where a soldier's threat comes from: the place where he sees his target (test 1
// when the target is the player, else 0), or, without a target, his squad's threat
// heading (radians, test 0); nothing without either.
struct CoverThreat {
  enum Kind : uint8_t { kNone = 0, kTarget = 1, kHeading = 2 };
  Kind kind = kNone;
  CVector3 aim{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
  int test = 0;
};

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
  // Whether the rig protects from the threat: a target's place within the arc (a
  // high-centre cover is no cover against a target this near), or the heading within
  // it; never without a threat.
  bool IsUseful(const CoverThreat& threat) const;
  // Whether the heading (radians) lies within the arc; test 1 against the player.
  bool WillProtectFromAngle(float angle, int test) const;
  bool WillProtectFromPosition(const CVector3& position, int test) const;

 private:
  float HalfAngle(int test) const;

  RuntimeRig::IRigInstance* m_rig = nullptr;
};

}  // namespace AI
