#pragma once
// A soldier as a target: seen at his helmet joint, looked at by scripted views at his
// chest joint, standing where the soldier stands, on his agent's side. Before it is
// bound to its soldier, and for a skeleton without the joint, the soldier's (or the
// origin's) position stands in. Main thread only.

#include "ai/TargetableObject.h"

class IAgentBody;

class TargetableSoldierObject : public TargetableObject {
 public:
  void SetOwner(IAgentBody& owner) { m_owner = &owner; }
  IAgentBody* GetOwner() const { return m_owner; }
  // The skeleton's joints of the head and the body (-1: none).
  void SetAimJoints(int head, int body) {
    m_headJoint = head;
    m_bodyJoint = body;
  }

  CVector3 GetVisualAimLocation(const SoldierAI* observer) const override;
  CVector3 GetCinematicAimLocation(const SoldierAI* observer) const override;
  void GetGroundLocation(CVector3& out) const override;
  ETeam GetTargetTeam() const override;

 private:
  // The joint's position in the world.
  CVector3 JointLocation(int joint) const;

  IAgentBody* m_owner = nullptr;
  int m_headJoint = -1;
  int m_bodyJoint = -1;
};
