/*
 * Turns a node's movement into enter and leave events by comparing two successive tests. Update
 * drops small movements and passes the rest to UpdateState, which picks a leaf, builds a mask of
 * the entries the node is inside, and shifts the former result into the previous fields.
 * TriggerEnterAndLeaveMessages then compares both results and calls Fire for each change. A mask
 * has meaning only together with its leaf, since bit i is a place in that leaf's list and not a
 * trigger index.
 */
#include "scriptobjects/ProximityTracker.h"

#include <algorithm>

#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTree.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {
// A tracker is tested again once it has moved more than 0.3 units.
constexpr float kRetestDistanceSquared = 0.09f;
// A walk deeper than this is a damaged tree (a cycle): the position is in no leaf.
constexpr int kMaxTreeDepth = 64;

uint16_t TriggerIndexOf(uint16_t entry) { return entry & IProximityTree::kTriggerIndexMask; }
// The 1 must be 64 bits wide for entries from 32 up, and index must stay below 64.
uint64_t Bit(uint32_t index) { return uint64_t{1} << index; }
}  // namespace

ProximityTracker::~ProximityTracker() {
  // This only queues the pointer; the next update erases it by address before it visits the
  // trackers.
  UnRegisterProximityTracker(this);
  m_node.Set(nullptr);
}

// The distance from so remote a point is above the threshold for any ordinary position. The masks
// and leaf stay, so the next test still reports only changes.
void ProximityTracker::Reset() { m_lastTested = CVector3(kFar, kFar, kFar); }

// The masks, leaf and last tested position carry over from the former binding; Reset and
// registration are what clear them.
void ProximityTracker::Set(SceneNode* node, MessageType type) {
  m_node.Set(node);
  m_messageType = type;
}

void ProximityTracker::Update() {
  const SceneNode* node = m_node.Get();
  if (node == nullptr) return;
  const CVector3 position = node->GetPosition();
  const CVector3 moved = position - m_lastTested;
  // Distance counts from the last test, not the last frame, so slow drift adds up until it passes
  // the limit.
  if (moved.Dot(moved) <= kRetestDistanceSquared) return;
  // Stored before the test, so that a Reset made by an event handler is not overwritten
  // afterwards.
  m_lastTested = position;
  UpdateState();
}

int ProximityTracker::EnterEvent(MessageType type) {
  switch (type) {
    case kNpc: return ScriptEvent::kNpcEnter;
    case kPlayer: return ScriptEvent::kPlayerEnter;
    case kObject: return ScriptEvent::kObjectEnter;
  }
  // Fire sends nothing for event 0.
  return 0;
}

int ProximityTracker::LeaveEvent(MessageType type) {
  switch (type) {
    case kNpc: return ScriptEvent::kNpcLeave;
    case kPlayer: return ScriptEvent::kPlayerLeave;
    case kObject: return ScriptEvent::kObjectLeave;
  }
  return 0;
}

// Walks down from the root, taking child 0 at or below the split and child 1 above it: with a
// split of 10 on x, 10 goes to child 0 and 10.5 to child 1. Running out of depth gives the same
// answer as reaching a missing child.
int32_t ProximityTracker::FindLeaf(const IProximityTree& tree, const CVector3& position) const {
  int32_t node = tree.GetRoot();
  for (int depth = 0; depth <= kMaxTreeDepth && node != IProximityTree::kNoNode; ++depth) {
    if (tree.IsLeaf(node)) return node;
    const int axis = tree.GetAxis(node);
    const float value = axis == 0 ? position.x : axis == 1 ? position.y : position.z;
    node = tree.GetChild(node, value > tree.GetSplit(node) ? 1 : 0);
  }
  return IProximityTree::kNoNode;
}

uint64_t ProximityTracker::CheckLeafsTriggers(const IProximityTree& tree, int32_t leaf,
                                              const CVector3& position) const {
  if (leaf == IProximityTree::kNoNode) return 0;
  uint64_t mask = 0;
  const uint32_t count = tree.GetNumEntries(leaf);
  for (uint32_t i = 0; i < count && i < kMaxLeafEntries; ++i) {
    const uint16_t entry = tree.GetEntry(leaf, i);
    // All bits of kAlwaysInside must be set; such an entry needs no volume test and no trigger
    // lookup.
    bool inside = (entry & IProximityTree::kAlwaysInside) == IProximityTree::kAlwaysInside;
    if (!inside) {
      const TriggerObject* trigger = GetTrigger(TriggerIndexOf(entry));
      inside = trigger != nullptr && IsPointInTrigger(*trigger, position);
    }
    if (inside) mask |= Bit(i);
  }
  return mask;
}

