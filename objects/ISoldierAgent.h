#pragma once
// What a soldier (objects/CSoldierObject.h) asks of the agent that decides for him and
// of his view as a target of the AI. The AI makes both together (ai/agent/SoldierAgent.h)
// through the step it installs (objects/ObjectSteps.h), so the soldier holds them
// without knowing the AI. Main thread only.

#include <cstdint>

class CQuaternion;
class CVector3;
class DamageEvent;
class IAgentBody;
class IEvent;
class SceneNode;
class SoldierAI;
struct SceneNodeKind;

class ISoldierAgent {
 public:
  virtual ~ISoldierAgent() = default;

  // The agent itself, for the folders above objects/ that know it (ai/agent/SoldierAI.h).
  virtual SoldierAI& GetAI() = 0;
  virtual const SoldierAI& GetAI() const = 0;
  // The soldier's view as a target when the kind is the target's; null otherwise.
  virtual void* AsKind(const SceneNodeKind& kind) = 0;

  // ---- Binding and the step ----
  // Binds the agent to the soldier's node: the squad's id, and the field of the
  // soldier's placed record that names his archetype.
  virtual void Init(SceneNode* node, uint32_t squadId, uint32_t archetypeFieldId) = 0;
  // The target view: seen at the head joint, shot at the body joint (-1: none), and
  // owned by the body.
  virtual void SetTargetAimJoints(int headJoint, int bodyJoint) = 0;
  virtual void SetTargetOwner(IAgentBody& owner) = 0;
  // One step of dt frames.
  virtual void Update(float dt) = 0;
  virtual void SetAccuracyModifier(float modifier) = 0;
  // 0 (full) to 2.
  virtual int32_t GetAILOD() const = 0;
  virtual void SetAILOD(int32_t level) = 0;

  // ---- Side, health and death ----
  // 1 the Allied side, 2 the Axis side, 0 none.
  virtual int32_t GetTeam() const = 0;
  virtual void SetTeam(int32_t team) = 0;
  virtual float GetHealth() const = 0;
  virtual float GetMaxHealth() const = 0;
  // 0 healthy, 1 wounded, 2 dead.
  virtual int GetHealthState() const = 0;
  virtual bool IsDead() const = 0;
  // The last damage the health recorded.
  virtual const DamageEvent& GetLastHit() const = 0;
  // A damage or heal event for the agent's health.
  virtual void HandleHealthEvent(IEvent& event) = 0;
  virtual bool IsDying() const = 0;
  virtual bool IsDeathQueued() const = 0;
  virtual void RemoveFromEncounter() = 0;
  // Empties the action queue.
  virtual void ClearActions() = 0;

  // ---- Threats ----
  virtual void SetUnderFire(bool underFire) = 0;
  // A bullet of the shooter passed near: when the AI sees the shooter as a target, he
  // becomes a threat to weigh.
  virtual void NoticeNearMiss(SceneNode& shooter) = 0;
  // A noise the node made at the position, loud over the radius: heard when the
  // agent's hearing radius plus the radius reaches it (unless the agent has held a
  // target for some time); a heard noise with `interrupt` has the agent weigh the
  // node, when it is a target, as a noise threat.
  virtual void NoticeNoise(SceneNode& source, const CVector3& position, float radius, bool interrupt) = 0;
  // The agent's eye.
  virtual void GetVisionPoint(CVector3& out) const = 0;
  // Where the AI sees the node when it is a target; false, with the output unchanged,
  // when it is none.
  virtual bool GetVisualAimLocationOf(SceneNode& node, CVector3& out) const = 0;
  // Where a scripted view looks at the soldier.
  virtual void GetCinematicAimLocation(CVector3& out) const = 0;

  // ---- Scripted requests ----
  // Two request words and a byte; an interrupt empties the queue (false when refused).
  virtual uint32_t GetRequestWord(int index) const = 0;
  virtual void SetRequestWord(int index, uint32_t word) = 0;
  virtual void SetRequestByte(uint8_t value) = 0;
  virtual bool InterruptAI(uint32_t crc) = 0;
  // The patrol route the level placed the agent on (0 for none).
  virtual void SetPatrolRoute(uint32_t routeId) = 0;
  // The rig point the level placed the agent at (a rig the level places under that
  // name; 0 for none): he takes and holds it. False, with a message, for a name the
  // level places no rig under or a rig another soldier holds.
  virtual bool SetRigPoint(uint32_t rigName) = 0;

  // ---- The rig the agent holds ----
  virtual bool IsInRig() const = 0;
  // The rig's type and flags; 0 without a rig.
  virtual uint32_t GetRigType() const = 0;
  virtual uint32_t GetRigFlags() const = 0;
  // Whether the rig has the player collide with the soldier; false without a rig.
  virtual bool RigCollidesWithPlayer() const = 0;
  // The rig's position, rotation and heading; false, the outputs unchanged, without one.
  virtual bool GetRigPlacement(CVector3& position, CQuaternion& rotation, float& orientation) const = 0;

  // ---- Parachute and squad ----
  // From the archetype (0 without one): descent speeds, units a second, and the fade
  // time of a released parachute, seconds.
  virtual float GetParachuteMinDescentSpeed() const = 0;
  virtual float GetParachuteMaxDescentSpeed() const = 0;
  virtual float GetParachuteHorizontalSpeed() const = 0;
  virtual float GetParachuteFadeTime() const = 0;
  // The micro objective of his squad place and how near counts as reached; false in
  // no squad.
  virtual bool GetSquadMicroObjective(CVector3& objective, float& threshold) const = 0;
};
