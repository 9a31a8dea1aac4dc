/*
 * Keeps a group of rigs as a singly linked list and passes flags, event receiver and placement on
 * to its members. A live collection and its scene node point at each other, and whichever is
 * destroyed first clears the other's pointer. Movement flows from the node's begin-update through
 * SetLocalToWorld to the rigs.
 */
#include "ai/rigs/RigCollectionPrivate.h"

#include "ai/rigs/RigInstancePrivate.h"

namespace AI::RuntimeRig {

RigCollectionSceneNode::~RigCollectionSceneNode() {
  if (m_collection != nullptr) m_collection->SetSceneNode(nullptr);
}

void RigCollectionSceneNode::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (m_collection != nullptr) m_collection->SetLocalToWorld(GetTMLocalToWorld());
}

IRigCollection* RigCollectionSceneNode::GetRigCollection() const { return m_collection; }

RigCollectionPrivate::~RigCollectionPrivate() {
  if (m_sceneNode != nullptr) {
    // Cut the link first, or the node's destructor would later call SetSceneNode on a collection
    // that is gone.
    m_sceneNode->ForgetCollection();
    m_sceneNode->MarkForDestruction(0);
    m_sceneNode = nullptr;
  }
}

void RigCollectionPrivate::CopyRecordOf(const RigCollectionPrivate& source) {
  nameId = source.nameId;
  m_flags = source.m_flags;
  radius = source.radius;
  rotation = source.rotation;
  m_position = source.m_position;
  rigCount = source.rigCount;
  m_firstRig = nullptr;
}

// Pushing A, B, C lists them as C, B, A. The link lives in the rig, so a rig can be in one list at
// a time.
void RigCollectionPrivate::PushRig(RigInstancePrivate* rig) {
  rig->SetNextInCollection(m_firstRig);
  rig->SetCollection(this);
  m_firstRig = rig;
}

IRigInstance* RigCollectionPrivate::GetFirstRig() const { return m_firstRig; }

IRigInstance* RigCollectionPrivate::GetNextRig(const IRigInstance* rig) const {
  return rig != nullptr ? static_cast<const RigInstancePrivate*>(rig)->GetNextInCollection() : nullptr;
}

void RigCollectionPrivate::SetFlags(uint32_t flags) {
  m_flags |= flags;
  for (RigInstancePrivate* rig = m_firstRig; rig != nullptr; rig = rig->GetNextInCollection()) rig->SetFlags(flags);
}

void RigCollectionPrivate::RemoveFlags(uint32_t flags) {
  m_flags &= ~flags;
  for (RigInstancePrivate* rig = m_firstRig; rig != nullptr; rig = rig->GetNextInCollection()) rig->RemoveFlags(flags);
}

void RigCollectionPrivate::SetEventReceiver(IEventReceiver* receiver) {
  for (RigInstancePrivate* rig = m_firstRig; rig != nullptr; rig = rig->GetNextInCollection())
    rig->SetEventReceiver(receiver);
}

void RigCollectionPrivate::SetLocalToWorld(const CMatrix& matrix) {
  m_position = matrix.GetPos();
  rotation.SetFromMatrix(matrix);
  const bool reregister = (m_flags & kReregisterOnMove) != 0;
  for (RigInstancePrivate* rig = m_firstRig; rig != nullptr; rig = rig->GetNextInCollection()) {
    // A rig leaves the pathfinder before it moves and registers again at its new place; one
    // without kRegistered stays out.
    if (reregister) rig->RemoveFromPathfinder();
    rig->SetLocalToWorld(matrix);
    if (reregister && (rig->GetFlags() & RigFlags::kRegistered) != 0) rig->SetFlags(RigFlags::kRegistered);
  }
  // Cleared after one pass, so later moves skip the costly registration until the flag is set
  // again.
  m_flags &= ~kReregisterOnMove;
}

}  // namespace AI::RuntimeRig