void ProximityTracker::UpdateState() {
  SceneNode* node = m_node.Get();
  // Returning here leaves the masks alone, so changes made meanwhile show up at the next test that
  // runs.
  if (node == nullptr || node->DontFirePropTriggers()) return;
  const CVector3 position = node->GetPosition();
  const IProximityTree& tree = GetProximityTree();
  int32_t leaf = m_data.currentLeaf;
  // Nodes mostly stay within one box, so the last leaf is tried before a walk from the root.
  // IsLeaf comes first because LeafContains is meant for leaves.
  if (leaf == ProximityData::kNoLeaf || !tree.IsLeaf(leaf) || !tree.LeafContains(leaf, position)) {
    leaf = FindLeaf(tree, position);
  }
  const uint64_t mask = CheckLeafsTriggers(tree, leaf, position);
  // The old result must be saved before it is overwritten, and both stored before events go out,
  // so handlers that query the tracker see the new state.
  m_data.previousMask = m_data.currentMask;
  m_data.previousLeaf = m_data.currentLeaf;
  m_data.currentMask = mask;
  m_data.currentLeaf = leaf;
  TriggerEnterAndLeaveMessages(tree);
}

void ProximityTracker::Fire(uint16_t entry, bool enter) {
  const int event = enter ? EnterEvent(m_messageType) : LeaveEvent(m_messageType);
  const TriggerObject* trigger = GetTrigger(TriggerIndexOf(entry));
  if (event == 0 || trigger == nullptr || trigger->GetBSObject() == nullptr) return;
  // Fetched anew for each event, since an earlier handler may have freed the node; the event then
  // carries a null node and sender.
  SceneNode* node = m_node.Get();
  BSObjectTriggerEvent(trigger->GetBSObject(), event, node, node != nullptr ? node->GetScriptObject() : nullptr);
}

// A handler may move or free the node, or unregister the tracker: the masks and leaves
// are read into locals first.
void ProximityTracker::TriggerEnterAndLeaveMessages(const IProximityTree& tree) {
  const ProximityData data = m_data;
  const auto entries = [&tree](int32_t leaf) {
    // The clamp keeps every index passed to Bit below 64.
    return leaf == ProximityData::kNoLeaf ? 0u : std::min<uint32_t>(tree.GetNumEntries(leaf), kMaxLeafEntries);
  };
  if (data.previousLeaf == data.currentLeaf || data.previousLeaf == ProximityData::kNoLeaf) {
    const uint32_t count = entries(data.currentLeaf);
    // Both masks index the same list here, so bits compare directly: previous 0011 and current
    // 0110 give entered 0100 and left 0001. Enter events go out before leave events.
    const uint64_t entered = data.currentMask & ~data.previousMask;
    const uint64_t left = data.previousMask & ~data.currentMask;
    for (uint32_t i = 0; i < count; ++i) {
      if (entered & Bit(i)) Fire(tree.GetEntry(data.currentLeaf, i), true);
    }
    for (uint32_t i = 0; i < count; ++i) {
      if (left & Bit(i)) Fire(tree.GetEntry(data.currentLeaf, i), false);
    }
    return;
  }
  // Another leaf: both entry lists, walked together by trigger index.
  const uint32_t oldCount = entries(data.previousLeaf);
  const uint32_t newCount = entries(data.currentLeaf);
  uint32_t o = 0;
  uint32_t n = 0;
  // This merge relies on both lists ascending by trigger index. With old triggers 3, 7 and new 7,
  // 9 it takes 3 alone, then both 7s in one step, then 9. A trigger inside in both leaves
  // therefore fires nothing. With no current leaf, newCount is 0 and every old inside entry fires
  // a leave.
  while (o < oldCount || n < newCount) {
    const uint16_t oldEntry = o < oldCount ? tree.GetEntry(data.previousLeaf, o) : 0;
    const uint16_t newEntry = n < newCount ? tree.GetEntry(data.currentLeaf, n) : 0;
    // On equal indexes both flags are set; otherwise exactly one is, so each pass advances. The
    // bounds tests keep the placeholder 0 of a finished list from being taken as an entry.
    const bool takeOld = o < oldCount && (n >= newCount || TriggerIndexOf(oldEntry) <= TriggerIndexOf(newEntry));
    const bool takeNew = n < newCount && (o >= oldCount || TriggerIndexOf(newEntry) <= TriggerIndexOf(oldEntry));
    const bool wasInside = takeOld && (data.previousMask & Bit(o)) != 0;
    const bool isInside = takeNew && (data.currentMask & Bit(n)) != 0;
    if (isInside && !wasInside) Fire(newEntry, true);
    if (wasInside && !isInside) Fire(oldEntry, false);
    if (takeOld) ++o;
    if (takeNew) ++n;
  }
}
