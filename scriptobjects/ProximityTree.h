#pragma once
// The level's proximity tree as the proximity trackers walk it: a binary tree of
// axis-aligned splits whose leaves carry a box and the sorted list of the trigger
// entries whose volumes reach into them. The level's property data fills it in
// (SetProximityTree); without one the trackers see a single unbounded leaf listing
// the trigger table's first 64 triggers. Main thread only.
//
// Nodes are named by 32-bit numbers of the tree's choosing (an offset into its block,
// say); kNoNode names none. The tree checks every number it is handed: IsLeaf answers
// false for a number that names no leaf of it (a tracker may still hold a leaf of the
// tree before), and a damaged child link may name any node, the node itself included:
// walks stop after 64 steps.

#include <cstdint>

#include "core/CVector3.h"

class IProximityTree {
 public:
  static constexpr int32_t kNoNode = -1;
  // An entry whose two top bits are set counts as inside without a test.
  static constexpr uint16_t kAlwaysInside = 0xC000;
  // The low 14 bits of an entry: the index of the trigger in the trigger table.
  static constexpr uint16_t kTriggerIndexMask = 0x3FFF;

  virtual ~IProximityTree() = default;

  virtual int32_t GetRoot() const = 0;
  virtual bool IsLeaf(int32_t node) const = 0;
  // An inner node: the axis (0 x, 1 y, 2 z) and the value it splits at; a position at
  // or below the split goes to child 0, above it to child 1.
  virtual int GetAxis(int32_t node) const = 0;
  virtual float GetSplit(int32_t node) const = 0;
  virtual int32_t GetChild(int32_t node, int which) const = 0;
  // A leaf: whether the position lies in its box (bounds included), and its entries in
  // ascending order of trigger index.
  virtual bool LeafContains(int32_t leaf, const CVector3& position) const = 0;
  virtual uint32_t GetNumEntries(int32_t leaf) const = 0;
  virtual uint16_t GetEntry(int32_t leaf, uint32_t index) const = 0;
};

// The tree the trackers walk from now on (null: the whole-table leaf). The tree stays
// the caller's and must outlive its use: the level's end sets null again.
void SetProximityTree(const IProximityTree* tree);
const IProximityTree& GetProximityTree();
