#pragma once
// A collection template of the level's records, or a live collection made from one
// (ai/rigs/IRigCollection.h), and the scene node that carries a live one. Main thread only.

#include <cstdint>

#include "ai/rigs/IRigCollection.h"
#include "core/CQuaternion.h"
#include "core/ClassAllocation.h"
#include "scene/SceneNode.h"

namespace AI::RuntimeRig {

class RigCollectionPrivate;
class RigInstancePrivate;

// Each frame its begin-update places its collection at the node.
class RigCollectionSceneNode : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  explicit RigCollectionSceneNode(RigCollectionPrivate* collection) : m_collection(collection) {}
  ~RigCollectionSceneNode() override;
  void BeginUpdate(float dt) override;
  void Destroy() override { delete this; }
  IRigCollection* GetRigCollection() const override;
  // The collection goes first: the node no longer places it.
  void ForgetCollection() { m_collection = nullptr; }

 private:
  RigCollectionPrivate* m_collection;
};

class RigCollectionPrivate : public IRigCollection {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  RigCollectionPrivate() = default;
  ~RigCollectionPrivate() override;
  RigCollectionPrivate(const RigCollectionPrivate&) = delete;
  RigCollectionPrivate& operator=(const RigCollectionPrivate&) = delete;

  void SetLocalToWorld(const CMatrix& matrix) override;
  void SetFlags(uint32_t flags) override;
  void RemoveFlags(uint32_t flags) override;
  uint32_t GetFlags() const override { return m_flags; }
  void SetEventReceiver(IEventReceiver* receiver) override;
  IRigInstance* GetFirstRig() const override;
  IRigInstance* GetNextRig(const IRigInstance* rig) const override;
  SceneNode* GetSceneNode() const override { return m_sceneNode; }
  CVector3 GetPosition() const override { return m_position; }

  // Puts the rig at the front of the list.
  void PushRig(RigInstancePrivate* rig);
  RigInstancePrivate* GetFirstRigPrivate() const { return m_firstRig; }
  void SetSceneNode(RigCollectionSceneNode* node) { m_sceneNode = node; }
  // Copies the template's record (name, flags, radius, place, rig count); the rig list
  // stays empty.
  void CopyRecordOf(const RigCollectionPrivate& source);

  uint32_t nameId = 0;
  float radius = 0.0f;
  uint32_t rigCount = 0;
  CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  RigCollectionPrivate* nextLive = nullptr;

 private:
  uint32_t m_flags = 0;
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  RigInstancePrivate* m_firstRig = nullptr;
  RigCollectionSceneNode* m_sceneNode = nullptr;

  friend class RigManagerPrivate;
};

}  // namespace AI::RuntimeRig
