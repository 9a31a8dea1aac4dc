#pragma once
// A smart object in the scene: one interactive object of a definition
// (vehicles/SmartObjectDefinition.h), in one of its states. Entering a state applies
// its look: the state's static mesh, or the mesh of its level of detail for the
// camera's distance, drawn through a rigid render node that fades with distance and
// with timed fades; a skinned state's mesh is posed by a skeleton and, for an
// animated state, by the state's animation (vehicles/SmartObjectSkinnedMesh.h), whose
// clips' opcodes reach the level's script objects; and its recorded
// motion: the instance rides a motion node (objects/MotionDataSceneNode.h) that plays
// the state's track from where the instance stands; at the track's end the state's end
// event, when it has one, is sent to the instance itself, so data can chain a state
// after the motion. Each state also gives the instance its rigid body: none, a
// key-framed one that follows the node, or a physics-driven one that the node
// follows. Damage lowers the hit points, and the definition's thresholds the health
// falls through send their events to the instance itself. An event that names one of
// the current state's transitions moves the object to the transition's target state
// and runs its statements (vehicles/SmartObjectAction.h), which may start a scripted
// sequence that the instance plays as its actor.
// Instances come from the sim-node factory (type 0x0D4B7D42) out of the "SmartObjects"
// pool; placed ones are spawned by their
// spawner (vehicles/SpawnSmartObject.h), through which a checkpoint makes them again;
// other objects drive them through Initialize, events and fades (a soldier's parachute
// hangs from its soldier and is stored in the soldier's checkpoint through Serialize
// and Deserialize). Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/Opcode.h"
#include "core/CMatrix.h"
#include "game/EventReceivers.h"
#include "game/ICheckpointable.h"
#include "game/Timer.h"
#include "objects/IGagActor.h"
#include "objects/ISoldierParachute.h"
#include "objects/MotionDataSceneNode.h"
#include "vehicles/ISmartObjectTarget.h"
#include "scene/CCollision.h"
#include "scene/GameObjectFactory.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"
#include "scriptobjects/ScriptMessages.h"
#include "vehicles/SmartObjectDefinition.h"
#include "world/StaticObjectCollision.h"

class CRigidRenderNode;
class CSkinnedRenderNode;
class IRenderNode;
class CStaticMesh;
class MotionDataSceneNode;
class ProximityTracker;
class SpawnSmartObject;
class TriggerObject;

namespace propertydata {
class FlexPropList;
}
namespace ORVO::Anim::Pose {
class Choreographer;
}
namespace ORVO::Character {
class Skeleton;
}

namespace CinematicTools {
class ILookAtTarget;
class LookAtSOBTarget;
}

