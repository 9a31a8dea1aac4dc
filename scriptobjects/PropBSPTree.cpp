/*
 * Checks a level's proximity tree once, then reads it straight from the caller's block. Load sets
 * the shared block view and root, walks the branches down from the root and gathers the leaf
 * offsets; a refusal drops all of it. The lookups return pointers into the block, which must
 * therefore stay in memory until Unload. A leaf is told from a node by its parent's flag on the
 * way down, or by the sorted offset list when just an offset is known.
 */
#include "scriptobjects/PropBSPTree.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scriptobjects/PropertyDataCheck.h"

namespace propertydata {

using namespace PropertyDataFormat;

namespace {

BlockView g_tree;
uint32_t g_root = 0;
// The offsets of the tree's leaves, ascending: a leaf named by its offset is looked up
// here before it is read.
std::vector<uint32_t> g_leaves;

// No bounds check is made here: the range must have been tested with Has or accepted by Load.
template <typename T>
const T* At(uint32_t offset) {
  return reinterpret_cast<const T*>(g_tree.data + offset);
}

// A branch still to be checked; its kind is carried along because it is recorded in the parent
// node.
struct Pending {
  uint32_t offset;
  bool leaf;
  int depth;
};

bool CheckList(uint32_t offset, uint32_t count, uint32_t entrySize, const char* what, uint32_t leaf, PropertyDataError& error) {
  if (count == 0) return true;
  // The product is taken in 64 bits so that a huge count cannot wrap round to a small size and
  // pass.
  if (offset == 0 || !g_tree.Has(offset, uint64_t{count} * entrySize))
    return error.Refuse("leaf at 0x%x: its %s of %u entries does not fit in the block", leaf, what, count);
  return true;
}

bool CheckLeaf(uint32_t offset, uint32_t numTriggers, PropertyDataError& error) {
  if (!g_tree.Has(offset, sizeof(PropBSPLeaf))) return error.Refuse("leaf at 0x%x lies past the block", offset);
  const PropBSPLeaf& leaf = *At<PropBSPLeaf>(offset);
  for (const be_f32& bound : leaf.box) {
    // Comparisons with NaN are false, so such a bound would never shut a point out of the box.
    if (std::isnan(bound)) return error.Refuse("leaf at 0x%x has a box that is not a number", offset);
  }
  const uint32_t count = leaf.numTriggers;
  if (count > kMaxLeafTriggers) {
    return error.Refuse("leaf at 0x%x lists %u triggers, more than the %u a leaf may", offset, count, kMaxLeafTriggers);
  }
  if (!CheckList(leaf.triggers, count, 2, "trigger list", offset, error) ||
      !CheckList(leaf.lists[0], leaf.numFirst, 2, "first index list", offset, error) ||
      !CheckList(leaf.lists[1], leaf.numSecond, 2, "second index list", offset, error))
    return false;
  // Lists the program keeps but does not read: their start must still be in the block.
  if (leaf.lists[2] >= g_tree.size || (leaf.numPathInfos != 0 && leaf.pathInfos >= g_tree.size))
    return error.Refuse("leaf at 0x%x: a list lies past the block", offset);
  for (uint32_t i = 0; i < count; ++i) {
    // The entry also carries the wholly-inside bits, so the index is masked out before the test.
    // With 40 triggers, 39 passes and 40 is refused.
    const uint32_t index = *At<be_u16>(leaf.triggers + 2 * i) & kLeafEntryIndexMask;
    if (index >= numTriggers)
      return error.Refuse("leaf at 0x%x names trigger %u, past the level's %u triggers", offset, index, numTriggers);
  }
  return true;
}

// Walks depth first over an explicit stack, with one flag per byte of the block. The root counts
// as depth 1 and is taken to be a node. Marking each offset refuses shared branches as well as
// loops, which also makes the walk end.
bool CheckTree(uint32_t numTriggers, PropertyDataError& error) {
  std::vector<bool> reached(g_tree.size, false);
  std::vector<Pending> pending{{g_root, false, 1}};
  while (!pending.empty()) {
    const Pending item = pending.back();
    pending.pop_back();
    if (item.depth > kMaxTreeDepth) return error.Refuse("the tree is deeper than %d levels", kMaxTreeDepth);
    if (item.offset >= g_tree.size) return error.Refuse("a branch points past the block (0x%x)", item.offset);
    if (reached[item.offset]) return error.Refuse("the branch at 0x%x is reached twice (a loop)", item.offset);
    reached[item.offset] = true;
    if (item.leaf) {
      if (!CheckLeaf(item.offset, numTriggers, error)) return false;
      g_leaves.push_back(item.offset);
      continue;
    }
    if (!g_tree.Has(item.offset, sizeof(PropBSPNode))) return error.Refuse("node at 0x%x lies past the block", item.offset);
    const PropBSPNode& node = *At<PropBSPNode>(item.offset);
    if (std::isnan(node.split)) return error.Refuse("node at 0x%x splits at a value that is not a number", item.offset);
    for (int side = 0; side < 2; ++side) {
      if (node.children[side] != 0) pending.push_back({node.children[side], node.childIsLeaf[side] != 0, item.depth + 1});
    }
  }
  return true;
}

}  // namespace

bool PropBSPTree::Load(const void* block, uint32_t size, uint32_t numTriggers, PropertyDataError& error) {
  Unload();
  if (size == 0) return true;
  if (block == nullptr || size < sizeof(PropBSPHeader))
    return error.Refuse("the tree's block of %u bytes is shorter than its %zu-byte header", size, sizeof(PropBSPHeader));
  // The view and root are set before the check because CheckTree reads through them.
  g_tree = BlockView{static_cast<const uint8_t*>(block), size};
  g_root = reinterpret_cast<const PropBSPHeader*>(block)->root;
  if (g_root != 0 && !CheckTree(numTriggers, error)) {
    Unload();
    return false;
  }
  // The walk finds leaves in stack order, but the binary search in IsLeafAt needs them ascending.
  std::sort(g_leaves.begin(), g_leaves.end());
  return true;
}

void PropBSPTree::Unload() {
  g_tree = BlockView{};
  g_root = 0;
  g_leaves.clear();
}

bool PropBSPTree::HasTree() { return g_tree.data != nullptr && g_root != 0; }

const PropBSPNode* PropBSPTree::GetRoot() { return HasTree() ? At<PropBSPNode>(g_root) : nullptr; }

const PropBSPNode* PropBSPTree::GetChildNode(const PropBSPNode& node, int side) {
  const uint32_t child = node.children[side & 1];
  return child != 0 && node.childIsLeaf[side & 1] == 0 ? At<PropBSPNode>(child) : nullptr;
}

const PropBSPLeaf* PropBSPTree::GetChildLeaf(const PropBSPNode& node, int side) {
  const uint32_t child = node.children[side & 1];
  return child != 0 && node.childIsLeaf[side & 1] != 0 ? At<PropBSPLeaf>(child) : nullptr;
}

uint32_t PropBSPTree::GetRootOffset() { return HasTree() ? g_root : 0; }

bool PropBSPTree::IsLeafAt(uint32_t offset) { return std::binary_search(g_leaves.begin(), g_leaves.end(), offset); }

const PropBSPNode* PropBSPTree::NodeAt(uint32_t offset) {
  return HasTree() && offset != 0 && !IsLeafAt(offset) && g_tree.Has(offset, sizeof(PropBSPNode)) ? At<PropBSPNode>(offset)
                                                                                                   : nullptr;
}

const PropBSPLeaf* PropBSPTree::LeafAt(uint32_t offset) { return IsLeafAt(offset) ? At<PropBSPLeaf>(offset) : nullptr; }

PropBSPLeafView PropBSPTree::View(const PropBSPLeaf& leaf) { return PropBSPLeafView(&leaf, g_tree.data); }

// A coordinate equal to the split goes to side 0: on axis 0 with split 10, x = 10 takes side 0 and
// 10.5 takes side 1. The leaf's own box is not tested, so the point may lie outside it. The
// descent ends because Load has refused repeated branches.
const PropBSPLeaf* PropBSPTree::FindLeaf(float x, float y, float z) {
  const PropBSPNode* node = GetRoot();
  while (node != nullptr) {
    const float coordinate = node->axis == 0 ? x : node->axis == 2 ? z : y;
    const int side = coordinate <= node->split ? 0 : 1;
    if (const PropBSPLeaf* leaf = GetChildLeaf(*node, side)) return leaf;
    node = GetChildNode(*node, side);
  }
  return nullptr;
}

}  // namespace propertydata
