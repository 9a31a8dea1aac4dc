// Ray casts through the physics kit against a 20,000-triangle mesh (closest hit and
// all hits), beside the engine's own ray test on the same mesh; the physics step of
// a world with 200 boxes; and the scene's update over a tree of 5,000 nodes.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/GameTicks.h"
#include "platform/physics/Physics.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;

// A 100 x 100 grid of rolling ground: 20,000 triangles.
struct Terrain {
  Terrain() {
    constexpr int kCells = 100;
    for (int y = 0; y <= kCells; ++y) {
      for (int x = 0; x <= kCells; ++x) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        vertices.push_back({fx, fy, std::sin(fx * 0.3f) * std::cos(fy * 0.2f)});
      }
    }
    // Vertices lie row by row, 101 to a row, so c and d are a and b one row on. Cell (0, 0) has a
    // = 0, b = 1, c = 101, d = 102 and gives the triangles 0-1-102 and 0-102-101, which share the
    // diagonal a-d and both wind counter-clockwise seen from above.
    for (int y = 0; y < kCells; ++y) {
      for (int x = 0; x < kCells; ++x) {
        const uint32_t a = static_cast<uint32_t>(y * (kCells + 1) + x), b = a + 1, c = a + kCells + 1, d = c + 1;
        indices.insert(indices.end(), {a, b, d, a, d, c});
      }
    }
  }
  // The ray of query i: straight down at a spread of points, or slanted.
  void Ray(int i, kit::Vec3& from, kit::Vec3& to) const {
    // The remainders spread the starts: x runs from 1.5 to 97.5 and y from 2.5 to 90.5, so even
    // the slanted ends stay over the 100 x 100 grid. Heights lie between -1 and 1, so a ray from z
    // = 5 to z = -5 must cross the ground. For i = 1 it goes from (38.5, 55.5) to (39.5, 54.5); it
    // is vertical when i is a multiple of 6.
    const float x = static_cast<float>((i * 37) % 97) + 1.5f, y = static_cast<float>((i * 53) % 89) + 2.5f;
    from = {x, y, 5.0f};
    to = {x + static_cast<float>(i % 3), y - static_cast<float>(i % 2), -5.0f};
  }
  std::vector<kit::Vec3> vertices;
  std::vector<uint32_t> indices;
};

// Built on the first call and then shared, so the kit's benchmarks and the engine's cast at the
// same triangles.
const Terrain& GetTerrain() {
  static const Terrain terrain;
  return terrain;
}

struct KitMeshWorld {
  KitMeshWorld() {
    const Terrain& t = GetTerrain();
    world = kit::CreateWorld(kit::WorldCinfo{});
    const kit::ShapeId mesh = kit::CreateMeshShape(t.vertices.data(), static_cast<int>(t.vertices.size()),
                                                   t.indices.data(), static_cast<int>(t.indices.size() / 3));
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = mesh;
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = CLSN_ID_WORLD;
    kit::AddEntity(world, kit::CreateRigidBody(cinfo));
    // The creator's reference is given up only after the body has been made from the shape.
    kit::RemoveShapeReference(mesh);
  }
  ~KitMeshWorld() { kit::DestroyWorld(world); }
  kit::WorldId world = 0;
};

