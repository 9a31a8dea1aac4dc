/*
 * Holds a query's results and steps through them by rig type. Results are written to the query's
 * own arrays but read through pointers, which may lead into another query's arrays.
 */
#include "ai/rigs/RigQuery.h"

#include <algorithm>

#include "ai/nav/IRigInstance.h"

namespace AI::RuntimeRig {

void RigQuery::CopyFrom(const RigQuery& other) {
  position = other.position;
  searchRadius = other.searchRadius;
  maxPathCost = other.maxPathCost;
  rigType = other.rigType;
  capacity = other.capacity;
  cacheUse = other.cacheUse;
  resultCount = std::min(other.resultCount, kArraySize);
  // Reads through the other query's pointers, so results borrowed from the cache become this
  // query's own.
  std::copy(other.resultRigs, other.resultRigs + resultCount, rigs);
  std::copy(other.resultCosts, other.resultCosts + resultCount, costs);
  PointAtOwnArrays();
}

bool RigQuery::AppendResult(IRigInstance* rig, float cost) {
  if (resultCount >= kArraySize) return false;
  rigs[resultCount] = rig;
  costs[resultCount] = cost;
  ++resultCount;
  return true;
}

// The cursor ends one past the returned rig. With three results, wrap, firstStep and cursor and
// stop both 2, it looks at 2, 0 and 1, then gives null.
IRigInstance* RigQuery::GetRigOfType(uint32_t* cursor, uint32_t type, bool wrap, uint32_t stop,
                                     bool firstStep) const {
  if (resultCount == 0 || resultRigs == nullptr) return nullptr;
  bool first = true;
  // A stop index outside the list would never be met: one round at most.
  for (uint32_t looked = 0; looked <= resultCount; ++looked) {
    if (*cursor >= resultCount) {
      if (!wrap) return nullptr;
      *cursor = 0;
    }
    if (wrap && *cursor == stop && !(first && firstStep)) return nullptr;
    first = false;
    IRigInstance* rig = resultRigs[*cursor];
    ++*cursor;
    if (rig != nullptr && rig->GetType() == type) return rig;
  }
  return nullptr;
}

}  // namespace AI::RuntimeRig
