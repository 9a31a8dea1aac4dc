/*
 * Does the link work of the typed list on plain nodes, leaving destruction and freeing to the
 * operator passed in. The sentinel closes the ring, so neither end needs a special case.
 */
#include "core/OrvoStdList.h"

namespace orvo_std::internal {

void list_base::reset() {
  count_ = 0;
  nil_.previous = &nil_;
  nil_.next = &nil_;
}

void list_base::do_insert(list_node_base* position, list_node_base* node) {
  node->previous = position->previous;
  node->next = position;
  // Position's previous link still names the old neighbour here, so it is overwritten last.
  position->previous->next = node;
  position->previous = node;
  ++count_;
}

void list_base::do_erase(node_operator& destroy, list_node_base* node) {
  if (node == &nil_ || count_ == 0) return;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  destroy(node);
  --count_;
}

void list_base::do_clear(node_operator& destroy, list_node_base* first, list_node_base* last) {
  // The operator frees the node, so its next link is read first.
  while (first != last) {
    list_node_base* next = first->next;
    destroy(first);
    first = next;
  }
}

}  // namespace orvo_std::internal
