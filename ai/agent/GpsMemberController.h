#pragma once
// An agent's membership of its squad, made when the agent joins a squad (the squad
// manager's RegisterNPCSquadMember) and deleted when it leaves, dies or is destroyed:
// the squad's behaviour writes where the member is to go now (its micro objective)
// and its place in the newest formation (its next micro objective); the member asks
// the squad's properties through it (ai/agent/ISquad.h). A member is a soldier's agent or a
// vehicle's crew (ai/agent/ISquadVehicleCrew.h), with the body it had when it joined. Main
// thread only.

#include <cstdint>

#include "ai/agent/ISquad.h"
#include "ai/agent/ISquadVehicleCrew.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"

class SceneNode;
class SoldierAI;

class GpsMemberController {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Squad properties an agent asks.
  enum SquadProperty : int {
    kMicroObjectiveThreshold = 0,  // how near the micro objective counts as reached
    kFineThreshold = 1,            // the smaller of that and 0.25
    kProperty2 = 2,                // 15.0
    kProperty3 = 3,                // set by the current point's flag 0x80
    kProperty4 = 4,                // set by the current point's flag 0x100
  };
  static constexpr float kDefaultThreshold = 6.0f;

  // No agent and no squad (a stand-alone membership a test drives).
  GpsMemberController() = default;
  // Links the agent, with its soldier's body, and the squad; nothing is set.
  GpsMemberController(SoldierAI* agent, SceneNode* body, ISquad* squad) : m_agent(agent), m_body(body), m_squad(squad) {}
  // Links a vehicle's crew, with the vehicle, and the squad; nothing is set.
  GpsMemberController(ISquadVehicleCrew* crew, SceneNode* vehicle, ISquad* squad)
      : m_vehicle(crew), m_body(vehicle), m_squad(squad) {}
  // Leaves the squad: its behaviour hears that a member left, and the later members
  // move down one place.
  ~GpsMemberController();
  GpsMemberController(const GpsMemberController&) = delete;
  GpsMemberController& operator=(const GpsMemberController&) = delete;

  // Forgets agent, body, squad and the three flags.
  void Reset();

  // The point the member is to go to now; the agent's position until the squad sets
  // one (the zero vector without an agent).
  void GetMicroObjective(CVector3& out) const;
  void SetMicroObjective(const CVector3& point) {
    m_microObjective = point;
    m_microObjectiveSet = true;
  }
  bool IsMicroObjectiveSet() const { return m_microObjectiveSet; }
  const CVector3& GetNextMicroObjective() const { return m_nextMicroObjective; }
  void SetNextMicroObjective(const CVector3& point) {
    m_nextMicroObjective = point;
    m_nextMicroObjectiveSet = true;
  }
  bool IsNextMicroObjectiveSet() const { return m_nextMicroObjectiveSet; }
  const CVector3& GetHomePosition() const { return m_homePosition; }
  void SetHomePosition(const CVector3& point) {
    m_homePosition = point;
    m_homePositionSet = true;
  }
  bool IsHomePositionSet() const { return m_homePositionSet; }

  // The squad behaviour's threat heading (radians); 0 without a squad.
  float GetThreatDirection() const;
  // The property's value: the threshold T (the current point's when above 0, else
  // 6.0), the smaller of T and 0.25, 15.0, and -1.0 for the others.
  float GetProperty(int property) const;
  float GetPropertySquared(int property) const {
    const float value = GetProperty(property);
    return value * value;
  }
  // The property under a current point's threshold (0 or less: the point has none).
  static float PropertyForThreshold(int property, float pointThreshold);
  // The property of a membership; without one (an agent in no squad), a stand-alone
  // membership's value.
  static float PropertyOf(const GpsMemberController* member, int property) {
    return member != nullptr ? member->GetProperty(property) : PropertyForThreshold(property, 0.0f);
  }
  // Properties 3 and 4 mirror flags 0x80 and 0x100 of the current point.
  bool IsPropertySet(int property) const;

  // The member's soldier, or its vehicle's crew (null for the other kind of member).
  SoldierAI* GetAgent() const { return m_agent; }
  ISquadVehicleCrew* GetVehicleAgent() const { return m_vehicle; }
  // The member's body in the scene: the soldier's, or the vehicle; null without one.
  SceneNode* GetBody() const { return m_body; }
  ISquad* GetSquad() const { return m_squad; }

 private:
  SoldierAI* m_agent = nullptr;
  ISquadVehicleCrew* m_vehicle = nullptr;
  SceneNode* m_body = nullptr;
  ISquad* m_squad = nullptr;
  CVector3 m_microObjective{0.0f, 0.0f, 0.0f};
  CVector3 m_nextMicroObjective{0.0f, 0.0f, 0.0f};
  CVector3 m_homePosition{0.0f, 0.0f, 0.0f};
  bool m_microObjectiveSet = false;
  bool m_nextMicroObjectiveSet = false;
  bool m_homePositionSet = false;
};
