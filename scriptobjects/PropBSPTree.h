#pragma once
// The level's proximity volume tree (the PBSP block, scriptobjects/PropertyDataFormat.h),
// read in place in its big-endian order: nodes split space along an axis, leaves list
// the triggers (by property index) whose volumes reach into them. The whole tree is
// checked when loaded (every node and leaf inside the block, depth, no node reached
// twice, every trigger entry naming a trigger of the table), so the walk reads it
// without further checks. Loaded at a level's first load, kept over restarts,
// forgotten at level end. Main thread, and the level load's worker at level start.

#include <cstdint>

#include "scriptobjects/PropertyDataError.h"
#include "scriptobjects/PropertyDataFormat.h"

namespace propertydata {

// One leaf of the tree.
class PropBSPLeafView {
 public:
  explicit PropBSPLeafView(const PropertyDataFormat::PropBSPLeaf* leaf, const uint8_t* block) : m_leaf(leaf), m_block(block) {}
  uint32_t GetNumTriggers() const { return m_leaf->numTriggers; }
  // Entry `i` (below GetNumTriggers): the trigger's index, and whether the leaf lies
  // wholly inside that trigger's volume.
  uint32_t GetTriggerIndex(uint32_t i) const { return Entry(i) & PropertyDataFormat::kLeafEntryIndexMask; }
  bool IsWhollyInside(uint32_t i) const {
    return (Entry(i) & PropertyDataFormat::kLeafEntryInsideBits) == PropertyDataFormat::kLeafEntryInsideBits;
  }
  // The leaf's box: minimum x, maximum x, minimum y, maximum y, minimum z, maximum z.
  float GetBox(int i) const { return m_leaf->box[i]; }

 private:
  uint16_t Entry(uint32_t i) const {
    return *reinterpret_cast<const PropertyDataFormat::be_u16*>(m_block + m_leaf->triggers + 2 * i);
  }
  const PropertyDataFormat::PropBSPLeaf* m_leaf;
  const uint8_t* m_block;
};

class PropBSPTree {
 public:
  // Checks the block against a table of `numTriggers` triggers and keeps it; false
  // (and nothing kept) with what is wrong. An empty block (size 0) is no tree.
  static bool Load(const void* block, uint32_t size, uint32_t numTriggers, PropertyDataError& error);
  static void Unload();
  // Whether a tree is loaded (a level may have none).
  static bool HasTree();
  static const PropertyDataFormat::PropBSPNode* GetRoot();
  // A node's child on one side (0 at or below the split, 1 above): a node, a leaf or
  // neither (both null).
  static const PropertyDataFormat::PropBSPNode* GetChildNode(const PropertyDataFormat::PropBSPNode& node, int side);
  static const PropertyDataFormat::PropBSPLeaf* GetChildLeaf(const PropertyDataFormat::PropBSPNode& node, int side);
  static PropBSPLeafView View(const PropertyDataFormat::PropBSPLeaf& leaf);
  // Nodes and leaves named by their offsets in the block (0 names none): the root's
  // offset (0 without a tree), and the node or leaf at an offset, null when the offset
  // starts no node (no leaf) of the tree.
  static uint32_t GetRootOffset();
  static bool IsLeafAt(uint32_t offset);
  static const PropertyDataFormat::PropBSPNode* NodeAt(uint32_t offset);
  static const PropertyDataFormat::PropBSPLeaf* LeafAt(uint32_t offset);
  // The leaf a point falls in, walking down from the root; null when the branch ends
  // without one.
  static const PropertyDataFormat::PropBSPLeaf* FindLeaf(float x, float y, float z);
};

}  // namespace propertydata
