/*
 * Keeps the one pointer that decides which tree the trackers walk, and answers with a built-in
 * leaf while it is null. That leaf asks for the trigger table's bounds at each call, so it holds
 * no state to refresh when the table changes.
 */
#include "scriptobjects/ProximityTree.h"

#include "scriptobjects/TriggerObject.h"

namespace {

// The tree of a level without one: a single unbounded leaf listing the trigger table
// in order.
class WholeTableLeaf : public IProximityTree {
 public:
  int32_t GetRoot() const override { return 0; }
  bool IsLeaf(int32_t) const override { return true; }
  int GetAxis(int32_t) const override { return 0; }
  float GetSplit(int32_t) const override { return 0.0f; }
  int32_t GetChild(int32_t, int) const override { return kNoNode; }
  bool LeafContains(int32_t, const CVector3&) const override { return true; }
  uint32_t GetNumEntries(int32_t) const override { return static_cast<uint32_t>(GetTriggersEnd() - GetTriggersBegin()); }
  // Masking clears the two top bits, so no entry here equals kAlwaysInside: index 5 gives entry 5.
  uint16_t GetEntry(int32_t, uint32_t index) const override { return static_cast<uint16_t>(index & kTriggerIndexMask); }
};

const WholeTableLeaf s_wholeTable;
const IProximityTree* s_tree = nullptr;

}  // namespace

void SetProximityTree(const IProximityTree* tree) { s_tree = tree; }

const IProximityTree& GetProximityTree() { return s_tree != nullptr ? *s_tree : s_wholeTable; }
