#include "scene/SceneNode.h"

#include <cmath>

#include "game/EventReceivers.h"
#include "scene/CScene.h"

bool SceneNode::s_normalizeThisFrame = false;

namespace {

// A NaN, an infinity or a subnormal: zero and normal numbers pass.
bool IsBadElement(float value) {
  const int kind = std::fpclassify(value);
  return kind != FP_NORMAL && kind != FP_ZERO;
}

bool IsRootOrNull(const SceneNode* node) { return node == nullptr || node->IsTheRootNode(); }

}  // namespace

SceneNode::~SceneNode() {
  for (SceneNode* child = m_firstChild; child != nullptr;) {
    SceneNode* next = child->m_nextSibling;
    if (child->GetObservedSubject() == this) child->Observe(nullptr);
    if (child->m_parent == this) child->m_parent = nullptr;
    child->m_prevSibling = nullptr;
    child->m_nextSibling = nullptr;
    child = next;
  }
  m_firstChild = nullptr;
  if (m_parent != nullptr) {
    if (GetObservedSubject() == m_parent) Observe(nullptr);
    UnlinkFromSiblings();
    m_parent = nullptr;
  }
}

void SceneNode::MarkForDestruction(int frameDelay) {
  Observe(nullptr);
  ISubject::MarkForDestruction(frameDelay);
  CScene::g_scene.Remove(*this);
}

void SceneNode::HandleEvent(ISubject* subject, ESubjectEvent event) {
  if (subject != GetObservedSubject()) return;
  if (event == SUBJECT_EVENT_DESTROYED) {
    // The parent is going away: never keep a reference to it.
    Observe(nullptr);
    if (m_parent != nullptr && static_cast<ISubject*>(m_parent) == subject) {
      UnlinkFromSiblings();
      m_parent = nullptr;
    }
    return;
  }
  if (event != SUBJECT_EVENT_MARKED_FOR_DESTRUCTION || subject != static_cast<ISubject*>(m_parent)) return;
  SceneNode* grandparent = m_parent->m_parent;
  if (grandparent == nullptr) {
    // The dying parent is out of the tree: leave its child list and stop observing it.
    Observe(nullptr);
    UnlinkFromSiblings();
    m_parent = nullptr;
    return;
  }
  if (grandparent->IsTheRootNode()) {
    Detach();
  } else {
    CScene::g_scene.Attach(*this, *grandparent, m_inheritType, KeepTransform::World, m_localToParent);
  }
}

void SceneNode::BeginUpdate(float) {
  if (!s_normalizeThisFrame) return;
  m_localToWorld.Orthonormalize();
  m_localToParent.Orthonormalize();
}

void SceneNode::PostUpdate(float) {}

void SceneNode::UpdateWorldMatrices() {
  if (m_inheritType == InheritFromParent::Position) {
    m_localToWorld = m_localToParent;
    if (!IsRootOrNull(m_parent)) {
      m_localToWorld.SetPos(m_parent->m_localToWorld.TransformPoint(m_localToParent.GetPos()));
    }
  } else if (IsRootOrNull(m_parent)) {
    m_localToWorld = m_localToParent;
  } else {
    m_localToWorld.Multiply(m_localToParent, m_parent->m_localToWorld);
  }
  if (IsBadElement(m_localToWorld.m[0][0]) || IsBadElement(m_localToParent.m[0][0])) {
    m_localToWorld = CMatrix(true);
    m_localToParent = CMatrix(true);
  }
  if (m_localToWorldUpdated != nullptr) m_localToWorldUpdated(*this);
  for (SceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) child->UpdateWorldMatrices();
}

void SceneNode::SetTMLocalToParent(const CMatrix& matrix) {
  m_localToParent = matrix;
  UpdateWorldMatrices();
}

void SceneNode::SetTMLocalToWorld(const CMatrix& matrix) {
  if (IsRootOrNull(m_parent)) {
    SetTMLocalToParent(matrix);
    return;
  }
  CMatrix inverseParent;
  inverseParent.FastInverse(m_parent->m_localToWorld);
  CMatrix local;
  local.Multiply(matrix, inverseParent);
  SetTMLocalToParent(local);
}

