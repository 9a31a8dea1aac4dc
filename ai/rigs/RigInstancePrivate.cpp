/*
 * Stores a rig's place and answers questions about it from its definition, such as its type,
 * radius and world-space entry and exit aliases. A rig with a template is placed relative to that
 * template, while one without is placed as given; aliases are worked out from the stored rotation
 * and position at each request. Setting or removing the registered flag also puts the rig into the
 * path finder's list or takes it out. Other objects hold bare pointers to a rig, so the destructor
 * notifies them before the memory goes.
 */
#include "ai/rigs/RigInstancePrivate.h"


#include "ai/nav/BridgeSearchNode.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigController.h"
#include "ai/rigs/RigDefinition.h"
#include "ai/rigs/RigManager.h"

namespace AI::RuntimeRig {

namespace {

// The position is set last, so it stands whatever GetMatrix leaves in the translation.
void FrameOf(const CQuaternion& rotation, const CVector3& position, CMatrix& matrix) {
  rotation.GetMatrix(matrix);
  matrix.SetPos(position);
}

}  // namespace

RigInstancePrivate::~RigInstancePrivate() {
  // Cached query results hold rig pointers, so they must not outlive the rig; the manager may not
  // exist, hence the test.
  if (RigManager* manager = RigManager::GetSingleton()) manager->ClearQueryCache();
  if (m_lockedBy != nullptr) {
    RigController* holder = m_lockedBy;
    // m_lockedBy is still set during this call and is cleared afterwards, whatever the controller
    // does.
    holder->RigDestroyed(this);
    m_lockedBy = nullptr;
  }
  if (m_owner != nullptr) m_owner->OwnedRigDestroyed(this);
  if (m_searchNode != nullptr) m_searchNode->ForgetRig();
  // The path finder's last path may cross the rig through a node the rig no longer
  // points at: that node must not call the rig once it is gone.
  Pathfinding::PathfinderManager::Instance()->ForgetRig(this);
  RemoveFromPathfinder();
}

void RigInstancePrivate::RemoveFromPathfinder() {
  if (m_previousObject != nullptr || m_nextObject != nullptr)
    Pathfinding::PathfinderManager::Instance()->RemovedAreaPathNodeObject(this);
}

void RigInstancePrivate::GetMatrix(CMatrix& matrix) const { FrameOf(m_rotation, m_position, matrix); }

// With a template, the argument is a point in the template's frame: for an unturned template at
// (2, 0, 0), passing (1, 0, 0) stores (3, 0, 0). The rotation is left as it was.
void RigInstancePrivate::SetPosition(const CVector3& position) {
  if (m_template == nullptr) {
    m_position = position;
    return;
  }
  CMatrix frame;
  m_template->GetMatrix(frame);
  m_position = frame.TransformPoint(position);
}

// Starts from the template's place, not the rig's current one, so repeated calls do not add up.
// With a template at (2, 0, 0), an unturned matrix at (10, 5, 0) stores (12, 5, 0).
void RigInstancePrivate::SetLocalToWorld(const CMatrix& matrix) {
  CQuaternion rotation;
  rotation.SetFromMatrix(matrix);
  if (m_template == nullptr) {
    m_position = matrix.GetPos();
    m_rotation = rotation;
    return;
  }
  CVector3 templatePosition;
  CQuaternion templateRotation;
  m_template->GetPosition(templatePosition);
  m_template->GetRotation(templateRotation);
  m_position = matrix.TransformPoint(templatePosition);
  // Outer rotation first, inner second, as in FillAliases; quaternion products do not commute, so
  // swapping them gives a different turn.
  m_rotation.Multiply(rotation, templateRotation);
}

uint32_t RigInstancePrivate::GetAnimPackage(int index) const {
  if (m_definition == nullptr || index < 0 || index >= RigDefinition::kNumAnimPackages) return 0;
  return m_definition->animPackages[index];
}

uint32_t RigInstancePrivate::GetType() const { return m_definition != nullptr ? m_definition->typeId : 0; }

uint32_t RigInstancePrivate::GetName() const { return m_definition != nullptr ? m_definition->nameId : 0; }

float RigInstancePrivate::GetRadius() const { return m_definition != nullptr ? m_definition->radius : 0.0f; }

float RigInstancePrivate::GetOrientation() const {
  CMatrix matrix;
  m_rotation.GetMatrix(matrix);
  float a = 0.0f, b = 0.0f, c = 0.0f;
  matrix.ToEulerXYZ(a, b, c);
  return c;
}

// Takes the aliases from the rig's frame to the world. The count must fit the query's alias array,
// as it is not checked here.
void RigInstancePrivate::FillAliases(const AliasDefinition* aliases, uint32_t count, RigAliasQuery& query) const {
  CMatrix frame;
  GetMatrix(frame);
  query.count = count;
  for (uint32_t i = 0; i < count; ++i) {
    const AliasDefinition& alias = aliases[i];
    RigAlias& out = query.aliases[i];
    out.position = frame.TransformPoint(alias.position);
    out.rotation.Multiply(m_rotation, alias.rotation);
    out.flags = alias.flags;
    out.animationId = alias.animationId;
    out.pose = alias.poseId;
  }
}

void RigInstancePrivate::GetEntries(RigAliasQuery& query) const {
  if (m_definition == nullptr || m_definition->entries == nullptr) {
    // Only the count is reset; the alias slots keep their old contents, so readers must go by the
    // count.
    query.count = 0;
    return;
  }
  FillAliases(m_definition->entries, m_definition->UsableEntries(), query);
}

void RigInstancePrivate::GetExits(RigAliasQuery& query) const {
  if (m_definition == nullptr || m_definition->exits == nullptr) {
    query.count = 0;
    return;
  }
  FillAliases(m_definition->exits, m_definition->UsableExits(), query);
}

uint32_t RigInstancePrivate::SetFlags(uint32_t flags) {
  const uint32_t previous = m_flags;
  m_flags |= flags;
  if ((flags & RigFlags::kRegistered) != 0) {
    Pathfinding::PathfinderManager* pathfinder = Pathfinding::PathfinderManager::Instance();
    // Taken out before being added, so that setting kRegistered again does not link the rig twice
    // through its single pair of list pointers.
    pathfinder->RemovedAreaPathNodeObject(this);
    pathfinder->AddAreaPathNodeObject(this);
  }
  return previous;
}

uint32_t RigInstancePrivate::RemoveFlags(uint32_t flags) {
  const uint32_t previous = m_flags;
  m_flags &= ~flags;
  // Tests the bits passed in, not the previous flags, so the path finder is called even if the rig
  // was not marked registered.
  if ((flags & RigFlags::kRegistered) != 0) Pathfinding::PathfinderManager::Instance()->RemovedAreaPathNodeObject(this);
  return previous;
}

IEventReceiver* RigInstancePrivate::SetEventReceiver(IEventReceiver* receiver) {
  IEventReceiver* previous = m_eventReceiver;
  m_eventReceiver = receiver;
  return previous;
}

RigController* RigInstancePrivate::SetLockedBy(RigController* controller) {
  RigController* previous = m_lockedBy;
  m_lockedBy = controller;
  return previous;
}

}  // namespace AI::RuntimeRig
