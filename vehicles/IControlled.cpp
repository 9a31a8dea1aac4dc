/*
 * Keeps the controllers in a doubly linked list threaded through a fixed node array, with the
 * unused nodes on a singly linked free list. Adding takes a node from the free list, unlinking
 * gives it back. The per-frame calls look controllers up by index, so no node pointer is held
 * across a controller's call.
 */
#include "vehicles/IControlled.h"

IControlled::IControlled() {
  // Pushed from last to first, so m_nodes[0] is handed out first.
  for (int i = kMaxControllers - 1; i >= 0; --i) {
    m_nodes[i].next = m_freeHead;
    m_freeHead = &m_nodes[i];
  }
}

IControlled::~IControlled() {
  while (m_first != nullptr) {
    Node& node = *m_first;
    IControlContext* controller = node.value;
    // Unlinked before the delete, so the list never holds a destroyed controller.
    Unlink(node);
    delete controller;
  }
}

IControlled::Node* IControlled::TakeFreeNode() {
  Node* node = m_freeHead;
  if (node != nullptr) m_freeHead = node->next;
  return node;
}

void IControlled::Unlink(Node& node) {
  (node.previous != nullptr ? node.previous->next : m_first) = node.next;
  (node.next != nullptr ? node.next->previous : m_last) = node.previous;
  node.previous = nullptr;
  node.value = nullptr;
  node.next = m_freeHead;
  m_freeHead = &node;
  --m_count;
}

bool IControlled::AddController(IControlContext* controller) {
  if (controller == nullptr) return false;
  Node* node = TakeFreeNode();
  if (node == nullptr) return false;
  node->value = controller;
  node->previous = m_last;
  node->next = nullptr;
  (m_last != nullptr ? m_last->next : m_first) = node;
  m_last = node;
  ++m_count;
  return true;
}

void IControlled::RemoveController(IControlContext* controller) {
  if (controller == nullptr) return;
  for (Node* node = m_first; node != nullptr; node = node->next) {
    if (node->value == controller) {
      Unlink(*node);
      break;
    }
  }
  delete controller;
}

void IControlled::InheritControllers(IControlled& other) {
  if (&other == this) return;
  Node* node = other.m_first;
  while (node != nullptr && m_freeHead != nullptr) {
    // Read before Unlink, which points the node's next into the free list; the value likewise has
    // to be added before Unlink clears it.
    Node* next = node->next;
    AddController(node->value);
    other.Unlink(*node);
    node = next;
  }
}

IControlContext* IControlled::GetController(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  const Node* node = m_first;
  for (int i = 0; i < index; ++i) node = node->next;
  return node->value;
}

void IControlled::PreUpdateControllers(float frames) {
  const int count = m_count;
  for (int index = 0; index < count; ++index) {
    IControlContext* controller = GetController(index);
    if (controller == nullptr) break;
    controller->PreUpdate(this, frames);
    // If the first of three removes itself, the count is 2 instead of 3 and the other two get no
    // PreUpdate this frame.
    if (m_count != count) break;
  }
}

void IControlled::PostUpdateControllers() {
  for (int index = 0; index < m_count; ++index) GetController(index)->PostUpdate(this);
}
