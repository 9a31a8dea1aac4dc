#pragma once
// What a squad asks of the crew of a vehicle that is its member (ai/crews/CVehicleAI.h fills
// it in): the two orders of the vehicle squad's behaviour (ai/squads/SimpleSquadBehaviors.h),
// which follow its current objective point. Main thread only.

class ISquadVehicleCrew {
 public:
  // While set the crew holds its fire and drives with its turret forward.
  virtual void SetHold(bool hold) = 0;
  // While set the crew drives at its alternate speed.
  virtual void SetAlternateSpeed(bool alternate) = 0;

 protected:
  ~ISquadVehicleCrew() = default;
};
