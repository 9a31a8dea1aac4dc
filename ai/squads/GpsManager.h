#pragma once
// The squads of the level: the table of every squad with its id, sized for the level's
// squad count when the level starts (the global AI's start-up); the entry through
// which agents join a squad; the per-frame squad update, first in the global AI's
// update. Squads are made by the callback of "SquadDefinition" properties while the
// level's properties are created, and go at a restart (made again by the callback)
// and at the level's end. Main thread only.

#include <cstdint>

class ISquadVehicleCrew;
class SceneNode;
class Gps;
class GpsBehavior;
class GpsMemberController;
class SoldierAI;
class TriggerObject;

class GpsManager {
 public:
  struct Entry {
    Gps* squad = nullptr;
    uint32_t id = 0;
  };

  // The singleton, made empty on first use.
  static GpsManager& Instance();
  // Registers the squads' script class and installs the step through which agents
  // join their squads (ai/agent/AgentSteps.h) (start-up).
  static void InitClass();

  // Room for the level's squad count; no squad.
  void Init(int32_t capacity);
  // Destroys every squad; the table stays.
  void Reset();
  // Destroys every squad and frees the table.
  void Shutdown();
  // One step of dt frames for every squad in table order: its behaviour's update and,
  // for a squad with members, its objective controller's test and the handling of a
  // changed objective point.
  void Update(float dt);

  // Makes the squad of a placed "SquadDefinition" property: the first definition of
  // an id wins; none when the table is full (reported).
  Gps* CreateSquad(TriggerObject* property);
  // The first squad of the id; null for none.
  Gps* GetSquad(uint32_t id) const;
  // The squad at index (then index + 1); null once index reaches the count.
  Gps* GetNextSquad(int& index) const;
  int32_t GetCount() const { return m_count; }
  int32_t GetCapacity() const { return m_capacity; }
  // Joins the agent to the squad of the id: the new membership, or null when no squad
  // has the id or the squad is full (reported).
  GpsMemberController* RegisterNPCSquadMember(uint32_t squadId, SoldierAI* agent);
  // The same for a vehicle's crew, with its vehicle.
  GpsMemberController* RegisterVehicleSquadMember(uint32_t squadId, ISquadVehicleCrew* crew, SceneNode* vehicle);
  // Offers the behaviour the vehicle of every vehicle squad (behaviour kind 3, one
  // member whose body is a vehicle), in table order: parked vehicles never, destroyed
  // ones only to the player's squad.
  void CollideWithVehicles(GpsBehavior* behavior) const;

 private:
  void DestroySquads();
  void HandleObjectiveChange(Gps& squad);

  Entry* m_table = nullptr;
  int32_t m_capacity = 0;
  int32_t m_count = 0;
};
