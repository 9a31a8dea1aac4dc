/*
 * Keeps the open nodes of a search ordered so that the cheapest is in slot 1. Nodes move through
 * Place, which writes the array and the node's own slot number together; ReplaceElement relies on
 * that number to find a node without a search.
 */
#include "ai/nav/SearchNodeQueue.h"

#include "ai/nav/SearchNode.h"
#include "core/Print.h"

namespace AI::Pathfinding {

void SearchNodeQueue::Place(uint32_t slot, SearchNode* node) {
  m_slots[slot] = node;
  node->SetQueueSlot(slot);
}

void SearchNodeQueue::SiftUp(uint32_t slot) {
  SearchNode* node = m_slots[slot];
  while (slot > 1 && node->GetTotalCost() < m_slots[slot / 2]->GetTotalCost()) {
    Place(slot, m_slots[slot / 2]);
    slot /= 2;
  }
  Place(slot, node);
}

bool SearchNodeQueue::SiftDown(uint32_t slot) {
  SearchNode* node = m_slots[slot];
  const uint32_t start = slot;
  for (;;) {
    uint32_t child = slot * 2;
    if (child >= m_count) break;
    if (child + 1 < m_count && m_slots[child + 1]->GetTotalCost() < m_slots[child]->GetTotalCost()) ++child;
    // An equal child still moves up, whereas SiftUp stops at an equal parent.
    if (node->GetTotalCost() < m_slots[child]->GetTotalCost()) break;
    Place(slot, m_slots[child]);
    slot = child;
  }
  Place(slot, node);
  return slot != start;
}

bool SearchNodeQueue::Insert(SearchNode* node) {
  if (m_count >= kSlots) {
    PRINT_string(PRINT_CHANNEL_ALERT, "A* Pathfinding: the search queue is full (%u nodes); a node is dropped.\n",
                 kSlots - 1);
    node->SetQueueSlot(0);
    node->DeleteNode();
    return false;
  }
  Place(m_count, node);
  ++m_count;
  SiftUp(m_count - 1);
  return true;
}

// The removed node keeps its old slot number, so the callers set it to 0, which means not queued
// and is ignored here.
void SearchNodeQueue::RemoveElement(uint32_t slot) {
  if (slot == 0 || slot >= m_count) return;
  // Once lowered, the count is the index of the last node: with slots 1 to 5 filled it goes from 6
  // to 5.
  --m_count;
  if (slot == m_count) {
    m_slots[slot] = nullptr;
    return;
  }
  Place(slot, m_slots[m_count]);
  m_slots[m_count] = nullptr;
  // The node from the end may be cheaper than the removed one's parent: it moves up
  // when it does not move down, so the heap stays ordered.
  if (!SiftDown(slot)) SiftUp(slot);
}

bool SearchNodeQueue::ReplaceElement(SearchNode* oldNode, SearchNode* newNode) {
  RemoveElement(oldNode->GetQueueSlot());
  oldNode->SetQueueSlot(0);
  return Insert(newNode);
}

SearchNode* SearchNodeQueue::TakeCheapest() {
  if (IsEmpty()) return nullptr;
  SearchNode* node = m_slots[1];
  RemoveElement(1);
  node->SetQueueSlot(0);
  return node;
}

}  // namespace AI::Pathfinding
