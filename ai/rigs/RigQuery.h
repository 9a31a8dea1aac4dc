#pragma once
// A question to the rig manager (ai/rigs/RigManager.h): which rigs of a type lie within a
// search radius of a point and within a path cost of it. The caller fills the query
// and runs it; the results are the rigs and their path costs, in the order the search
// reached their areas. Main thread only.

#include <cstdint>

#include "core/CVector3.h"

namespace AI::RuntimeRig {

class IRigInstance;

class RigQuery {
 public:
  enum CACHE_USE : uint32_t { kSearchAfresh = 0, kMayUseCache = 1 };
  // Any rig type.
  static constexpr uint32_t kAnyType = 0x99561EBE;
  static constexpr uint32_t kDefaultCapacity = 256;
  static constexpr uint32_t kArraySize = 257;

  // Results point at the query's own arrays.
  RigQuery() { PointAtOwnArrays(); }
  // A copy holds its own copies of the results.
  RigQuery(const RigQuery& other) { CopyFrom(other); }
  RigQuery& operator=(const RigQuery& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  // Walks the results from the cursor (advancing it past each rig looked at) for the
  // first rig of the type. Without wrap the end of the list gives null; with wrap the
  // cursor goes round to 0 and the walk ends (null) when the cursor comes to the stop
  // index, except on the first step when firstStep is set. A walk looks at each
  // result at most once per round.
  IRigInstance* GetRigOfType(uint32_t* cursor, uint32_t type, bool wrap, uint32_t stop, bool firstStep) const;
  // Appends a result to the query's own arrays; false when they are full.
  bool AppendResult(IRigInstance* rig, float cost);
  void PointAtOwnArrays() {
    resultRigs = rigs;
    resultCosts = costs;
  }

  CVector3 position{0.0f, 0.0f, 0.0f};
  float searchRadius = 0.0f;
  float maxPathCost = 0.0f;
  uint32_t rigType = kAnyType;
  uint32_t capacity = kDefaultCapacity;
  CACHE_USE cacheUse = kSearchAfresh;
  uint32_t resultCount = 0;
  IRigInstance** resultRigs = nullptr;
  float* resultCosts = nullptr;
  IRigInstance* rigs[kArraySize] = {};
  float costs[kArraySize] = {};

 private:
  void CopyFrom(const RigQuery& other);
};

}  // namespace AI::RuntimeRig
