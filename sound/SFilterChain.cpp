// Chains sorted by key and graphs wired by port.

#include "sound/SFilter.h"

// Links nodes into a chain sorted by rising key, or into a graph by port. A chain is walked from
// the head through input1, and pulls go the same way, so samples flow from the highest key down to
// the head. These calls change only links and ports; the nodes' memory stays with the caller.
void SFILTER_add(SFILTERNODE** head, SFILTERNODE* node) {
  SFILTERNODE* previous = nullptr;
  SFILTERNODE* next = *head;
  // A node with an equal key lands nearer the head, so it processes after the older one.
  while (next != nullptr && next->key < node->key) {
    previous = next;
    next = next->input1;
  }
  node->input1 = next;
  if (next != nullptr) next->output1 = node;
  node->output1 = previous;
  if (previous != nullptr) previous->input1 = node;
  else *head = node;
}

void SFILTER_remove(SFILTERNODE** head, SFILTERNODE* node) {
  if (*head == node) {
    *head = node->input1;
    if (node->input1 != nullptr) node->input1->output1 = nullptr;
    return;
  }
  for (SFILTERNODE* n = *head; n != nullptr; n = n->input1) {
    if (n->input1 != node) continue;
    n->input1 = node->input1;
    if (node->input1 != nullptr) node->input1->output1 = n;
    return;
  }
}

int SFILTER_connect(SFILTERNODE* a, SFILTERNODE* b, int pa, int pb) {
  if (a == nullptr || b == nullptr || pa < 1 || pa > 2 || pb < 1 || pb > 2) return -1;
  SFILTERNODE*& input = pb == 1 ? b->input1 : b->input2;
  if (input != nullptr) return -1;
  (pa == 1 ? a->output1 : a->output2) = b;
  input = a;
  b->port = static_cast<uint8_t>(pa);
  return 0;
}

int32_t SFILTER_pullinput(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2) {
  SFILTERNODE* input = node->input1;
  // Without an input, the node works on what its buffer 1 already holds.
  if (input == nullptr) return count;
  return input->process(input, count, buffer2, buffer1, node->port);
}
