#pragma once
// The scene-graph node: the base of everything placed in the level's scene (props,
// characters, players, weapons, bullets, lights, projectors, cameras, the world
// object). A node sits in a tree (parent, children, siblings) and carries two
// transforms, local-to-world and local-to-parent, kept consistent down the tree:
// world = local-to-parent x parent's world (row vectors). The scene updates it once
// per frame through its hooks. Every node is a subject and an observer: it observes
// the parent it was attached to, so that it can move up the tree when that parent is
// marked for destruction. Main thread only.
//
// Tree changes go through CScene (scene/CScene.h): while the scene is locked they
// wait in its queue.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/CollisionGroups.h"
#include "scene/ISubject.h"
#include "scene/SceneNodeKind.h"

class BSObject;
class CBullet;
class CCollision;
class DamageEvent;
class IEvent;
class IEventReceiver;
namespace AI::RuntimeRig {
class IRigCollection;
}

// The lists the scene keeps beside the tree, of the nodes every view's draw tests
// against the view: the lights and the projectors.
enum class SceneList : int32_t { None = 0, Lights = 1, Projectors = 2 };

// The part a node plays, for the folders below its class's own (the world's ground and
// bullet impacts, the objects' weapons and bullets, the AI's objectives), which may not
// name the class: a player (a multiplayer one apart), a computer-controlled soldier or
// a vehicle.
enum class SceneRole : int32_t { None = 0, Player = 1, MultiplayerPlayer = 2, Soldier = 3, Vehicle = 4 };

namespace InheritFromParent {
// Position: only the parent's position is inherited; All: the whole transform.
enum Type : int32_t { All = 0, Position = 1 };
}  // namespace InheritFromParent

namespace KeepTransform {
// World: the world transform stays (local-to-parent recomputed); Local: the
// local-to-parent matrix stays (the node moves with the new parent).
enum Type : int32_t { World = 0, Local = 1 };
}  // namespace KeepTransform

class SceneNode;
// Called after each recomputation of a node's local-to-world matrix.
using LocalToWorldUpdatedCallback = void (*)(SceneNode&);

class SceneNode : public IObserver {
 public:
  constexpr SceneNode() = default;
  // A node that goes while still linked leaves its parent's child list, and its
  // children lose their parent, while both ends are still whole scene nodes.
  ~SceneNode() override;

  void MarkForDestruction(int frameDelay) override;
  // Destroys the node; the destructor queue calls it. A node that is owned elsewhere
  // (embedded in another object, on the stack, in a pool) is destroyed by its owner:
  // the base does nothing.
  void Destroy() override {}
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;

  // Frame hooks; dt in frames of 1/59.94 s.
  virtual void BeginUpdate(float dt);
  virtual void UpdateAI(float) {}
  virtual void OnCollision(const CCollision&) {}
  virtual void HandleBulletCollision(CBullet&, const CCollision&) {}
  virtual void PostUpdate(float dt);

  virtual CVector3 GetWorldLinearVelocity() const { return {0.0f, 0.0f, 0.0f}; }
  virtual void GetCentroid(CVector3& centroid) const { centroid = m_localToWorld.GetPos(); }
  // False (matrix untouched) when the node has no such attach point.
  virtual bool GetAttachPointMatrix(unsigned int, CMatrix&) { return false; }
  // The node's collision id (scene/CollisionGroups.h).
  virtual uint32_t GetCollisionId() const { return CLSN_ID_NONE; }
  virtual void SetCollisionId(uint32_t) {}
  virtual IEventReceiver* GetEventReceiver() { return nullptr; }
  virtual const IEventReceiver* GetEventReceiver() const { return nullptr; }
  virtual void TriggerScriptEvent(int, void*) {}
  virtual BSObject* GetScriptObject() const { return nullptr; }
  virtual bool DontFirePropTriggers() const { return false; }

  // The node as a kind of a folder above the scene (scene/SceneNodeKind.h): the address
  // of the kind's class or interface within the node, which SceneNodeCast converts
  // back, or null when the node is not of that kind. A class of a kind answers its own
  // kinds and passes the others to its base.
  virtual void* AsKind(const SceneNodeKind&) { return nullptr; }
  const void* AsKind(const SceneNodeKind& kind) const { return const_cast<SceneNode*>(this)->AsKind(kind); }
  // The scene's own kinds.
  virtual CBullet* AsBullet() { return nullptr; }
  virtual const CBullet* AsBullet() const { return nullptr; }
  // The list of the scene the node belongs to besides the tree.
  virtual SceneList GetSceneList() const { return SceneList::None; }
  virtual SceneRole GetRole() const { return SceneRole::None; }
  // The rigs that ride on the node (a vehicle's or smart object's seats and places), or
  // null.
  virtual AI::RuntimeRig::IRigCollection* GetRigCollection() const { return nullptr; }
  bool IsPlayerRole() const {
    return GetRole() == SceneRole::Player || GetRole() == SceneRole::MultiplayerPlayer;
  }

  virtual void SerializeSaveData() {}
  virtual void ApplyForceTo(const CVector3&, float, float) {}

