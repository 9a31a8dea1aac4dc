/*
 * Steers an area search that fills a RigQuery: each visited area's rigs are tested for type,
 * radius and path cost, and those that pass are appended to the query until it is full or the cost
 * limit is passed.
 */
#include "ai/rigs/RuntimeRigSearchPathfinderStrategy.h"

#include "ai/nav/AreaSearchNode.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigQuery.h"

namespace AI::Pathfinding {

using RuntimeRig::RigQuery;

// The radius is squared once here, so the query's searchRadius must be set before the strategy is
// made.
RuntimeRigSearchPathfinderStrategy::RuntimeRigSearchPathfinderStrategy(RigQuery& query)
    : m_query(query), m_radiusSquared(query.searchRadius * query.searchRadius) {}

CVector3 RuntimeRigSearchPathfinderStrategy::GetStartPosition() const { return m_query.position; }

void RuntimeRigSearchPathfinderStrategy::SetStartPosition(const CVector3& position) { m_query.position = position; }

CVector3 RuntimeRigSearchPathfinderStrategy::GetEndPosition() const { return m_query.position; }

bool RuntimeRigSearchPathfinderStrategy::ShouldContinueSearch(const SearchNode& node) const {
  return node.GetTotalCost() <= m_query.maxPathCost && m_query.resultCount <= m_query.capacity;
}

void RuntimeRigSearchPathfinderStrategy::VisitArea(AreaSearchNode& node) {
  for (IAreaPathNodeObject* object = CAreaPathNode::GetFirstObjectInAreaPathNode(node.GetArea()); object != nullptr;
       object = object->PNO_GetNext()) {
    if (object->PNO_GetType() != kRigPathNodeType) continue;
    auto* rig = static_cast<RuntimeRig::IRigInstance*>(object);
    if (m_query.rigType != RigQuery::kAnyType && rig->GetType() != m_query.rigType) continue;
    CVector3 position;
    rig->GetPosition(position);
    // The cost to enter the area plus the flat distance from there to the rig: 12 + 3 = 15 passes
    // a limit of 16 but not one of 15.
    const float cost = node.GetCostSoFar() + position.DistanceXY(node.GetEntryPoint());
    if (position.DistanceSquaredXY(m_query.position) < m_radiusSquared && cost < m_query.maxPathCost) {
      if (!m_query.AppendResult(rig, cost)) return;
    }
  }
}

}  // namespace AI::Pathfinding
