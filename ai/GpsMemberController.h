#pragma once
// An agent's membership of its squad, made when the agent joins a squad and deleted
// when it leaves: the squad's behaviour writes where the member is to go now (its
// micro objective), and the member asks the squad's properties through it. Squads
// place no objective points here, so the properties are the squad's defaults. Main
// thread only.

#include "core/CVector3.h"

class GpsMemberController {
 public:
  // Squad properties an agent asks.
  enum SquadProperty : int {
    kMicroObjectiveThreshold = 0,  // how near the micro objective counts as reached
    kFineThreshold = 1,            // the smaller of that and 0.25
    kProperty2 = 2,
  };
  static constexpr float kDefaultThreshold = 6.0f;

  // The point the member is to go to now; the zero vector until the squad sets one.
  void GetMicroObjective(CVector3& out) const { out = m_microObjective; }
  void SetMicroObjective(const CVector3& point) {
    m_microObjective = point;
    m_microObjectiveSet = true;
  }
  bool IsMicroObjectiveSet() const { return m_microObjectiveSet; }
  // The heading (radians) the squad expects its threat from; 0 until the squad sets
  // one.
  float GetThreatDirection() const { return m_threatDirection; }
  void SetThreatDirection(float heading) { m_threatDirection = heading; }
  // The property's value: 6.0, 0.25 and 15.0 for properties 0 to 2, -1.0 for others.
  float GetProperty(int property) const;

 private:
  CVector3 m_microObjective{0.0f, 0.0f, 0.0f};
  bool m_microObjectiveSet = false;
  float m_threatDirection = 0.0f;
};