void BM_KitRayClosestHit(benchmark::State& state) {
  KitMeshWorld mesh;
  // Counting from 0 gives the same sequence of rays as the other two ray benchmarks.
  int i = 0, hits = 0;
  for (auto _ : state) {
    kit::WorldRayCastInput input;
    GetTerrain().Ray(i++, input.from, input.to);
    // A fresh collector for each ray, so that an earlier hit can't count for this one.
    kit::ClosestRayHitCollector collector;
    kit::CastRay(mesh.world, input, collector);
    hits += collector.HasHit() ? 1 : 0;
  }
  // Using the sum keeps the compiler from discarding the casts' results.
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

void BM_KitRayAllHits(benchmark::State& state) {
  KitMeshWorld mesh;
  int i = 0, hits = 0;
  for (auto _ : state) {
    kit::WorldRayCastInput input;
    GetTerrain().Ray(i++, input.from, input.to);
    kit::AllRayHitCollector collector;
    kit::CastRay(mesh.world, input, collector);
    // The sort is part of the time measured.
    collector.SortHits();
    hits += collector.numHits;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

// The engine's own ray test on the same mesh, with its closest-hit callback.
void BM_EngineRayTest(benchmark::State& state) {
  const Terrain& t = GetTerrain();
  std::vector<btVector3> vertices;
  for (const kit::Vec3& v : t.vertices) vertices.emplace_back(v.x, v.y, v.z);
  std::vector<int> indices(t.indices.begin(), t.indices.end());
  // The array keeps pointers into both vectors and copies nothing, so they must outlive the shape
  // and not be resized.
  btTriangleIndexVertexArray array(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                   static_cast<int>(vertices.size()), &vertices[0][0], sizeof(btVector3));
  btBvhTriangleMeshShape shape(&array, true, true);
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  btCollisionObject object;
  object.setCollisionShape(&shape);
  world.addCollisionObject(&object);
  world.updateAabbs();
  int i = 0, hits = 0;
  for (auto _ : state) {
    kit::Vec3 from, to;
    t.Ray(i++, from, to);
    btCollisionWorld::ClosestRayResultCallback callback(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
    world.rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
    hits += callback.hasHit() ? 1 : 0;
  }
  // The object is declared after the world and so destroyed before it; left in, the world's
  // destructor would reach a dead object.
  world.removeCollisionObject(&object);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

// The test world's floor with 200 boxes falling and settling into a heap.
void BM_StepWith200Boxes(benchmark::State& state) {
  const kit::WorldId world = kit::CreateWorld(kit::WorldCinfo{});
  const kit::ShapeId floor = kit::CreateBoxShape({50, 50, 0.5f}, 0.0f);
  kit::RigidBodyCinfo fixed;
  fixed.shape = floor;
  // Half a unit thick each way, the floor has its top at z = 0.
  fixed.position = {0, 0, -0.5f};
  fixed.motionType = kit::MOTION_FIXED;
  kit::AddEntity(world, kit::CreateRigidBody(fixed));
  kit::RemoveShapeReference(floor);
  const kit::ShapeId cube = kit::CreateBoxShape({0.5f, 0.5f, 0.5f}, 0.0f);
  for (int i = 0; i < 200; ++i) {
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = cube;
    // Four layers of 10 x 5 boxes, with gaps of 0.1 sideways and 0.05 between layers. Box 137 is
    // in column 7, row 3, layer 2, at (7.7, 3.3, 2.6).
    cinfo.position = {static_cast<float>(i % 10) * 1.1f, static_cast<float>((i / 10) % 5) * 1.1f,
                      0.5f + static_cast<float>(i / 50) * 1.05f};
    kit::SetShapeVolumeMassProperties(cube, 10.0f, cinfo);
    kit::AddEntity(world, kit::CreateRigidBody(cinfo));
  }
  kit::RemoveShapeReference(cube);
  // The world carries over from one iteration to the next, so the mean covers both the fall and
  // the heap at rest.
  for (auto _ : state) kit::StepDeltaTime(world, kSecondsPerTick);
  kit::DestroyWorld(world);
  state.SetItemsProcessed(state.iterations());
}

class BenchNode : public SceneNode {
 public:
  void UpdateAI(float dt) override { m_time += dt; }
  float m_time = 0.0f;
};

// 5,000 nodes: 50 under the root, every later node under node (i - 50) / 10, so a
// tree four levels deep; updated through every pass of the scene's frame step.
void BM_SceneUpdate5000Nodes(benchmark::State& state) {
  std::vector<std::unique_ptr<BenchNode>> nodes;
  for (int i = 0; i < 5000; ++i) nodes.push_back(std::make_unique<BenchNode>());
  for (int i = 0; i < 5000; ++i) {
    // The parent's index is below i, so it is already in the scene. Nodes 50 to 59 go under node
    // 0, and node 4999 under node 494.
    SceneNode* parent = i < 50 ? nullptr : nodes[static_cast<size_t>((i - 50) / 10)].get();
    CScene::g_scene.Add(*nodes[static_cast<size_t>(i)], parent);
  }
  for (auto _ : state) CScene::g_scene.Update(1.0f);
  // The scene must let go of the nodes before the vector that owns them is destroyed.
  CScene::g_scene.Reset();
  // Items are nodes, not frames: 5,000 for each update.
  state.SetItemsProcessed(state.iterations() * 5000);
}

BENCHMARK(BM_KitRayClosestHit);
BENCHMARK(BM_KitRayAllHits);
BENCHMARK(BM_EngineRayTest);
BENCHMARK(BM_StepWith200Boxes);
BENCHMARK(BM_SceneUpdate5000Nodes);

}  // namespace
