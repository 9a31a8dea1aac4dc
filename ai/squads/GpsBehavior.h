#pragma once
// What a squad's members do: the behaviour object a squad owns decides where its
// members go (their micro objectives), where the squad stands and faces, and answers
// the squad's queries. The standard behaviour (ai/squads/SquadBhv.h) moves the squad in
// formation; the others set objectives straight from the current objective point.
// Main thread only, inside the squad manager's update and the squad's events.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"

class CVehicle;
class Gps;
class SceneNode;

enum GpsBehaviorEnum : int32_t {
  kGpsBehaviorStandard = 0,     // SquadBhv
  kGpsBehaviorPathingGrunt = 1,
  kGpsBehaviorPlatformer = 2,
  kGpsBehaviorVehicle = 3,
  kGpsBehaviorUninitialised = 5,  // between construction and Init
};

// Notices to the behaviour.
enum GpsMessage : int32_t {
  kGpsMessageMemberJoined = 1,
  kGpsMessageMemberLeft = 2,
  kGpsMessagePlayerRegistered = 3,
  kGpsMessageObjectiveChanged = 4,
  kGpsMessageBehaviorSet = 5,
};

class GpsBehavior {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  GpsBehavior() = default;
  GpsBehavior(const GpsBehavior&) = delete;
  GpsBehavior& operator=(const GpsBehavior&) = delete;
  virtual ~GpsBehavior() = default;

  // Stores the squad and the kind.
  virtual void Init(Gps* squad, GpsBehaviorEnum kind);
  // One step; dt in frames.
  virtual void Update(float dt) = 0;
  // The heading (radians) the squad expects its threat from: the base takes the
  // objective point's direction.
  virtual float GetThreatDirection() const;
  virtual bool IsEngaging() const { return false; }
  virtual void RegisterPlayer(SceneNode*) {}
  virtual SceneNode* GetRegisteredPlayer() { return nullptr; }
  // A squad command (Gps::SquadCommand) with its position; the base ignores it.
  virtual void HandlePlayerSquadCommand(uint32_t, const CVector3&) {}
  virtual CVector3 GetCurrentPosition() const { return {0.0f, 0.0f, 0.0f}; }
  // True when the squad has no member.
  virtual bool IsEmpty() const;
  // The last member's team; asked only of squads with members.
  virtual int32_t GetSide() const;
  virtual bool IsPlayerSquad() const { return false; }
  virtual void ProceedGpsMessage(GpsMessage message) = 0;
  virtual void CollideWithVehicle(CVehicle*) {}
  virtual void CollideWithPlayer(SceneNode*) {}

  Gps* GetSquad() const { return m_squad; }
  GpsBehaviorEnum GetKind() const { return m_kind; }

 protected:
  Gps* m_squad = nullptr;
  GpsBehaviorEnum m_kind = kGpsBehaviorUninitialised;
};
