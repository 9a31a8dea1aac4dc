#pragma once
// The three simple squad behaviours: none moves an anchor, builds formations or looks
// for threats; each sets the members' micro objectives straight from the current
// objective point.
// - PathingGruntBhv (kind 1): the members keep the layout they had when first seen
//   (their home positions), moved as a whole onto the objective point.
// - PlatformerBhv (kind 2): every member goes to the objective point itself.
// - VehicleBhv (kind 3): the first member, the squad's vehicle, goes to the objective
//   point; a vehicle agent takes two of the point's flags.
// Main thread only, inside the squad manager's update.

#include "ai/squads/GpsBehavior.h"

// The shared frame of the pathing grunt and the platformer: a setup whenever members
// or the objective change, and the squad's position following its first member.
class SetupSquadBhv : public GpsBehavior {
 public:
  void Update(float dt) override;
  void ProceedGpsMessage(GpsMessage message) override;
  CVector3 GetCurrentPosition() const override { return m_position; }

 protected:
  virtual void Setup() = 0;
  // The first member's position (the origin without one).
  CVector3 FirstMemberPosition() const;

  CVector3 m_position{0.0f, 0.0f, 0.0f};
  bool m_setupNeeded = false;
  bool m_membersChanged = false;
};

class PathingGruntBhv : public SetupSquadBhv {
 protected:
  // SetupSquadObjective: every member's home, less the homes' centroid, plus the
  // objective, moved onto the network.
  void Setup() override;
};

class PlatformerBhv : public SetupSquadBhv {
 protected:
  void Setup() override;
};

class VehicleBhv : public GpsBehavior {
 public:
  void Update(float dt) override;
  void ProceedGpsMessage(GpsMessage) override {}
  CVector3 GetCurrentPosition() const override { return m_position; }

 private:
  CVector3 m_position{0.0f, 0.0f, 0.0f};
};
