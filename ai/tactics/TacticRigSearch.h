#pragma once
// What the scripted and ambient tactics share to find a placed rig: a rig query around
// a centre, and the question to a found rig's receiver which point owns it (an
// in-context-scene point or a creative rig point answers with itself; any other
// receiver leaves the answer empty). Main thread only.

#include <cstdint>

#include "ai/rigs/RigQuery.h"
#include "core/CVector3.h"

namespace AI::RuntimeRig {

class CreativeRigPoint;
class ICSPoint;
class IRigInstance;

// Fills the query (rigs of the type within the inner radius of the centre and the
// outer radius of path cost, at most 256) and runs it; the number of results, 0
// without a rig manager.
uint32_t QueryRigsAround(RigQuery& query, const CVector3& centre, float inner, float outer, uint32_t type,
                         RigQuery::CACHE_USE cache);
// The point that owns the rig; null when its receiver is none of them (or inactive).
CreativeRigPoint* AskCreativeRigPoint(IRigInstance* rig);
ICSPoint* AskICSPoint(IRigInstance* rig);

}  // namespace AI::RuntimeRig
