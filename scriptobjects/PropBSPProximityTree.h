#pragma once
// The level's proximity volume tree (scriptobjects/PropBSPTree.h) as the proximity
// trackers walk it (scriptobjects/ProximityTree.h): nodes and leaves are named by their
// offsets in the tree's block, and a number that starts no leaf of the loaded tree is
// no leaf. The level's property data installs it at level start, once its tree is
// loaded, and takes it away at level end. Main thread.

#include "scriptobjects/ProximityTree.h"

namespace propertydata {

class PropBSPProximityTree final : public IProximityTree {
 public:
  int32_t GetRoot() const override;
  bool IsLeaf(int32_t node) const override;
  int GetAxis(int32_t node) const override;
  float GetSplit(int32_t node) const override;
  int32_t GetChild(int32_t node, int which) const override;
  bool LeafContains(int32_t leaf, const CVector3& position) const override;
  uint32_t GetNumEntries(int32_t leaf) const override;
  uint16_t GetEntry(int32_t leaf, uint32_t index) const override;
};

// The one view of the loaded tree.
const PropBSPProximityTree& GetPropBSPProximityTree();

}  // namespace propertydata
