/*
 * Wraps the rig manager's query and the ownership events in plain calls, so that a caller fills no
 * query and builds no event himself. The caller owns the query object and reads the found rigs
 * from it after the call.
 */
#include "ai/tactics/TacticRigSearch.h"

#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigPointEvents.h"

namespace AI::RuntimeRig {
uint32_t QueryRigsAround(RigQuery& query, const CVector3& centre, float inner, float outer, uint32_t type,
                         RigQuery::CACHE_USE cache) {
  query.position = centre;
  query.searchRadius = inner;
  query.maxPathCost = outer;
  query.rigType = type;
  query.capacity = RigQuery::kDefaultCapacity;
  query.cacheUse = cache;
  // Cleared before the manager is looked up, so a query object used before does not show its old
  // count when there is no manager.
  query.resultCount = 0;
  RigManager* manager = RigManager::GetSingleton();
  if (manager == nullptr) return 0;
  manager->RunQuery(query);
  return query.resultCount;
}

// This question and the next differ only in the event type, which also decides the type of point
// that comes back.
CreativeRigPoint* AskCreativeRigPoint(IRigInstance* rig) { return AskRigOwner<QueryCreativeRigEvent>(rig); }

ICSPoint* AskICSPoint(IRigInstance* rig) { return AskRigOwner<QueryICSEvent>(rig); }

}  // namespace AI::RuntimeRig
