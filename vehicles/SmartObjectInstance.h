#pragma once
// A smart object in the scene: one interactive object of a definition
// (vehicles/SmartObjectDefinition.h), in one of its states. Entering a state applies
// its look: the state's static mesh (or its first level of detail's) drawn through a
// rigid render node that fades with distance and with timed fades, and its recorded
// motion: the instance rides a motion node (objects/MotionDataSceneNode.h) that plays
// the state's track from where the instance stands; at the track's end the state's end
// event, when it has one, is sent to the instance itself, so data can chain a state
// after the motion. An event that names one of the current state's transitions moves
// the object to the transition's target state. Instances come from the sim-node factory
// (type 0x0D4B7D42) out of the "SmartObjects" pool; placed ones are spawned by their
// spawner (vehicles/SpawnSmartObject.h), through which a checkpoint makes them again;
// other objects drive them through Initialize, events and fades (a soldier's parachute
// hangs from its soldier and is stored in the soldier's checkpoint through Serialize
// and Deserialize). Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "game/EventReceivers.h"
#include "game/ICheckpointable.h"
#include "objects/ISoldierParachute.h"
#include "scene/GameObjectFactory.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"
#include "scriptobjects/ScriptMessages.h"

class CRigidRenderNode;
class CStaticMesh;
class MotionDataSceneNode;
class SpawnSmartObject;
class TriggerObject;

namespace SmartObject {

struct Definition;
struct State;

class Instance : public SceneNode,
                 public IGameObject,
                 public IEventReceiver,
                 public ICheckpointable,
                 public ISoldierParachute {
 public:
  // Events the instance acts on itself.
  static constexpr uint32_t kCreatedEvent = 0x9750ED52;
  static constexpr uint32_t kDestroyEvent = ScriptMessage::kVanish;
  // The motion player's end of a track played once (MotionDataPlayer::kEventEnd).
  static constexpr uint32_t kMotionEndEvent = 0xB3567E62;

  Instance();
  ~Instance() override;

  // Takes the definition's state at the index (-1: its initial state, or its first
  // when it has none) and applies it; then sends itself the creation event. A
  // definition id that names no definition leaves the instance without state
  // (reported). The trigger is the placing trigger, or null: then the spawner's
  // trigger, when there is a spawner.
  void Initialize(uint32_t definitionId, TriggerObject* trigger, int32_t stateIndex);
  // The spawner that placed the instance; null for other owners.
  void SetSpawner(SpawnSmartObject* spawner) { m_spawner = spawner; }
  SpawnSmartObject* GetSpawner() const { return m_spawner; }
  TriggerObject* GetTrigger() const { return m_trigger; }

  bool HandleEventOrMessage(IEvent& event) override;
  // Timed fades of the render node (time in seconds, delay as a share of the time);
  // nothing without a render node.
  void FadeIn(float time, float delay) override;
  void FadeOut(float time, float delay) override;
  // The current state; null before Initialize found the definition.
  const State* GetState() const { return m_state; }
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
  float GetHitPoints() const { return m_hitPoints; }
  bool IsDrawEnabled() const;
  void SobSetDrawEnabled(bool enabled);
  // The definition's name, or "n/a".
  const char* GetName() const override;

  // The checkpoint values of the instance, written or read in one order.
  void Serialize() override;
  void Deserialize() override;
  // As a soldier's parachute (objects/ISoldierParachute.h).
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &ISoldierParachute::kSceneNodeKind ? static_cast<ISoldierParachute*>(this) : SceneNode::AsKind(kind);
  }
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
  uint32_t GetCollisionId() const override { return static_cast<uint32_t>(m_collisionId); }
  void SetCollisionId(uint32_t id) override { m_collisionId = static_cast<int32_t>(id); }
  bool CanHandleDamage() const override { return true; }
  const char* GetStateName() const override { return nullptr; }

 private:
  // Applies a state: its mesh, then its recorded motion.
  void UpdateState(const State* state);
  void UpdateMeshVisualState(bool updateOnly);
  void ReleaseMesh();
  // With a motion in the state, a new motion node (an earlier one released first)
  // carries the instance from where it stands; without one, an earlier node is
  // released.
  void UpdateMotion(const State* state);
  // The instance leaves the motion node, which stops reporting to it and goes.
  void ReleaseMotionNode();
  void SerializeValues(bool restoring);
  // After a restore: the recorded motion plays on from the saved time, or none plays.
  void RestoreMotion(bool playing, float time);

  const Definition* m_definition = nullptr;
  const State* m_state = nullptr;
  CStaticMesh* m_staticMesh = nullptr;  // the definition's, not owned
  CRigidRenderNode* m_renderNode = nullptr;
  int32_t m_collisionId = CLSN_ID_NONE;
  TriggerObject* m_trigger = nullptr;
  SpawnSmartObject* m_spawner = nullptr;
  // Cleared when the node is marked for destruction or destroyed.
  WeakPtr<MotionDataSceneNode, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION | SUBJECT_EVENT_DESTROYED> m_motionNode;
  bool m_blocksNavigation = false;
  bool m_dynamicLighting = true;
  bool m_irradianceLighting = true;
  float m_hitPoints = 0.0f;
  bool m_spareFlag = false;
};

}  // namespace SmartObject