namespace SmartObject {

class CollisionListener;
class SkinnedMesh;

class Instance : public SceneNode,
                 public IGameObject,
                 public IEventReceiver,
                 public IGagActor,
                 public ICheckpointable,
                 public ISoldierParachute {
 public:
  // Events the instance acts on itself.
  static constexpr uint32_t kCreatedEvent = 0x9750ED52;
  static constexpr uint32_t kDestroyEvent = ScriptMessage::kVanish;
  // The motion player's end of a track played once.
  static constexpr uint32_t kMotionEndEvent = MotionDataPlayer::kEventEnd;
  // The death timer of a delayed lethal hit, and a queued collision handed on.
  static constexpr uint32_t kDeathTimerEvent = 0x909DF6B6;
  static constexpr uint32_t kCollisionEvent = 0xD93CA11D;
  // An idle timer (or the sequence timer) re-armed by a checkpoint's restore sends this
  // event, which no state acts on; the message timer keeps its own event.
  static constexpr uint32_t kRestoredTimerEvent = 48;
  // The sequence timer's event: the scripted sequence the instance plays goes on.
  static constexpr uint32_t kNextActionEvent = ScriptMessage::kWaitTimerExpired;
  // Spawner properties: a lethal explosion waits (bool), and how many ticks (integer).
  static constexpr uint32_t kDelayLethalExplosionField = 0x56CDDB60;
  static constexpr uint32_t kLethalExplosionDelayField = 0x55FA7718;
  // Contacts waiting for the next post-update; more in one frame are dropped.
  static constexpr int kCollisionQueueSize = 8;
  // Every eleventh hit of a mounted machine gun's bullets makes an impact.
  static constexpr int kMachineGunImpactInterval = 10;
  // The blend (seconds) into a state's animation when the state is entered.
  static constexpr float kAnimationBlendTime = 0.15f;
  // A thrown object hurts from this speed (units per frame) on.
  static constexpr float kThrownDamageSpeed = 0.5f;
  // Transitions taken inside the statements of others, at most.
  static constexpr int kMaxNestedTransitions = 16;

  Instance();
  ~Instance() override;

  // Takes the definition's state at the index (-1: its initial state, or its first
  // when it has none) and applies it; then sends itself the creation event. A
  // definition id that names no definition leaves the instance without state
  // (reported). The trigger is the placing trigger, or null: then the spawner's
  // trigger, when there is a spawner. Last, InitBSObject with that trigger.
  void Initialize(uint32_t definitionId, TriggerObject* trigger, int32_t stateIndex);
  // A kind of instance that is a script object of its own (a vehicle) makes it here,
  // once; a plain instance has none (its spawner speaks for it).
  virtual void InitBSObject(TriggerObject* /*trigger*/) {}
  // The spawner that placed the instance; null for other owners.
  void SetSpawner(SpawnSmartObject* spawner) { m_spawner = spawner; }
  SpawnSmartObject* GetSpawner() const { return m_spawner; }
  TriggerObject* GetTrigger() const { return m_trigger; }

  bool HandleEventOrMessage(IEvent& event) override;
  // The spawner's broadcast groups: the messages sent to them reach the instance too,
  // so data can lead a state on by a trigger's message. None without a spawner.
  int GetNumBroadcastGroups() const override;
  uint32_t GetBroadcastGroup(int index) const override;
  // Timed fades of the render node (time in seconds, delay as a share of the time);
  // nothing without a render node.
  void FadeIn(float time, float delay) override;
  void FadeOut(float time, float delay) override;
  // The same, then each non-zero event id of the list goes at once to the target as a
  // simple event; nothing at all without a render node.
  void FadeIn(float time, float delay, Instance* target, const propertydata::FlexPropList& events);
  void FadeOut(float time, float delay, Instance* target, const propertydata::FlexPropList& events);
  // Posts the message, from the spawner's script object, to each broadcast group the
  // spawner's placed list field of the id names; nothing without a spawner.
  void SendMessageToFlexPropGroup(uint32_t fieldId, uint32_t message);
  // The current state; null before Initialize found the definition.
  const State* GetState() const { return m_state; }
  // Shows the definition's state of the index (its mesh, body and motion) at once, as
  // a dropped weapon changes its look; nothing for an index outside the list.
  void EnteredState(int index);
  const Definition* GetDefinition() const { return m_definition; }
  // The parent node while the state's recorded motion plays; null once the track has
  // ended (the node itself goes on the next update) or when the state has none.
  MotionDataSceneNode* GetMotionNode() const { return m_motionNode.Get(); }
  // The end of the recorded motion: the node stops reporting to the instance and is
  // forgotten (it stays the instance's parent until it goes), then the state's end
  // event, when it has one, goes to the instance.
  void OnRootAnimationEnd();
  CRigidRenderNode* GetRenderNode() const { return m_renderNode; }
  CStaticMesh* GetStaticMesh() const { return m_staticMesh; }
  // The skinned look while the state draws a skinned mesh; null otherwise.
  const SkinnedMesh* GetSkinnedMesh() const { return m_skinnedMesh.get(); }
  CSkinnedRenderNode* GetSkinnedRenderNode() const;

  // Animation (vehicles/SmartObjectAnimation.cpp). Adds the task
  // "DEFINITION:ANIMATION" of the loaded animation graphs to the choreographer,
  // blended over the time (seconds); false, with a message, without a choreographer
  // or when no loaded graph has it.
  bool SetAnimationState(const char* animationName, float blendTime);
  // The choreographer's pose after the frames (game ticks); root motion is not applied.
  void UpdateAnimation(float frames);
  ORVO::Anim::Pose::Choreographer* GetChoreographer() const;
  // The run-time skeleton of a skinned state; null, null and -1 without one.
  ORVO::Character::Skeleton* GetSkeleton() const;
  const CMatrix* GetSkeletonMatrices() const;
  const CMatrix* GetSkeletonMatrix(int joint) const;
  int FindJoint(const char* name) const;
  int FindJoint(uint32_t id) const;
  // The light volumes reach the render node only while the state is lit by them
  // (flag 0x10).
  void EnterLightVolume(unsigned short id) override;
  void ExitLightVolume(unsigned short id) override;
  // The irradiance block of the render node's volumes at the position; null unless
  // the state is lit by volumes.
  const float* GetLightVolumeBlock(const CVector3& position);
  // The state's lighting flags: lit by the dynamic lights, lit by the light volumes
  // (flag 0x10); neither without a state.
  bool IsDynamicLightingEnabled() const;
  bool IsIrradianceLightingEnabled() const;
  // The tracker of the level's trigger volumes while the state has a recorded motion
  // (as a soldier's) or flag 0x10 (as an object's); null otherwise.
  const ProximityTracker* GetProximityTracker() const { return m_proximityTracker.get(); }

  // The receiver of the animation clips' opcodes: 0xCB26 sends a message of the
  // argument to the instance's scene family, 0xCBB1 to 0xCBB4 post it to the groups
  // of the spawner's "GeneratorGroup1" to "GeneratorGroup4" fields.
  class SO_OpcodeHandler : public ORVO::Character::Opcode::Handler {
   public:
    static constexpr uint16_t kSendToFamily = 0xCB26;
    static constexpr uint16_t kGeneratorGroup1 = 0xCBB1;
    static constexpr uint16_t kGeneratorGroup4 = 0xCBB4;
    explicit SO_OpcodeHandler(Instance& owner) : m_owner(owner) {}
    bool Execute(ORVO::Character::Opcode& opcode) override;

   private:
    Instance& m_owner;
  };
  SO_OpcodeHandler& GetOpcodeHandler() { return m_opcodeHandler; }

  // Makes the instance a target of the player's cinematic look-at (once); Initialize
  // does so when the placing trigger's look-at property is set.
  void InitLookAtTarget();
  // Null unless InitLookAtTarget made one; the instance owns it.
  CinematicTools::ILookAtTarget* GetLookAtTarget() const;
  void SetLookAtTargetUsed() { m_lookAtTargetUsed = true; }
  bool IsLookAtTargetUsed() const { return m_lookAtTargetUsed; }
  float GetHitPoints() const { return m_hitPoints; }
  bool IsDrawEnabled() const;
  void SobSetDrawEnabled(bool enabled);
  // The definition's name, or "n/a".
  const char* GetName() const override;

  // The checkpoint values of the instance, written or read in one order.
  void Serialize() override;
  void Deserialize() override;
  // As a soldier's parachute (objects/ISoldierParachute.h), and as a target of the AI
  // while the state lets the AI aim at it.
  void* AsKind(const SceneNodeKind& kind) override;
  // The rigs of the current state's rig id, or null.
  AI::RuntimeRig::IRigCollection* GetRigCollection() const override;
  // The view as a target of the AI; null while the state does not let the AI aim at it.
  ISmartObjectTarget* GetAITarget() const { return m_aiTarget.get(); }
  // The level of detail drawn (0 to 2).
  int GetCurrentLOD() const { return m_currentLOD; }
  void InitializeParachute(uint32_t type) override { Initialize(type, nullptr, -1); }
  void LeaveCheckpoints() override;
  bool IsControlledByPhysics() const override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // The restore handler of instances without a spawner: a command's index is the
  // instance's pool slot.
  static uint32_t RestoreHandlerId();
  // The restore handler of spawned instances: a command's index is the spawner's
  // trigger index, and SendRestore makes the instance through the spawner.
  static uint32_t SpawnedRestoreHandlerId();
  // Fires the re-spawn event (97) at the script object of the trigger of the index,
  // whose spawner makes a fresh instance; that instance, or null when the trigger or
  // its script object is gone or nothing was made.
  static ICheckpointable* SendRestore(int32_t triggerIndex);
  static void RegisterCheckpoints();

  // SceneNode.
  // Releases the motion node first: it stops reporting to the instance and goes.
  void MarkForDestruction(int frameDelay) override;
  void Destroy() override { IGO_Destroy(); }
  void BeginUpdate(float dt) override;
  void PostUpdate(float dt) override;
  bool GetAttachPointMatrix(unsigned int id, CMatrix& matrix) override;
  IEventReceiver* GetEventReceiver() override { return this; }
  const IEventReceiver* GetEventReceiver() const override { return this; }

  // As the actor of a scripted sequence (objects/IGagActor.h), started by statements.
  // The sequence waits on the sequence timer; stopping the sequence that waits cancels
  // the timer.
  void NextActionDelayed(float delay) override;
  void StopGag() override;
  SceneNode* GetSceneNode() override { return this; }
  using SceneNode::GetPosition;
  void GetPosition(CVector3& position) override { position = GetTMLocalToWorld().GetPos(); }
  void GetMatrix(CMatrix& matrix) override { matrix = GetTMLocalToWorld(); }
  bool IsSequenceWaiting() const { return m_pendingSequenceEvent != 0; }
  uint32_t GetCollisionId() const override { return static_cast<uint32_t>(m_collisionId); }
  // Stores the id and sets the body's collision filter.
  void SetCollisionId(uint32_t id) override;
  bool CanHandleDamage() const override { return true; }
  // A name for diagnostics (a vehicle's script object lists the vehicle as its state
  // machine): the definition's name, never null.
  const char* GetStateName() const override { return GetName(); }

  // Damage (vehicles/SmartObjectDamage.cpp). Amounts not above the definition's minimum
  // damage, and any amount once the hit points are gone, change nothing; the
  // thresholds the hit points fall through send their events, highest first.
  void TakeDamage(float amount);
  // A lethal explosion waits for the spawner's delay when its property asks for it;
  // any other damage is taken at once.
  void HandleDamage(const DamageEvent& event) override;
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  // The impact of a projectile on the body: the hit part's impact sequence in a
  // shuffled order, and its surface's impact sound.
  void DoImpact(CBullet& bullet, const CCollision& collision);

  // The rigid body (vehicles/SmartObjectPhysics.cpp).
  Physics::StaticObject::CollisionInstance& GetCollisionInstance() { return m_collisionInstance; }
  const Physics::StaticObject::CollisionInstance& GetCollisionInstance() const { return m_collisionInstance; }
  // Copies the collision for the next post-update; dropped when kCollisionQueueSize wait.
  void QueueCollisionResponse(const CCollision& collision);
  int GetQueuedCollisionCount() const { return static_cast<int>(m_collisionQueue.size()); }
  // Sends kCollisionEvent to the instance itself, so data can attach a transition.
  void OnCollision(const CCollision& collision) override;
  // An impulse of direction x magnitude, and the spin's about the vertical; only for a
  // physics-driven state with a body.
  void ApplyForceTo(const CVector3& direction, float magnitude, float spin) override;
  CVector3 GetWorldLinearVelocity() const override { return m_collisionInstance.GetLinearVelocity(); }
  // Moves the node, then the body to the node's matrix.
  void SetPosition(const CVector3& position) override;
  bool IsDeathPending() const { return m_deathPending; }
  // The hit points go back to the definition's maximum.
  void ResetHitPoints();
  // The message timer sends the event to the instance after the delay (ticks).
  void ArmMessageTimer(float delay, uint32_t eventId) { m_messageTimer.Reset(delay, eventId, this); }

 private:
  // Applies a state: its mesh, its body, then its recorded motion.
  void UpdateState(const State* state);
  // Takes the transition: its target state, its action statements (one a line), then
  // the navigation update when the object blocked the way or does now.
  void StateTransition(const State::Transition& transition);
  // The body the state asks for: none, a key-framed one or a physics-driven one, in
  // the state's collision group, with a contact listener when the definition wants
  // collisions.
  void UpdateCollisionState(const State* state);
  // The queued collisions, handed to OnCollision in order.
  void ProcessCollisionQueue();
  // The body follows the node (key-framed) or the node the body (physics-driven).
  void FollowBody(float dt);
  void UpdateMeshVisualState(bool updateOnly);
  // The static mesh through a rigid render node (a skinned look released first).
  void UpdateStaticMeshVisualState(CStaticMesh& mesh);
  // The skinned mesh through the skinned look, made once, which an animated state
  // (mesh type 2) gives a choreographer, made once too.
  void UpdateSkinnedMeshVisualState(CStaticMesh& mesh);
  // A tracker of the trigger volumes follows a moving state, made and registered once;
  // another state drops it.
  void UpdateProximityTracking(const State* state);
  // The render node that draws the instance: the rigid or the skinned one; null.
  IRenderNode* GetDrawNode() const;
  // Each non-zero id of the list as a simple event to the target.
  static void SendEvents(Instance* target, const propertydata::FlexPropList& events);
  // The level of detail for the current camera's distance (vehicles/SmartObjectLOD.h).
  void UpdateLODLevel();
  // A state that lets the AI aim at the object gives it its view as a target (made
  // once); any other state takes the view away. A state with a rig id gives the object
  // a rig collection of that type (kept while the id stays); one without takes it away.
  void UpdateAIState(const State* state);
  void DestroyRigCollection();
  void ReleaseMesh();
  // With a motion in the state, a new motion node (an earlier one released first)
  // carries the instance from where it stands; without one, an earlier node is
  // released.
  void UpdateMotion(const State* state);
  // The instance leaves the motion node, which stops reporting to it and goes.
  void ReleaseMotionNode();
  // The checkpoint record: written from the instance, or read and restored into it.
  void SerializeValues(bool restoring);
  // The record's values that are not members read in place.
  struct CheckpointValues;
  CheckpointValues CurrentCheckpointValues() const;
  // Writes or reads the record in its order, the members in place.
  void SerializeCheckpointRecord(CheckpointValues& values);
  // After a read: the state of the index (-1, or an index out of range, the initial
  // one) with what it brings, then the rest of the record.
  void RestoreCheckpointState(int stateIndex);
  void RestoreCheckpointValues(const CheckpointValues& values);
  // After a restore: the recorded motion plays on from the saved time, or none plays.
  void RestoreMotion(bool playing, float time);

  const Definition* m_definition = nullptr;
  const State* m_state = nullptr;
  CStaticMesh* m_staticMesh = nullptr;  // the definition's, not owned
  CRigidRenderNode* m_renderNode = nullptr;
  std::unique_ptr<SkinnedMesh> m_skinnedMesh;
  SO_OpcodeHandler m_opcodeHandler{*this};
  std::unique_ptr<ProximityTracker> m_proximityTracker;
  bool m_proximityRefresh = false;
  std::unique_ptr<CinematicTools::LookAtSOBTarget> m_lookAtTarget;
  bool m_lookAtTargetUsed = false;
  int32_t m_collisionId = CLSN_ID_NONE;
  TriggerObject* m_trigger = nullptr;
  SpawnSmartObject* m_spawner = nullptr;
  // Cleared when the node is marked for destruction or destroyed.
  WeakPtr<MotionDataSceneNode, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION | SUBJECT_EVENT_DESTROYED> m_motionNode;
  bool m_blocksNavigation = false;
  float m_hitPoints = 0.0f;
  bool m_spareFlag = false;
  Physics::StaticObject::CollisionInstance m_collisionInstance;
  std::unique_ptr<CollisionListener> m_collisionListener;
  std::vector<CCollision> m_collisionQueue;
  std::unique_ptr<ISmartObjectTarget> m_aiTarget;
  // The scene node of the rig collection of the state; the rig manager's reset may take
  // the collection and its node first.
  WeakPtr<SceneNode, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION | SUBJECT_EVENT_DESTROYED> m_rigNode;
  uint32_t m_rigId = 0;
  int m_currentLOD = 0;
  ESM::Timer m_deathTimer;
  ESM::Timer m_messageTimer;
  bool m_deathPending = false;
  ESM::Timer m_sequenceTimer;
  uint32_t m_pendingSequenceEvent = 0;  // the sequence timer's event while it waits, else 0
  int m_transitionDepth = 0;  // transitions under way (nested by their statements)
};

}  // namespace SmartObject
