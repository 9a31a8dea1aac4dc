// Path finding and its neighbours.
//
// BM_AStarDemoLevel and BM_AStarGenerated run the path finder's A* search (with the
// path's trimming, smoothing and straightening) between fixed pseudo-random pairs of
// points: on the demo level's area network and on a generated network of about 5,000
// areas (a 78 x 78 grid of 2-unit squares with a sixth of them missing and costs of 1
// to 2).
// Counters: the nodes a search closes, and the high-water mark of the pool of 1,535
// area nodes; the share of searches that ran the pool dry, the neighbours such a
// search skipped for want of a node, and the share of them that settled for a partial
// path (the search still finishes, ending its path at the closed node nearest the
// destination). BM_DijkstraDemoLevel and BM_DijkstraGenerated are a plain C++ Dijkstra
// (std::priority_queue over the areas, steps between area centres costed by the area
// left) between the same areas of the same networks, for comparison.
//
// BM_RigQuery asks for the cover rigs within 10 units (path cost 15) of a point among
// 200 rigs on the generated network, with the query cache and without it.
//
// BM_AvoidanceTest is one full object-avoidance test that must redirect: its probe ray,
// three redirection rays and three sphere sweeps, with the temporary phantoms of the
// player's motion added and removed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "ai/nav/CAreaPathNode.h"
#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigQuery.h"
#include "ai/nav/SearchNode.h"
#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "platform/physics/Physics.h"
#include "player/level/PlayerFactory.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "scene/CollisionGroups.h"
#include "tools/writers/AreaNetworkWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/RigRecordWriter.h"
#include "world/HavokBase.h"

