/*
 * Carries a path search over rigs, which are entered at one alias and left at another. The
 * parent's ComputeEntryPointFor picks the entry alias during Setup; the exit stays open until
 * expansion, which tries the usable exits in turn and starts an area node at each. Only alias
 * indices are stored, so positions are looked up in the rig on demand and fall back to the rig's
 * own position. Rig and node point at each other, and most methods allow for a rig that has been
 * forgotten.
 */
#include "ai/nav/BridgeSearchNode.h"

#include <cfloat>

#include "ai/nav/AreaSearchNode.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IPathfinderStrategy.h"
#include "ai/nav/IRigInstance.h"
#include "ai/nav/SearchNodeQueue.h"
#include "ai/nav/SolutionNode.h"

namespace AI::Pathfinding {

using RuntimeRig::RigAlias;
using RuntimeRig::RigAliasQuery;

namespace {

// Whether a cover rig may be left through the exit: a directed exit needs the rig to
// show that side.
bool IsExitUsable(uint32_t rigFlags, uint32_t aliasFlags) {
  using namespace RuntimeRig;
  // Side flags matter for cover rigs only; other rigs can be left through any exit.
  if ((rigFlags & Protocols::kCoverPoint) == 0) return true;
  for (uint32_t side : {Visability::kLeft, Visability::kRight, Visability::kBack}) {
    // The first side the exit names, in the order left, right, back, settles the answer.
    if ((aliasFlags & side) != 0) return (rigFlags & side) != 0;
  }
  return true;
}

}  // namespace

BridgeSearchNode* BridgeSearchNode::GetFreeNode() { return SearchNodePools::TakeBridgeNode(); }

// A rig node cannot start a search: the parent is used without a null test, since it has to choose
// the entry alias.
SearchNode* BridgeSearchNode::Setup(SearchNode* parent, IPathfinderStrategy& strategy, RuntimeRig::IRigInstance* rig,
                                    uint16_t exitIndex) {
  m_parent = parent;
  m_rig = rig;
  m_exitIndexFromParent = exitIndex;
  SearchNode* previous = rig->GetSearchNode();
  if (previous == nullptr) rig->SetSearchNode(this);
  // Needs the rig to be set already, because the choice is made among its entries. If none
  // qualifies, the index stays at kNoIndex and the entry point is the rig's position.
  parent->ComputeEntryPointFor(*this);
  ComputeCosts(strategy);
  return previous;
}

void BridgeSearchNode::Clear() {
  // After ForgetRig the rig pointer is null, so the rig is not touched here.
  if (m_rig != nullptr && m_rig->GetSearchNode() == this) m_rig->SetSearchNode(nullptr);
  ClearSearchFields();
  m_rig = nullptr;
  m_entryAliasIndex = kNoIndex;
  m_exitAliasIndex = kNoIndex;
}

void BridgeSearchNode::DeleteNode() {
  Clear();
  SearchNodePools::GiveBack(this);
}

bool BridgeSearchNode::IsCoverRig() const {
  return m_rig != nullptr && (m_rig->GetFlags() & RuntimeRig::Protocols::kCoverPoint) != 0;
}

CVector3 BridgeSearchNode::RigPosition() const {
  CVector3 position(0.0f, 0.0f, 0.0f);
  if (m_rig != nullptr) m_rig->GetPosition(position);
  return position;
}

bool BridgeSearchNode::EntryAlias(RigAlias& alias) const {
  if (m_rig == nullptr || m_entryAliasIndex == kNoIndex) return false;
  RigAliasQuery query;
  m_rig->GetEntries(query);
  // The rig may list fewer entries now than when the index was chosen, so the index is checked
  // against the current count.
  if (m_entryAliasIndex >= query.count) return false;
  alias = query.aliases[m_entryAliasIndex];
  return true;
}

bool BridgeSearchNode::ExitAlias(RigAlias& alias) const {
  if (m_rig == nullptr || m_exitAliasIndex == kNoIndex) return false;
  RigAliasQuery query;
  m_rig->GetExits(query);
  if (m_exitAliasIndex >= query.count) return false;
  alias = query.aliases[m_exitAliasIndex];
  return true;
}

CVector3 BridgeSearchNode::GetEntryPoint() const {
  RigAlias alias;
  return EntryAlias(alias) ? alias.position : RigPosition();
}

CVector3 BridgeSearchNode::GetPivotPoint() const {
  RigAlias alias;
  return ExitAlias(alias) ? alias.position : RigPosition();
}

// Looked up by position on each call, so the result can be null and costs a partition search.
CAreaPathNode* BridgeSearchNode::GetEntryAreaNode() const { return CAreaPathNode::GetClosestPathNode(GetEntryPoint()); }

CAreaPathNode* BridgeSearchNode::GetExitAreaNode() const { return CAreaPathNode::GetClosestPathNode(GetPivotPoint()); }

void BridgeSearchNode::SetSearchNode() {
  if (m_rig != nullptr) m_rig->SetSearchNode(this);
}

void BridgeSearchNode::ResetSearchNode() {
  if (m_rig != nullptr) m_rig->SetSearchNode(nullptr);
}

bool BridgeSearchNode::DirectPathToPositionOk(const CVector3& position, const SearchNode& other) const {
  // The walk starts from the exit side, as the ground between entry and exit is covered by the rig
  // itself.
  return CAreaPathNode::DirectPathToPositionOk(GetPivotPoint(), GetExitAreaNode(), position, other.GetEntryAreaNode());
}

bool BridgeSearchNode::DirectPathToSearchNodeOk(const SearchNode& other) const {
  return DirectPathToPositionOk(other.GetEntryPoint(), other);
}

float BridgeSearchNode::GetCostMultiplier() const { return IsCoverRig() ? kCoverCostMultiplier : 1.0f; }

// Measures from the exits, without the side test that expansion applies. With no rig or no exits
// it returns the largest float and leaves the output alone.
float BridgeSearchNode::GetClosestPositionSquared(const CVector3& point, CVector3& out) const {
  float best = FLT_MAX;
  if (m_rig == nullptr) return best;
  RigAliasQuery exits;
  m_rig->GetExits(exits);
  for (uint32_t i = 0; i < exits.count; ++i) {
    const float distance = exits.aliases[i].position.DistanceSquared(point);
    if (distance < best) {
      best = distance;
      out = exits.aliases[i].position;
    }
  }
  return best;
}

void BridgeSearchNode::ApplyStrategy(IPathfinderStrategy& strategy) { strategy.VisitBridge(*this); }

void BridgeSearchNode::AddNeighborsAndBridgesToSearchQueue(const CAreaPathNode*, SearchNodeQueue& queue,
                                                           IPathfinderStrategy& strategy) {
  if (m_rig == nullptr) return;
  RigAliasQuery exits;
  m_rig->GetExits(exits);
  const uint32_t rigFlags = m_rig->GetFlags();
  for (uint16_t i = 0; i < exits.count; ++i) {
    if (!IsExitUsable(rigFlags, exits.aliases[i].flags)) continue;
    CAreaPathNode* area = CAreaPathNode::GetClosestPathNode(exits.aliases[i].position);
    if (area == nullptr) continue;
    // The child's entry point is this exit.
    m_exitAliasIndex = i;
    AreaSearchNode* node = SearchNodePools::TakeAreaNode();
    if (node == nullptr) continue;
    // The child's Setup calls back into this node's ComputeEntryPointFor, which reads the exit
    // index set above. Link -1 marks an area entered at a point rather than across an edge, so
    // smoothing leaves that entry where it is.
    SearchNode* previous = node->Setup(this, strategy, area, -1, i);
    AdmitToQueue(node, previous, queue);
  }
  // The loop's index was only a loan to the children. Each child keeps its own exit number, and
  // this node's pivot is the rig's position again until SetExitAliasIndex is called.
  m_exitAliasIndex = kNoIndex;
}

ISolutionNode* BridgeSearchNode::CreateSolutionNode() const {
  // Callers must expect null here, once the rig has been forgotten.
  if (m_rig == nullptr) return nullptr;
  // An alias that was never chosen stands at the rig.
  RigAlias entry, exit;
  if (!EntryAlias(entry)) entry.position = RigPosition();
  if (!ExitAlias(exit)) exit.position = RigPosition();
  return new SolutionRig(m_rig, entry, exit);
}

void BridgeSearchNode::ComputeEntryPointFor(AreaSearchNode& node) const { node.SetEntryPoint(GetPivotPoint()); }

void BridgeSearchNode::ComputeEntryPointFor(BridgeSearchNode& node) const {
  // From a cover rig the next entry may be limited to crouch entries; context 2 sets no limit.
  node.UseEntryPointClosestTo(GetPivotPoint(), IsCoverRig() ? 1 : 2);
}

void BridgeSearchNode::UseEntryPointClosestTo(const CVector3& point, int context) {
  if (m_rig == nullptr) return;
  RigAliasQuery entries;
  m_rig->GetEntries(entries);
  // Both rigs must be cover for the limit to apply: the caller passes 1 only for a cover rig, and
  // this tests the rig being entered.
  const bool crouchOnly = context == 1 && IsCoverRig();
  float best = FLT_MAX;
  for (uint16_t i = 0; i < entries.count; ++i) {
    if (crouchOnly && entries.aliases[i].animationId != kCrouchAnimation) continue;
    const float distance = entries.aliases[i].position.DistanceSquared(point);
    // Strictly nearer, so of two equally near entries the lower index wins.
    if (distance < best) {
      best = distance;
      m_entryAliasIndex = i;
    }
  }
}

}  // namespace AI::Pathfinding
