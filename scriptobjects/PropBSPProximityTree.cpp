/*
 * Lets the proximity walk read the loaded tree by number, a number being a byte offset in the
 * tree's block. Numbers are looked up afresh in PropBSPTree at each use, so the object holds no
 * state and follows whatever tree is loaded. A walk starts at GetRoot and asks IsLeaf, then uses
 * either the axis, split and child calls or the leaf calls. A number that passes neither lookup
 * gets a neutral answer.
 */
#include "scriptobjects/PropBSPProximityTree.h"

#include "scriptobjects/PropBSPTree.h"

namespace propertydata {

using PropertyDataFormat::PropBSPLeaf;
using PropertyDataFormat::PropBSPNode;

namespace {

const PropBSPProximityTree s_tree;

// Offsets are below the block's size, far below 2 GiB: every offset is a positive
// number and kNoNode names none.
int32_t NumberOf(uint32_t offset) { return offset != 0 ? static_cast<int32_t>(offset) : IProximityTree::kNoNode; }

// Zero and negative numbers stop here, since the cast would turn -1 into a huge offset.
const PropBSPNode* Node(int32_t number) {
  return number > 0 ? PropBSPTree::NodeAt(static_cast<uint32_t>(number)) : nullptr;
}

const PropBSPLeaf* Leaf(int32_t number) {
  return number > 0 ? PropBSPTree::LeafAt(static_cast<uint32_t>(number)) : nullptr;
}

}  // namespace

int32_t PropBSPProximityTree::GetRoot() const { return NumberOf(PropBSPTree::GetRootOffset()); }

bool PropBSPProximityTree::IsLeaf(int32_t node) const { return Leaf(node) != nullptr; }

int PropBSPProximityTree::GetAxis(int32_t node) const {
  const PropBSPNode* n = Node(node);
  if (n == nullptr) return 0;
  // The block's axis byte: 0 x, 2 z, anything else y.
  return n->axis == 0 ? 0 : n->axis == 2 ? 2 : 1;
}

float PropBSPProximityTree::GetSplit(int32_t node) const {
  const PropBSPNode* n = Node(node);
  return n != nullptr ? static_cast<float>(n->split) : 0.0f;
}

int32_t PropBSPProximityTree::GetChild(int32_t node, int which) const {
  const PropBSPNode* n = Node(node);
  return n != nullptr ? NumberOf(n->children[which & 1]) : kNoNode;
}

bool PropBSPProximityTree::LeafContains(int32_t leaf, const CVector3& position) const {
  const PropBSPLeaf* l = Leaf(leaf);
  if (l == nullptr) return false;
  const PropBSPLeafView view = PropBSPTree::View(*l);
  const float coordinates[3] = {position.x, position.y, position.z};
  // Both faces count as inside, so a point on a face shared by two boxes is in both; axis 1 reads
  // bounds 2 and 3.
  for (int axis = 0; axis < 3; ++axis) {
    if (coordinates[axis] < view.GetBox(2 * axis) || coordinates[axis] > view.GetBox(2 * axis + 1)) return false;
  }
  return true;
}

uint32_t PropBSPProximityTree::GetNumEntries(int32_t leaf) const {
  const PropBSPLeaf* l = Leaf(leaf);
  return l != nullptr ? PropBSPTree::View(*l).GetNumTriggers() : 0;
}

uint16_t PropBSPProximityTree::GetEntry(int32_t leaf, uint32_t index) const {
  const PropBSPLeaf* l = Leaf(leaf);
  if (l == nullptr) return 0;
  const PropBSPLeafView view = PropBSPTree::View(*l);
  // The 0 given here reads the same as trigger 0 not wholly inside, so a caller must bound index
  // by GetNumEntries.
  if (index >= view.GetNumTriggers()) return 0;
  const uint32_t trigger = view.GetTriggerIndex(index);
  return static_cast<uint16_t>(view.IsWhollyInside(index) ? trigger | kAlwaysInside : trigger);
}

const PropBSPProximityTree& GetPropBSPProximityTree() { return s_tree; }

}  // namespace propertydata