namespace {

using namespace AI::Pathfinding;
using kestrel::tools::AreaNetworkSource;

constexpr int kGridSide = 78;
constexpr float kCell = 2.0f;

// A deterministic sequence for the pairs and the generated network.
struct Lcg {
  uint32_t state;
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
};

AreaNetworkSource Generated() {
  AreaNetworkSource source;
  Lcg random{12345};
  for (int y = 0; y < kGridSide; ++y) {
    for (int x = 0; x < kGridSide; ++x) {
      const float hole = random.Unit();
      const float cost = 1.0f + random.Unit();
      if (hole < 1.0f / 6.0f && x > 0 && y > 0) continue;
      kestrel::tools::AreaNetworkArea area;
      area.name = std::to_string(x) + "_" + std::to_string(y);
      area.corners = kestrel::tools::AreaRectangle(kCell * x, kCell * y, kCell * (x + 1), kCell * (y + 1), 0.0f);
      area.costMultiplier = cost;
      source.areas.push_back(area);
    }
  }
  return source;
}

AreaNetworkSource DemoLevel() {
  std::ifstream file(KESTREL_SOURCE_DIR "/demo/data/2/2_1/areas.txt");
  std::stringstream text;
  text << file.rdbuf();
  AreaNetworkSource source;
  std::string error;
  if (!kestrel::tools::ParseAreaNetworkSource(text.str(), source, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return source;
}

// The network imported from a console copy of its block, kept for the benchmark.
class Network {
 public:
  explicit Network(const AreaNetworkSource& source) {
    VOP_startmemory();
    PathfinderManager::Instance()->Init();
    std::vector<uint8_t> bytes;
    std::string error;
    kestrel::tools::WriteAreaNetworkBlock(source, bytes, error);
    m_block = VOP_alloc("bench network", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(m_block, bytes.data(), bytes.size());
    PathfinderManager::Instance()->ImportAreaPathNodeNetwork(static_cast<BPDHeader*>(m_block),
                                                             static_cast<uint32_t>(bytes.size()), "bench network");
  }
  ~Network() {
    PathfinderManager::Instance()->Shutdown();
    VOP_free(m_block);
  }

  // Points inside enabled areas, chosen by the sequence.
  std::vector<CVector3> Points(int count, uint32_t seed) const {
    std::vector<CVector3> points;
    Lcg random{seed};
    while (static_cast<int>(points.size()) < count) {
      const CAreaPathNode& area = g_pPathFindingAreas[random.Next() % static_cast<uint32_t>(g_iNumPathFindingAreas)];
      if (area.GetNumCorners() < 3 || area.GetCentroid().z > 0.5f) continue;  // the floors only
      points.push_back(area.GetCentroid());
    }
    return points;
  }

 private:
  void* m_block = nullptr;
};

void RunSearches(benchmark::State& state, const AreaNetworkSource& source) {
  Network network(source);
  const std::vector<CVector3> starts = network.Points(64, 7), ends = network.Points(64, 99);
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
  SearchNodePools::ResetHighWater();
  size_t pair = 0;
  uint64_t expanded = 0, searches = 0, found = 0, drySearches = 0, skipped = 0, dryPartial = 0;
  for (auto _ : state) {
    CDefaultPathfinderStrategy strategy(starts[pair], ends[pair], CDefaultPathfinderStrategy::kDefaultMaxCost, nullptr);
    const int refusedBefore = SearchNodePools::GetStatistics().areaRefusals;
    found += PathfinderManager::Instance()->ExecuteStrategy(nullptr, strategy, 1) == 1 ? 1 : 0;
    expanded += PathfinderManager::Instance()->GetLastNodesExpanded();
    const int refused = SearchNodePools::GetStatistics().areaRefusals - refusedBefore;
    if (refused > 0) {
      ++drySearches;
      skipped += static_cast<uint64_t>(refused);
      // A partial path moves the destination to its end.
      if (!(strategy.GetEndPosition() == ends[pair])) ++dryPartial;
    }
    ++searches;
    pair = (pair + 1) % starts.size();
  }
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
  const double dry = static_cast<double>(drySearches);
  state.counters["nodes_expanded"] = static_cast<double>(expanded) / static_cast<double>(searches);
  state.counters["pool_high_water"] = SearchNodePools::GetStatistics().areaHighWater;
  state.counters["pool_size"] = SearchNodePools::kAreaNodes;
  state.counters["paths_found"] = static_cast<double>(found) / static_cast<double>(searches);
  state.counters["pool_dry"] = dry / static_cast<double>(searches);
  state.counters["dry_skipped"] = drySearches > 0 ? static_cast<double>(skipped) / dry : 0.0;
  state.counters["dry_partial"] = drySearches > 0 ? static_cast<double>(dryPartial) / dry : 0.0;
  state.counters["areas"] = g_iNumPathFindingAreas;
}

void BM_AStarDemoLevel(benchmark::State& state) { RunSearches(state, DemoLevel()); }
BENCHMARK(BM_AStarDemoLevel);

void BM_AStarGenerated(benchmark::State& state) { RunSearches(state, Generated()); }
BENCHMARK(BM_AStarGenerated);

// Dijkstra over the areas of the imported network: area to linked area, the step
// between their centres costed by the area left.
float Dijkstra(const CAreaPathNode* start, const CAreaPathNode* target, std::vector<float>& cost,
               std::vector<CVector3>& centres) {
  std::fill(cost.begin(), cost.end(), INFINITY);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const int first = CAreaPathNode::GetIndexByPathNode(start);
  const int goal = CAreaPathNode::GetIndexByPathNode(target);
  cost[static_cast<size_t>(first)] = 0.0f;
  open.emplace(0.0f, first);
  while (!open.empty()) {
    const auto [soFar, index] = open.top();
    open.pop();
    if (index == goal) return soFar;
    if (soFar > cost[static_cast<size_t>(index)]) continue;
    const CAreaPathNode& area = g_pPathFindingAreas[index];
    for (int link = 0; link < area.GetNumLinkEdges(); ++link) {
      const int next = CAreaPathNode::GetIndexByPathNode(area.GetLinkNeighbour(link));
      const float step =
          centres[static_cast<size_t>(index)].DistanceXY(centres[static_cast<size_t>(next)]) * area.GetCostMultiplier();
      if (soFar + step < cost[static_cast<size_t>(next)]) {
        cost[static_cast<size_t>(next)] = soFar + step;
        open.emplace(soFar + step, next);
      }
    }
  }
  return INFINITY;
}

void RunDijkstra(benchmark::State& state, const AreaNetworkSource& source) {
  Network network(source);
  const std::vector<CVector3> starts = network.Points(64, 7), ends = network.Points(64, 99);
  std::vector<float> cost(static_cast<size_t>(g_iNumPathFindingAreas));
  std::vector<CVector3> centres;
  for (int i = 0; i < g_iNumPathFindingAreas; ++i) centres.push_back(g_pPathFindingAreas[i].GetCentroid());
  size_t pair = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Dijkstra(CAreaPathNode::GetClosestPathNode(starts[pair]),
                                      CAreaPathNode::GetClosestPathNode(ends[pair]), cost, centres));
    pair = (pair + 1) % starts.size();
  }
  state.counters["areas"] = g_iNumPathFindingAreas;
}

void BM_DijkstraDemoLevel(benchmark::State& state) { RunDijkstra(state, DemoLevel()); }
BENCHMARK(BM_DijkstraDemoLevel);

void BM_DijkstraGenerated(benchmark::State& state) { RunDijkstra(state, Generated()); }
BENCHMARK(BM_DijkstraGenerated);

// The generated network with 200 cover rigs spread over it.
void LoadCover(const std::vector<CVector3>& places) {
  AI::RuntimeRig::RigManager::InitClass();
  kestrel::tools::RigRecordWriter writer;
  std::string error;
  writer.AddLine("rigdefinition", {"Cover", "type=Cover", "radius=1", "protocols=cover,path"}, error);
  writer.AddLine("rigentry", {"Cover", "0,-1,0"}, error);
  for (size_t i = 0; i < places.size(); ++i) {
    std::string name = "C";
    name += std::to_string(i);
    writer.AddLine("rig", {name, "Cover", std::to_string(places[i].x), std::to_string(places[i].y),
                           "0", "0"},
                   error);
  }
  kestrel::tools::LevelStreamDescription description;
  writer.Finish(description.resources, error);
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
  namespace RM = Vantor::ResourceManager;
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "bench/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  while (!RM::IsComplete(stream) && !RM::IsFailed(stream)) RM::ReadStream(stream);
  RM::Terminate(stream);
  AI::RuntimeRig::RigManager::Startup();
}

void BM_RigQuery(benchmark::State& state) {
  Network network(Generated());
  LoadCover(network.Points(200, 31));
  const std::vector<CVector3> points = network.Points(16, 5);
  AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
  const bool cached = state.range(0) != 0;
  size_t next = 0;
  uint64_t results = 0, queries = 0;
  for (auto _ : state) {
    AI::RuntimeRig::RigQuery query;
    query.position = points[next];
    query.searchRadius = 10.0f;
    query.maxPathCost = 15.0f;
    query.cacheUse = cached ? AI::RuntimeRig::RigQuery::kMayUseCache : AI::RuntimeRig::RigQuery::kSearchAfresh;
    rigs->RunQuery(query);
    results += query.resultCount;
    ++queries;
    // With the cache, the tactics of one soldier ask four times before the next
    // soldier's update empties it.
    if (++next % 4 == 0) {
      rigs->ClearQueryCache();
      if (!cached) next %= points.size();
    }
    if (cached && next % 4 != 0) next -= 1;
    next %= points.size();
  }
  state.counters["rigs_found"] = static_cast<double>(results) / static_cast<double>(queries);
  AI::RuntimeRig::RigManager::Shutdown();
}
BENCHMARK(BM_RigQuery)->Arg(0)->Arg(1);

void BM_AvoidanceTest(benchmark::State& state) {
  VOP_startmemory();
  CreateHavokWorld();
  AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::InitClass();
  // The player stands right ahead of the walker, beside a crate and a wall.
  const std::unique_ptr<ILocalPlayer> player(PlayerFactory::CreateSinglePlayer());
  CMatrix place(true);
  place.SetPos(CVector3(0, 1.2f, 0));
  player->GetAvatarNode()->SetTMLocalToWorld(place);
  CScene::g_scene.AddAvatar(player->GetAvatarNode());
  namespace kit = kestrel::physics;
  auto box = [](const CVector3& at, const CVector3& half) {
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = kit::CreateBoxShape({half.x, half.y, half.z}, 0.0f);
    cinfo.position = {at.x, at.y, at.z};
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = CLSN_ID_WORLD;
    const kit::ObjectId body = kit::CreateRigidBody(cinfo);
    kit::RemoveShapeReference(cinfo.shape);
    kit::AddEntity(Physics::g_phkWorld, body);
  };
  box({1.2f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.0f});
  box({-2.0f, 0.0f, 2.0f}, {0.2f, 3.0f, 2.0f});
  AI::ObjectAvoidance::WeightEdgeTracingStrategy strategy(0.25f);
  bool redirected = false;
  for (auto _ : state) {
    AI::ObjectAvoidance::ObjectAvoidanceUpdateDesc desc;
    desc.dt = kSecondsPerTick;
    desc.currentPosition = CVector3(0, 0, 0);
    desc.goalPosition = CVector3(0, 0.05f, 0);
    desc.endPosition = CVector3(0, 10, 0);
    redirected = !strategy.ForceValidateAndMove(&desc) || desc.outputPosition != desc.goalPosition;
  }
  state.counters["redirected"] = redirected ? 1 : 0;
  CScene::g_scene.Reset();
  ReleaseHavokWorld();
}
BENCHMARK(BM_AvoidanceTest);

}  // namespace
