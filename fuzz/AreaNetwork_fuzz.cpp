// Arbitrary bytes as a level's path-finding block: the import must refuse what does not
// fit the block and make "no area" of damaged entries, and lookups, box switching and a
// search over whatever it accepts must stay inside the block. The input is copied into
// a console block of exactly its size, so any read past it is reported.
//
// The search-node pools are threaded once, as a level's start threads them, and not
// for every input (threading 3,070 nodes was most of an input's cost): an input plays
// one level's searches and its end, after which every node must be back in its pool.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/nav/AreaPathBSP.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/nav/SearchNode.h"
#include "core/VOP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace AI::Pathfinding;
  VOP_startmemory();
  if (size > (1u << 20)) return 0;
  PathfinderManager& manager = *PathfinderManager::Instance();
  static const bool threaded = (manager.Init(), true);
  (void)threaded;
  manager.Reset();
  void* block = VOP_alloc("fuzz network", static_cast<int32_t>(size > 0 ? size : 1), 0);
  if (block == nullptr) return 0;
  if (size > 0) std::memcpy(block, data, size);
  if (manager.ImportAreaPathNodeNetwork(static_cast<BPDHeader*>(block), static_cast<uint32_t>(size), "fuzz block")) {
    const CVector3 points[] = {{0, 0, 0}, {5, 5, 0}, {-3.5f, 12.25f, 1}, {1e30f, -1e30f, 0}, {40, 40, 2}};
    for (const CVector3& at : points) {
      CVector3 point = at;
      manager.GetClosestPointAndPathNode(point);
      CAreaPathNode::GetClosestPathNode(at);
    }
    manager.Update(7.0f);
    AreaPathBSP::DisableOverlappingBox({-10, -10, -10}, {10, 10, 10}, 0);
    manager.ResetAreaPathNodes();
    CDefaultPathfinderStrategy strategy(points[1], points[4], 500.0f, nullptr);
    manager.ExecuteStrategy(nullptr, strategy, 1);
  }
  manager.Shutdown();
  VOP_free(block);
  const SearchNodePoolStatistics& pools = SearchNodePools::GetStatistics();
  if (pools.areaNodesInUse != 0 || pools.bridgeNodesInUse != 0) {
    std::fprintf(stderr, "AreaNetwork_fuzz: %d area and %d bridge search nodes not back in their pools\n",
                 pools.areaNodesInUse, pools.bridgeNodesInUse);
    std::abort();
  }
  return 0;
}
