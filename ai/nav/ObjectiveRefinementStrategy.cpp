/*
 * Each visited area offers its point nearest the wanted position, and the best offer is kept. A
 * distance of zero makes the next continue test end the search.
 */
#include "ai/nav/ObjectiveRefinementStrategy.h"

#include "ai/nav/AreaSearchNode.h"
#include "ai/nav/CAreaPathNode.h"

namespace AI::Pathfinding {

bool ObjectiveRefinementStrategy::ShouldContinueSearch(const SearchNode& node) const {
  return node.GetTotalCost() <= m_maxCost && m_bestDistanceSquared > 0.0f;
}

void ObjectiveRefinementStrategy::VisitArea(AreaSearchNode& node) {
  const CAreaPathNode* area = node.GetArea();
  if (area->ContainsPoint(m_wanted)) {
    m_best = m_wanted;
    m_bestDistanceSquared = 0.0f;
    return;
  }
  CVector3 perimeter;
  const float distance = area->GetClosestPositionSquared(m_wanted, perimeter);
  // Strictly less, so of equally near areas the one visited first stays.
  if (distance < m_bestDistanceSquared) {
    m_best = perimeter;
    m_bestDistanceSquared = distance;
  }
}

}  // namespace AI::Pathfinding
