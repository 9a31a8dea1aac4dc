/*
 * Grows a path search across navigation areas, one node standing for one area entered at one
 * point. Setup ties a pooled node to its parent and area, lets the parent place the entry point,
 * then computes the costs. Expansion builds child nodes for neighbouring areas and for rigs, and
 * hands each to AdmitToQueue with the node its area or rig already had. Area and node point at
 * each other, so that link must be undone before a node goes back to the pool.
 */
#include "ai/nav/AreaSearchNode.h"

#include "ai/nav/BridgeSearchNode.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IPathfinderStrategy.h"
#include "ai/nav/IRigInstance.h"
#include "ai/nav/SearchNodeQueue.h"
#include "ai/nav/SolutionNode.h"

namespace AI::Pathfinding {

SearchNode* AreaSearchNode::Setup(SearchNode* parent, IPathfinderStrategy& strategy, CAreaPathNode* area,
                                  int16_t entryLink, uint16_t exitIndex) {
  m_parent = parent;
  m_area = area;
  m_entryLink = entryLink;
  m_exitIndexFromParent = exitIndex;
  SearchNode* previous = area->GetSearchNode();
  // The area keeps the node it already has; the caller gets that node back and must settle which
  // of the two stands.
  if (previous == nullptr) area->SetSearchNode(this);
  if (parent != nullptr) {
    // The parent's type picks the rule for the entry point. An area parent reads this node's area
    // and entry link, so both must be set by now.
    parent->ComputeEntryPointFor(*this);
  } else {
    m_entryPoint = strategy.GetStartPosition();
  }
  ComputeCosts(strategy);
  return previous;
}

void AreaSearchNode::Clear() {
  // Another node may hold the area by now, and its claim must survive this one's clearing.
  if (m_area != nullptr && m_area->GetSearchNode() == this) m_area->SetSearchNode(nullptr);
  ClearSearchFields();
  m_entryPoint = CVector3(0.0f, 0.0f, 0.0f);
  m_area = nullptr;
  m_entryLink = -1;
}

void AreaSearchNode::DeleteNode() {
  Clear();
  SearchNodePools::GiveBack(this);
}

// Unlike Setup, this replaces whatever node the area had.
void AreaSearchNode::SetSearchNode() { m_area->SetSearchNode(this); }

void AreaSearchNode::ResetSearchNode() { m_area->SetSearchNode(nullptr); }

bool AreaSearchNode::DirectPathToPositionOk(const CVector3& position, const SearchNode& other) const {
  return CAreaPathNode::DirectPathToPositionOk(m_entryPoint, m_area, position, other.GetEntryAreaNode());
}

bool AreaSearchNode::DirectPathToSearchNodeOk(const SearchNode& other) const {
  return DirectPathToPositionOk(other.GetEntryPoint(), other);
}

bool AreaSearchNode::IsTargetAreaReached(const CAreaPathNode* target) const {
  // The null test keeps a cleared node, whose area is null, from matching a null target.
  return target != nullptr && m_area == target;
}

float AreaSearchNode::GetCostMultiplier() const { return m_area->GetCostMultiplier(); }

float AreaSearchNode::GetClosestPositionSquared(const CVector3& point, CVector3& out) const {
  return m_area->GetClosestPositionSquared(point, out);
}

void AreaSearchNode::ApplyStrategy(IPathfinderStrategy& strategy) { strategy.VisitArea(*this); }

void AreaSearchNode::AddNeighborsAndBridgesToSearchQueue(const CAreaPathNode*, SearchNodeQueue& queue,
                                                         IPathfinderStrategy& strategy) {
  const int links = m_area->GetNumLinkEdges();
  for (int i = 0; i < links; ++i) {
    CAreaPathNode* neighbour = m_area->GetLinkNeighbour(i);
    // Skips the step straight back, but only while the parent is still the node recorded in that
    // area.
    if (m_parent != nullptr && neighbour->GetSearchNode() == m_parent) continue;
    if (!strategy.ShouldAddNeighbor(*this, *neighbour)) continue;
    // The same edge seen from the neighbour; a link the neighbour does not return
    // gives no way in.
    const int16_t entryLink = neighbour->GetLinkEdgeIndex(m_area);
    if (entryLink < 0) continue;
    AreaSearchNode* node = SearchNodePools::TakeAreaNode();
    if (node == nullptr) continue;
    SearchNode* previous = node->Setup(this, strategy, neighbour, entryLink, kNoIndex);
    AdmitToQueue(node, previous, queue);
  }
  if (!strategy.ShouldConsiderBridges()) return;
  for (IAreaPathNodeObject* object = CAreaPathNode::GetFirstObjectInAreaPathNode(m_area); object != nullptr;
       object = object->PNO_GetNext()) {
    if (object->PNO_GetType() != kRigPathNodeType) continue;
    auto* rig = static_cast<RuntimeRig::IRigInstance*>(object);
    if ((rig->GetFlags() & RuntimeRig::Protocols::kPath) == 0) continue;
    if (m_parent != nullptr && rig->GetSearchNode() == m_parent) continue;
    if (!strategy.ShouldAddBridge(*this, *rig)) continue;
    BridgeSearchNode* node = BridgeSearchNode::GetFreeNode();
    if (node == nullptr) continue;
    SearchNode* previous = node->Setup(this, strategy, rig, kNoIndex);
    AdmitToQueue(node, previous, queue);
  }
}

// Pulls the entry point along its link edge to where the ground line from the previous pivot to
// the next entry crosses it. With a (0,0), b (4,0), p (1,-2) and q (3,2), the denominator is 16
// and t is 8/16, giving (2,0).
void AreaSearchNode::SmoothPathSegment(const SearchNode& previous, const SearchNode& next) {
  if (m_entryLink < 0) return;
  CVector3 a, b;
  m_area->GetEdgeVertices(m_entryLink, a, b);
  const CVector3 p = previous.GetPivotPoint();
  const CVector3 q = next.GetEntryPoint();
  if (m_entryPoint.x == p.x && m_entryPoint.y == p.y) return;
  const CVector3 edge = b - a;
  const CVector3 line = q - p;
  const float denominator = edge.x * line.y - edge.y * line.x;
  // Parallel lines, or an edge or line without ground length, have no single crossing.
  if (denominator == 0.0f) return;
  float t = (line.x * (a.y - p.y) + line.y * (p.x - a.x)) / denominator;
  // A crossing beyond the edge is held at its nearer corner, so the path still passes through the
  // link.
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  m_entryPoint = a + edge * t;
}

ISolutionNode* AreaSearchNode::CreateSolutionNode() const { return new SolutionPoint(m_entryPoint); }

void AreaSearchNode::ComputeEntryPointFor(AreaSearchNode& node) const {
  if (node.m_entryLink < 0) {
    node.m_entryPoint = m_entryPoint;
    return;
  }
  CVector3 a, b;
  node.m_area->GetEdgeVertices(node.m_entryLink, a, b);
  const CVector3 ab = a - b;
  if (ab.LengthSquared() == 0.0f) {
    node.m_entryPoint = a;
    return;
  }
  // Projects this node's entry point onto the child's edge. With a (0,0,0), b (4,0,0) and an entry
  // at (1,3,0), t is 4/16 and the child enters at (1,0,0).
  const float t = (a - m_entryPoint).Dot(ab) / ab.LengthSquared();
  if (t < 0.0f) {
    node.m_entryPoint = a;
  } else if (t > 1.0f) {
    node.m_entryPoint = b;
  } else {
    node.m_entryPoint = a - ab * t;
  }
}

void AreaSearchNode::ComputeEntryPointFor(BridgeSearchNode& node) const { node.UseEntryPointClosestTo(m_entryPoint, 0); }

}  // namespace AI::Pathfinding