  // Transforms. SetTMLocalToParent recomputes the world matrices of the node and its
  // subtree; SetTMLocalToWorld goes through it.
  virtual void SetTMLocalToWorld(const CMatrix& matrix);
  virtual void SetTMLocalToParent(const CMatrix& matrix);
  // True when the node can refine a ray hit against its own shape.
  virtual bool IsThereSecondLevelCastRay() { return false; }
  virtual bool SecondLevelCastRay(const CVector3&, const CVector3&, float&, int) { return false; }
  // m x local-to-world (m in the node's own frame) and local-to-world x m (m in world
  // space), through SetTMLocalToWorld.
  virtual void PreTransform(const CMatrix& matrix);
  virtual void Transform(const CMatrix& matrix);
  // Move, Rotate, Pitch, Roll, Yaw and SetBasis change only the local-to-world matrix:
  // local-to-parent and the children follow at the next world-matrix update.
  virtual void Move(const CVector3& offset);
  // About the node's own position; the axis is taken as given.
  virtual void Rotate(const CVector3& axis, float angle);
  virtual void Pitch(float angle);
  virtual void Roll(float angle);
  virtual void Yaw(float angle);
  // Writes the position, then SetTMLocalToWorld (the subtree follows).
  virtual void SetPosition(const CVector3& position);
  virtual void SetBasis(const CVector3& right, const CVector3& front, const CVector3& up);
  virtual void Orthonormalize();
  virtual void EnterLightVolume(unsigned short) {}
  virtual void ExitLightVolume(unsigned short) {}
  virtual unsigned short GetLightVolume(const CVector3&) { return 0; }
  virtual void GetShadowDir(CVector3&) {}
  virtual uint32_t GetShadowColor() const { return 0; }
  virtual const char* GetName() const { return nullptr; }
  virtual int GetTeam() const { return 0; }
  virtual bool CanHandleDamage() const { return false; }
  virtual void HandleDamage(const DamageEvent&) {}
  virtual bool IsTheRootNode() const { return false; }

  // Asks the scene to attach this node under the parent. KeepTransform::World keeps
  // the world transform; KeepTransform::Local keeps local-to-parent.
  void Attach(SceneNode& parent, InheritFromParent::Type inherit, KeepTransform::Type keep);
  // Attaches with the given matrix as the new local-to-parent matrix.
  void Attach(SceneNode& parent, InheritFromParent::Type inherit, const CMatrix& offset);
  // Attaches at the parent's attach point (identity when the parent has none).
  void Attach(SceneNode& parent, InheritFromParent::Type inherit, unsigned int attachPoint);
  // Attaches under the root, keeping the world transform.
  void Detach();

  const CMatrix& GetTMLocalToWorld() const { return m_localToWorld; }
  const CMatrix& GetTMLocalToParent() const { return m_localToParent; }
  CVector3 GetPosition() const { return m_localToWorld.GetPos(); }
  void GetRightward(CVector3& v) const { v = m_localToWorld.GetRight(); }
  void GetForward(CVector3& v) const { v = m_localToWorld.GetFront(); }
  void GetUpward(CVector3& v) const { v = m_localToWorld.GetUp(); }
  // Delivers the event to this node's receiver, then to each child's family.
  void SendEventToFamily(IEvent& event);

  SceneNode* GetParent() const { return m_parent; }
  SceneNode* GetFirstChild() const { return m_firstChild; }
  SceneNode* GetPrevSibling() const { return m_prevSibling; }
  SceneNode* GetNextSibling() const { return m_nextSibling; }
  InheritFromParent::Type GetInheritType() const { return m_inheritType; }
  void SetLocalToWorldUpdatedCallback(LocalToWorldUpdatedCallback callback) { m_localToWorldUpdated = callback; }

  // Raised by the scene's update on the frames whose BeginUpdate re-orthonormalises
  // node matrices.
  static bool s_normalizeThisFrame;

 private:
  friend class CScene;

  // Runs the world-matrix update for this node and its subtree.
  void UpdateWorldMatrices();
  // Unlinks the node from its parent's child list (the links stay for the caller).
  void UnlinkFromSiblings();
  // Inserts the node as the parent's first child.
  void LinkAsFirstChild(SceneNode& parent);

  SceneNode* m_parent = nullptr;
  SceneNode* m_firstChild = nullptr;
  SceneNode* m_prevSibling = nullptr;
  SceneNode* m_nextSibling = nullptr;
  LocalToWorldUpdatedCallback m_localToWorldUpdated = nullptr;
  InheritFromParent::Type m_inheritType = InheritFromParent::All;
  CMatrix m_localToWorld{true};
  CMatrix m_localToParent{true};
  // The scene's light or projector list runs through these links of its members.
  SceneNode* m_sceneListPrevious = nullptr;
  SceneNode* m_sceneListNext = nullptr;
};

// The one root of the tree, embedded at the start of the scene.
class RootNode : public SceneNode {
 public:
  constexpr RootNode() = default;
  void Destroy() override {}
  bool IsTheRootNode() const override { return true; }
};

// Depth-first pre-order walk. Started at the root it covers the whole tree; started
// elsewhere it goes on into the rest of the tree after the node's subtree.
class CSceneTreeNodeIter {
 public:
  explicit CSceneTreeNodeIter(SceneNode* start) : m_current(start) {}
  SceneNode* Get() const { return m_current; }
  SceneNode* operator->() const { return m_current; }
  SceneNode& operator*() const { return *m_current; }
  explicit operator bool() const { return m_current != nullptr; }
  CSceneTreeNodeIter& operator++();

 private:
  SceneNode* m_current;
};

// The node as the kind `Kind` of a folder above the scene (a class or interface with a
// `kSceneNodeKind`), or null when it is not of that kind or null itself.
template <class Kind>
Kind* SceneNodeCast(SceneNode* node) {
  return node != nullptr ? static_cast<Kind*>(node->AsKind(Kind::kSceneNodeKind)) : nullptr;
}
template <class Kind>
const Kind* SceneNodeCast(const SceneNode* node) {
  return node != nullptr ? static_cast<const Kind*>(node->AsKind(Kind::kSceneNodeKind)) : nullptr;
}
