#pragma once
// The rig itself: a placed, template or dynamic rig of a definition. Placed and
// template rigs live in the rig manager's array; dynamic rigs (made by CreateRig and
// for collection instances) are allocated one by one. A rig that goes tells its
// locking controller, leaves the path finder and empties the rig query cache. Main
// thread only.

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "core/ClassAllocation.h"

namespace AI::RuntimeRig {

struct RigDefinition;
class RigCollectionPrivate;

class RigInstancePrivate : public IRigInstance {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  RigInstancePrivate() = default;
  ~RigInstancePrivate() override;
  RigInstancePrivate(const RigInstancePrivate&) = delete;
  RigInstancePrivate& operator=(const RigInstancePrivate&) = delete;

  // IAreaPathNodeObject
  uint32_t PNO_GetType() const override { return Pathfinding::kRigPathNodeType; }
  CVector3 PNO_GetPosition() const override { return m_position; }
  void PNO_SetNext(Pathfinding::IAreaPathNodeObject* next) override { m_nextObject = next; }
  void PNO_SetPrev(Pathfinding::IAreaPathNodeObject* previous) override { m_previousObject = previous; }
  Pathfinding::IAreaPathNodeObject* PNO_GetNext() const override { return m_nextObject; }
  Pathfinding::IAreaPathNodeObject* PNO_GetPrev() const override { return m_previousObject; }

  // IRigInstance
  void SetPosition(const CVector3& position) override;
  void SetLocalToWorld(const CMatrix& matrix) override;
  uint32_t GetAnimPackage(int index) const override;
  uint32_t GetType() const override;
  void GetPosition(CVector3& out) const override { out = m_position; }
  void GetRotation(CQuaternion& out) const override { out = m_rotation; }
  float GetOrientation() const override;
  IRigInstance* GetNeighbor(Neighbor side) override { return side == kLeftNeighbor ? m_left : m_right; }
  const IRigInstance* GetNeighbor(Neighbor side) const override { return side == kLeftNeighbor ? m_left : m_right; }
  IRigInstance* GetTemplate() const override { return m_template; }
  uint32_t GetName() const override;
  void GetEntries(RigAliasQuery& query) const override;
  void GetExits(RigAliasQuery& query) const override;
  uint32_t SetFlags(uint32_t flags) override;
  uint32_t RemoveFlags(uint32_t flags) override;
  uint32_t GetFlags() const override { return m_flags; }
  RigController* GetLockedBy() override { return m_lockedBy; }
  const RigController* GetLockedBy() const override { return m_lockedBy; }
  IEventReceiver* GetEventReceiver() const override { return m_eventReceiver; }
  IEventReceiver* SetEventReceiver(IEventReceiver* receiver) override;
  float GetRadius() const override;
  void SetSearchNode(Pathfinding::BridgeSearchNode* node) override { m_searchNode = node; }
  Pathfinding::BridgeSearchNode* GetSearchNode() const override { return m_searchNode; }
  RigController* SetLockedBy(RigController* controller) override;
  void LinkLockedRig(IRigInstance* rig) override { m_linkLocked = rig; }
  IRigInstance* GetLinkLockedRig() const override { return m_linkLocked; }
  void ClearLinkLockedRig() override { m_linkLocked = nullptr; }

  // The rig's frame: its rotation and position.
  void GetMatrix(CMatrix& matrix) const;
  void SetRotation(const CQuaternion& rotation) { m_rotation = rotation; }
  // Sets the place without the template's frame (loading, copies).
  void SetRawPosition(const CVector3& position) { m_position = position; }
  void SetNameId(uint32_t name) { m_nameId = name; }
  uint32_t GetNameId() const { return m_nameId; }
  void SetRawFlags(uint32_t flags) { m_flags = flags; }
  const RigDefinition* GetDefinition() const { return m_definition; }
  void SetDefinition(const RigDefinition* definition) { m_definition = definition; }
  void SetTemplate(RigInstancePrivate* rigTemplate) { m_template = rigTemplate; }
  RigInstancePrivate* GetTemplateRig() const { return m_template; }
  void SetNeighbor(Neighbor side, IRigInstance* rig) { (side == kLeftNeighbor ? m_left : m_right) = rig; }
  // Neighbour names as the record gives them, resolved at fix-up.
  uint32_t neighbourNames[2] = {0, 0};
  // The collection list.
  RigInstancePrivate* GetNextInCollection() const { return m_nextInCollection; }
  void SetNextInCollection(RigInstancePrivate* rig) { m_nextInCollection = rig; }
  RigCollectionPrivate* GetCollection() const { return m_collection; }
  void SetCollection(RigCollectionPrivate* collection) { m_collection = collection; }
  // A template rig's latest copy in a collection instance.
  RigInstancePrivate* GetLatestCopy() const { return m_latestCopy; }
  void SetLatestCopy(RigInstancePrivate* rig) { m_latestCopy = rig; }
  // The dynamic-rig list of the manager.
  RigInstancePrivate* nextDynamic = nullptr;
  RigInstancePrivate* previousDynamic = nullptr;
  // Leaves the path finder's list without touching the flags.
  void RemoveFromPathfinder();
  void SetOwner(IRigOwner* owner) override { m_owner = owner; }

 private:
  void FillAliases(const struct AliasDefinition* aliases, uint32_t count, RigAliasQuery& query) const;

  uint32_t m_nameId = 0;
  uint32_t m_flags = 0;
  RigInstancePrivate* m_template = nullptr;
  CQuaternion m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  IRigInstance* m_left = nullptr;
  IRigInstance* m_right = nullptr;
  RigController* m_lockedBy = nullptr;
  IEventReceiver* m_eventReceiver = nullptr;
  RigInstancePrivate* m_nextInCollection = nullptr;
  RigCollectionPrivate* m_collection = nullptr;
  const RigDefinition* m_definition = nullptr;
  IRigInstance* m_linkLocked = nullptr;
  Pathfinding::IAreaPathNodeObject* m_nextObject = nullptr;
  Pathfinding::IAreaPathNodeObject* m_previousObject = nullptr;
  Pathfinding::BridgeSearchNode* m_searchNode = nullptr;
  RigInstancePrivate* m_latestCopy = nullptr;
  IRigOwner* m_owner = nullptr;
};

}  // namespace AI::RuntimeRig
