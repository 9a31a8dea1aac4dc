#pragma once
// A smart object in the scene: one interactive object of a definition
// (vehicles/SmartObjectDefinition.h), in one of its states. Entering a state applies
// its look: the state's static mesh (or its first level of detail's) drawn through a
// rigid render node that fades with distance and with timed fades. An event that names
// one of the current state's transitions moves the object to the transition's target
// state. Instances come from the sim-node factory (type 0x0D4B7D42) out of the
// "SmartObjects" pool; other objects drive them through Initialize, events and fades
// (a soldier's parachute hangs from its soldier and is stored in the soldier's
// checkpoint through Serialize and Deserialize). Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "game/EventReceivers.h"
#include "game/ICheckpointable.h"
#include "scene/GameObjectFactory.h"
#include "scene/SceneNode.h"

class CRigidRenderNode;
class CStaticMesh;
class MotionDataSceneNode;
class TriggerObject;

namespace SmartObject {

struct Definition;
struct State;

class Instance : public SceneNode, public IGameObject, public IEventReceiver, public ICheckpointable {
 public:
  // Events the instance acts on itself.
  static constexpr uint32_t kCreatedEvent = 0x9750ED52;
  static constexpr uint32_t kDestroyEvent = 0x14C3A774;

  Instance();
  ~Instance() override;

  // Takes the definition's state at the index (-1: its initial state, or its first
  // when it has none) and applies it; then sends itself the creation event. A
  // definition id that names no definition leaves the instance without state
  // (reported). The trigger is the placing trigger, or null.
  void Initialize(uint32_t definitionId, TriggerObject* trigger, int32_t stateIndex);

  bool HandleEventOrMessage(IEvent& event) override;
  // Timed fades of the render node (time in seconds, delay as a share of the time);
  // nothing without a render node.
  void FadeIn(float time, float delay);
  void FadeOut(float time, float delay);
  // The current state; null before Initialize found the definition.
  const State* GetState() const { return m_state; }
  const Definition* GetDefinition() const { return m_definition; }
  // Parent while a recorded motion plays; recorded motions are not played, so none.
  MotionDataSceneNode* GetMotionNode() const { return nullptr; }
  CRigidRenderNode* GetRenderNode() const { return m_renderNode; }
  CStaticMesh* GetStaticMesh() const { return m_staticMesh; }
  float GetHitPoints() const { return m_hitPoints; }
  bool IsDrawEnabled() const;
  void SobSetDrawEnabled(bool enabled);
  // The definition's name, or "n/a".
  const char* GetName() const override;

  // The checkpoint values of the instance, written or read in one order.
  void Serialize();
  void Deserialize();
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // The restore handler of instances: a command's index is the instance's pool slot.
  static uint32_t RestoreHandlerId();
  static void RegisterCheckpoints();

  // SceneNode.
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
  // Applies a state: its mesh.
  void UpdateState(const State* state);
  void UpdateMeshVisualState(bool updateOnly);
  void ReleaseMesh();
  void SerializeValues(bool restoring);

  const Definition* m_definition = nullptr;
  const State* m_state = nullptr;
  CStaticMesh* m_staticMesh = nullptr;  // the definition's, not owned
  CRigidRenderNode* m_renderNode = nullptr;
  int32_t m_collisionId = CLSN_ID_NONE;
  TriggerObject* m_trigger = nullptr;
  bool m_blocksNavigation = false;
  bool m_dynamicLighting = true;
  bool m_irradianceLighting = true;
  float m_hitPoints = 0.0f;
  bool m_spareFlag = false;
};

}  // namespace SmartObject
