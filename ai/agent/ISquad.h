#pragma once
// What a squad's members ask of their squad (ai/squads/Gps.h fills it in): where its behaviour
// expects the threat from, what its current objective point asks of them
// (ai/squads/ObjectiveController.h answers each, with its answer when there is no current
// point), and a member's leaving. A membership holds its squad through this
// (ai/agent/GpsMemberController.h), so agents and their tactics reach their squad without
// knowing it. Main thread only.

#include <cstdint>

class GpsMemberController;
namespace propertydata {
class FlexPropList;
}

class ISquad {
 public:
  // The heading (radians) the squad's behaviour expects its threat from; 0 without a
  // behaviour.
  virtual float GetThreatDirection() const = 0;
  virtual float GetMicroObjectiveThreshold() const = 0;
  virtual bool GetObjectiveProperty(uint32_t mask) const = 0;
  virtual int32_t GetIdleStance() const = 0;
  virtual int32_t GetLocomotionSpeed() const = 0;
  virtual bool DoesTargetGroupMatch(const propertydata::FlexPropList& groups) const = 0;
  // A member leaves: first the squad's behaviour hears of it, the member still listed;
  // then the member is taken out, the later ones moving down one place.
  virtual void MemberLeaving() = 0;
  virtual void RemoveMember(const GpsMemberController* member) = 0;

 protected:
  ~ISquad() = default;
};
