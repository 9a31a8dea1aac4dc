#pragma once
// Mesh actors: lightweight scene nodes that a scripted gag drives. An actor runs the
// gag's actions, can wait between them, exposes the attach points of a static mesh so
// that effects can ride on it, and can destroy itself when its gag completes; it
// draws nothing itself. The manager owns the "MeshActorType" definitions (one static
// mesh each, at most 32 a level, cleared at level end) and the "MeshActors" pool of
// 128 actors. Main thread, except PostInit in the "Objects" load phase.

#include <cstdint>

#include "core/ResourceFields.h"
#include "game/EventReceivers.h"
#include "game/Timer.h"
#include "scene/GameObjectFactory.h"
#include "scene/SceneNode.h"
#include "objects/IGagActor.h"
#include "scriptobjects/ScriptMessages.h"

class CStaticMesh;

namespace MeshActor {

// 0: the actor is added to the scene under the root when executed; other values:
// it is not.
enum SceneAction : int32_t { kAddToScene = 0, kStayOutOfScene = 1 };
// 1: the actor marks itself for destruction when its gag completes.
enum CompletionAction : int32_t { kKeep = 0, kDestroyOnCompletion = 1 };

class Instance : public SceneNode, public IGagActor, public IEventReceiver {
 public:
  // The event its timer sends for a delayed next action.
  static constexpr uint32_t kNextActionEvent = ScriptMessage::kWaitTimerExpired;
  static constexpr uint8_t kNotExecuted = 0x80;
  static constexpr uint8_t kAddWhenExecuted = 0x40;

  Instance(uint32_t gagId, int32_t sceneAction);
  // Leaves the scene if it was added.
  ~Instance() override;

  // The mesh of the definition with that id; an absent id keeps the mesh.
  void Link(uint32_t definitionId);
  // Adds itself to the scene (once, when its scene action says so), then starts its
  // gag.
  void Execute();
  // Delay 0 runs the gag's next action at once; otherwise the timer sends the
  // next-action event after the delay (frames).
  void NextActionDelayed(float delay) override;
  void StopGag() override;

  bool HandleEventOrMessage(IEvent& event) override;
  IEventReceiver* GetEventReceiver() override { return this; }
  const IEventReceiver* GetEventReceiver() const override { return this; }
  // As a gag actor: itself as mesh actor and scene node, no script object, its world
  // matrix and position.
  Instance* GetMeshActor() override { return this; }
  SceneNode* GetSceneNode() override { return this; }
  BSObject* GetBSObject() const override { return nullptr; }
  using SceneNode::GetPosition;
  void GetPosition(CVector3& position) override { position = GetTMLocalToWorld().GetPos(); }
  void GetMatrix(CMatrix& matrix) override { matrix = GetTMLocalToWorld(); }
  // The mesh's attach point with that id; false without a mesh or such a point.
  bool GetAttachPointMatrix(unsigned int id, CMatrix& matrix) override;

  CStaticMesh* GetMesh() const { return m_mesh; }
  uint32_t GetGagId() const { return m_gagId; }
  uint8_t GetFlags() const { return m_flags; }
  uint32_t GetPendingEvent() const { return m_pendingEvent; }
  const ESM::Timer& GetTimer() const { return m_timer; }

 protected:
  // The timer of delayed next actions, which a derived actor may also use for its own
  // delays.
  ESM::Timer& GetOwnTimer() { return m_timer; }

 private:
  uint32_t m_gagId;
  ESM::Timer m_timer;
  uint8_t m_flags;
  CStaticMesh* m_mesh = nullptr;
  uint32_t m_pendingEvent = 0;
};

class GameObjectInstance : public Instance, public IGameObject {
 public:
  GameObjectInstance(uint32_t gagId, int32_t completionAction, int32_t sceneAction)
      : Instance(gagId, sceneAction), m_destroyOnCompletion(completionAction == kDestroyOnCompletion ? 1 : 0) {}
  void GagComplete() override;
  // Frees its pool slot (destroying the actor in place).
  void Destroy() override { IGO_Destroy(); }

 private:
  uint8_t m_destroyOnCompletion;
};

class Manager {
 public:
  static constexpr int kMaxDefinitions = 32;
  static constexpr int kPoolSize = 128;
  static constexpr uint32_t kMeshField = ResourceField::kMesh;

  // Start-up: the manager, its pool and its handler.
  static void InitClass();
  // Level load: sorts the definitions and builds their meshes.
  static void PostInit();
  static void Reset() {}
  // Level end: every actor and definition mesh destroyed, no definition left.
  static void Shutdown();
  // The mesh of the definition with that id, or null.
  static CStaticMesh* GetStaticMesh(uint32_t id);
  // A new actor (not executed, not in the scene), or null when the pool is full.
  static GameObjectInstance* AllocateMeshActor(uint32_t gagId, int32_t completionAction, int32_t sceneAction);
  // Marks the actor for destruction; its slot is freed when it is destroyed.
  static void DeallocateMeshActor(GameObjectInstance* instance);
  static int GetNumDefinitions();
  // The id of definition `index` in the sorted order; 0 outside 0 .. count - 1.
  static uint32_t GetDefinitionId(int index);
  static GameObjectFactory* GetPool();
};

}  // namespace MeshActor
