#pragma once
// The player as a target: seen at the eye of the view, standing where the player
// stands, always on the Allied side. Main thread only.

#include "ai/TargetableObject.h"

class Player;

class TargetablePlayerObject : public TargetableObject {
 public:
  void SetOwner(Player& owner) { m_owner = &owner; }
  Player* GetOwner() const { return m_owner; }

  // The eye: the player's camera, else the standing eye height above the player; the
  // origin before the target has an owner.
  CVector3 GetVisualAimLocation(const SoldierAI* observer) const override;
  void GetGroundLocation(CVector3& out) const override;
  ETeam GetTargetTeam() const override { return kAllied; }

 private:
  Player* m_owner = nullptr;
};
