#pragma once
// The open set of one path search: a binary min-heap on the nodes' total cost in a
// fixed array (slots 1 .. count - 1; the children of slot i are 2i and 2i + 1). It
// lives on the stack of the search. Each queued node knows its slot.

#include <cstdint>

namespace AI::Pathfinding {

class SearchNode;

class SearchNodeQueue {
 public:
  static constexpr uint32_t kSlots = 2049;

  bool IsEmpty() const { return m_count <= 1; }
  // Nodes waiting.
  uint32_t GetSize() const { return m_count - 1; }
  // Places the node and moves it up past every strictly costlier parent (a node equal
  // to a queued one stays below it). A full queue drops the node: it is deleted with a
  // message and false is returned.
  bool Insert(SearchNode* node);
  // Takes the node out of the slot; the last node fills the slot and moves to where
  // the heap order puts it.
  void RemoveElement(uint32_t slot);
  // The old node leaves the queue and the new one is inserted.
  bool ReplaceElement(SearchNode* oldNode, SearchNode* newNode);
  // The cheapest node, taken out of the queue; null when it is empty.
  SearchNode* TakeCheapest();
  SearchNode* GetSlot(uint32_t slot) const { return m_slots[slot]; }

 private:
  void Place(uint32_t slot, SearchNode* node);
  void SiftUp(uint32_t slot);
  // True when the node moved.
  bool SiftDown(uint32_t slot);

  uint32_t m_count = 1;  // the next free slot
  SearchNode* m_slots[kSlots] = {};
};

}  // namespace AI::Pathfinding
