#pragma once
// A scene node that stands for a damage event's attacker: a team and a role, nothing
// else.

#include "scene/SceneNode.h"

namespace scene_test {

class TeamAttacker : public SceneNode {
 public:
  TeamAttacker(int team, SceneRole role) : m_team(team), m_role(role) {}
  int GetTeam() const override { return m_team; }
  SceneRole GetRole() const override { return m_role; }

 private:
  int m_team;
  SceneRole m_role;
};

}  // namespace scene_test
