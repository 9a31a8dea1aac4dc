#pragma once
// The standard squad behaviour (kind 0), of soldier squads and of the player's squad:
// an anchor (ai/squads/SquadPosition.h) advances in strides toward the objective, and after
// each stride every member gets a standing place in a formation around it as its
// micro objective. The anchor moves on once the members have reached their places (or
// enough of them, as the current objective point says) and a wait after the last kind
// of move has passed; an enemy squad close by draws it to a stand-off point instead.
// For the player's squad the objective is the player, or the place the player
// commanded, and the formation follows the player's commands. Where the current point
// asks for it, the members' objectives are kept clear of vehicles (flag 0x04) and of
// the player (flag 0x08). Main thread only, inside the squad manager's update.

#include <cstdint>

#include "ai/squads/GpsBehavior.h"
#include "ai/squads/SquadPosition.h"

class SquadBhv : public GpsBehavior {
 public:
  // The zone kept clear around a vehicle: it reaches the front radius straight ahead
  // of the vehicle and the rear radius straight behind; an objective moved out of it
  // goes the clearance beyond its edge. Checks come every period.
  struct VehicleAvoidanceData {
    float period;  // seconds
    float rearRadius;
    float frontRadius;
    float clearance;
  };
  // Moving vehicles, for other squads and for the player's; vehicles that may not drive.
  static constexpr VehicleAvoidanceData s_vehicleAvoidanceData{1.0f, 6.0f, 12.0f, 8.0f};
  static constexpr VehicleAvoidanceData s_playerSquadVehicleAvoidanceData{0.5f, 6.0f, 12.0f, 8.0f};
  static constexpr VehicleAvoidanceData s_motionlessVehicleAvoidanceData{1.0f, 8.0f, 8.0f, 4.0f};

  SquadBhv() = default;
  ~SquadBhv() override = default;

  void Update(float dt) override;
  float GetThreatDirection() const override { return m_anchor.m_heading; }
  bool IsEngaging() const override { return m_moveState == SquadPosition::kEngaging; }
  void RegisterPlayer(SceneNode* player) override { m_player = player; }
  SceneNode* GetRegisteredPlayer() override { return m_player; }
  // A command 0 is ignored; any other is kept, with the position moved onto the
  // network.
  void HandlePlayerSquadCommand(uint32_t command, const CVector3& position) override;
  CVector3 GetCurrentPosition() const override { return m_anchor.m_position; }
  bool IsEmpty() const override;
  int32_t GetSide() const override;
  bool IsPlayerSquad() const override { return m_player != nullptr; }
  void ProceedGpsMessage(GpsMessage message) override;
  // Moves out of the vehicle's zone every member's objective (its micro objective, or
  // where it stands when it has none) that lies in it or that the member would reach
  // by crossing from inside it; a member so moved drops what it does to go there.
  void CollideWithVehicle(CVehicle* vehicle) override;
  // The zone test: moves `goal` out of the vehicle's zone for a member walking from
  // `from`, onto the network within the squad's radius; true when it moved it.
  bool CollideWithVehicle(const VehicleAvoidanceData& data, const CVehicle& vehicle, const CVector3& from,
                          CVector3& goal) const;
  // Moves 3 to the side the members' objectives that lie within 2 of the player, when
  // the player stands within the squad's radius of the anchor.
  void CollideWithPlayer(SceneNode* player) override;

  // The anchor's objective and the direction to face there.
  void GetObjectivePositionOrientation(CVector3& position, CVector3& direction) const;

  // The steps of an update.
  void InitSquadFormation();
  void RunSquadBehaviour();
  bool IsSquadLocked();
  bool CanMoveSquad() const;
  void MoveSquadFormation();
  void ComputeSquadFormation();
  void ComputeNextMicroObjectives();
  void SetupNewMicroObjectives();

  // The formation definition a command asks for; -1 for none.
  static int FormationOfCommand(uint32_t command);

  SquadPosition& GetAnchor() { return m_anchor; }
  const SquadPosition& GetAnchor() const { return m_anchor; }
  uint32_t GetCommand() const { return m_command; }
  int32_t GetMoveState() const { return m_moveState; }
  float GetTimeSinceLastMove() const { return m_timeSinceLastMove; }
  bool IsFormationPlaced() const { return m_formationPlaced; }
  float GetVehicleAvoidanceCountdown() const { return m_vehicleAvoidanceCountdown; }

 private:
  // The current point's squad radius when above 0, else 10.0.
  float SquadRadius() const;
  // The micro-objective threshold T, squared.
  float ThresholdSquared() const;
  bool HasPointFlag(uint32_t flag) const;

  bool m_formationPlaced = false;
  bool m_recompute = false;
  bool m_move = false;
  bool m_membersChanged = false;
  SquadPosition m_anchor;
  SceneNode* m_player = nullptr;  // the avatar node of the player leading the squad
  uint32_t m_command = 1;
  float m_timeSinceLastMove = 0.0f;  // seconds
  int32_t m_moveState = SquadPosition::kNoFormation;
  CVector3 m_commandedPosition{0.0f, 0.0f, 0.0f};
  float m_vehicleAvoidanceCountdown = 0.0f;  // seconds
  float m_playerAvoidanceCountdown = 0.0f;   // seconds
};