void SceneNode::PreTransform(const CMatrix& matrix) {
  CMatrix result;
  result.Multiply(matrix, m_localToWorld);
  SetTMLocalToWorld(result);
}

void SceneNode::Transform(const CMatrix& matrix) {
  CMatrix result;
  result.Multiply(m_localToWorld, matrix);
  SetTMLocalToWorld(result);
}

void SceneNode::Move(const CVector3& offset) { m_localToWorld.Translate(offset); }

void SceneNode::Rotate(const CVector3& axis, float angle) {
  const CVector3 position = m_localToWorld.GetPos();
  m_localToWorld.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  CMatrix rotation;
  rotation.BuildRot(axis, angle);
  m_localToWorld.PreMultiply(rotation);
  m_localToWorld.SetPos(position);
}

void SceneNode::Pitch(float angle) { m_localToWorld.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -angle); }
void SceneNode::Roll(float angle) { m_localToWorld.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -angle); }
void SceneNode::Yaw(float angle) { m_localToWorld.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -angle); }

void SceneNode::SetPosition(const CVector3& position) {
  m_localToWorld.SetPos(position);
  const CMatrix world = m_localToWorld;
  SetTMLocalToWorld(world);
}

void SceneNode::SetBasis(const CVector3& right, const CVector3& front, const CVector3& up) {
  m_localToWorld.SetRight(right);
  m_localToWorld.SetFront(front);
  m_localToWorld.SetUp(up);
}

void SceneNode::Orthonormalize() {
  m_localToWorld.Orthonormalize();
  m_localToParent.Orthonormalize();
}

void SceneNode::Attach(SceneNode& parent, InheritFromParent::Type inherit, KeepTransform::Type keep) {
  CScene::g_scene.Attach(*this, parent, inherit, keep, m_localToParent);
}

void SceneNode::Attach(SceneNode& parent, InheritFromParent::Type inherit, const CMatrix& offset) {
  CScene::g_scene.Attach(*this, parent, inherit, KeepTransform::Local, offset);
}

void SceneNode::Attach(SceneNode& parent, InheritFromParent::Type inherit, unsigned int attachPoint) {
  CMatrix offset(true);
  parent.GetAttachPointMatrix(attachPoint, offset);
  CScene::g_scene.Attach(*this, parent, inherit, KeepTransform::Local, offset);
}

void SceneNode::Detach() {
  CScene::g_scene.Attach(*this, CScene::g_scene.GetRoot(), InheritFromParent::All, KeepTransform::World,
                         m_localToParent);
}

void SceneNode::SendEventToFamily(IEvent& event) {
  if (IEventReceiver* receiver = GetEventReceiver()) receiver->HandleEventOrMessage(event);
  for (SceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) child->SendEventToFamily(event);
}

void SceneNode::UnlinkFromSiblings() {
  if (m_prevSibling != nullptr) {
    m_prevSibling->m_nextSibling = m_nextSibling;
  } else if (m_parent != nullptr && m_parent->m_firstChild == this) {
    m_parent->m_firstChild = m_nextSibling;
  }
  if (m_nextSibling != nullptr) m_nextSibling->m_prevSibling = m_prevSibling;
  m_prevSibling = nullptr;
  m_nextSibling = nullptr;
}

void SceneNode::LinkAsFirstChild(SceneNode& parent) {
  m_prevSibling = nullptr;
  m_nextSibling = parent.m_firstChild;
  if (parent.m_firstChild != nullptr) parent.m_firstChild->m_prevSibling = this;
  parent.m_firstChild = this;
  m_parent = &parent;
}

CSceneTreeNodeIter& CSceneTreeNodeIter::operator++() {
  if (m_current == nullptr) return *this;
  if (m_current->GetFirstChild() != nullptr) {
    m_current = m_current->GetFirstChild();
    return *this;
  }
  for (SceneNode* node = m_current; node != nullptr; node = node->GetParent()) {
    if (node->GetNextSibling() != nullptr) {
      m_current = node->GetNextSibling();
      return *this;
    }
  }
  m_current = nullptr;
  return *this;
}
