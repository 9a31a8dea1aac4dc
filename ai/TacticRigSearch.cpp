/*
 * Finds rigs around a place and asks a rig which script point stands behind it. The search fills
 * the caller's query, while the questions travel as events to the rig's receiver.
 */
#include "ai/TacticRigSearch.h"

#include "ai/IRigInstance.h"
#include "ai/RigManager.h"
#include "ai/RigPointEvents.h"
#include "game/EventReceivers.h"

namespace AI::RuntimeRig {
namespace {

template <typename Query>
auto Ask(IRigInstance* rig) {
  // With no rig or no receiver, the answer is the one a newly made query holds.
  Query query;
  IEventReceiver* receiver = rig != nullptr ? rig->GetEventReceiver() : nullptr;
  if (receiver != nullptr) receiver->HandleEventOrMessage(query);
  return query.answer;
}

}  // namespace

uint32_t QueryRigsAround(RigQuery& query, const CVector3& centre, float inner, float outer, uint32_t type,
                         RigQuery::CACHE_USE cache) {
  query.position = centre;
  query.searchRadius = inner;
  query.maxPathCost = outer;
  query.rigType = type;
  query.capacity = RigQuery::kDefaultCapacity;
  query.cacheUse = cache;
  // Reset because a query may be used again; without it, a missing manager would leave an old
  // count beside a result of 0.
  query.resultCount = 0;
  RigManager* manager = RigManager::GetSingleton();
  if (manager == nullptr) return 0;
  manager->RunQuery(query);
  return query.resultCount;
}

CreativeRigPoint* AskCreativeRigPoint(IRigInstance* rig) { return Ask<QueryCreativeRigEvent>(rig); }

ICSPoint* AskICSPoint(IRigInstance* rig) { return Ask<QueryICSEvent>(rig); }

}  // namespace AI::RuntimeRig
