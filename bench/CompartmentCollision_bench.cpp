// Building a compartment's collision body from its loaded file: the whole check, the
// offset fix-up and the kit's bounding-volume tree over a 20,000-triangle mesh written
// by the collision writer. The time is per compartment; bytes are of file.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/VOP.h"
#include "tools/writers/CollisionWriter.h"
#include "world/CompartmentCollision.h"
#include "world/HavokBase.h"

namespace {

// A 100 x 100 grid of rolling ground with four surface materials.
std::vector<uint8_t> TerrainFile() {
  constexpr int kCells = 100;
  kestrel::tools::CollisionSource source;
  for (int y = 0; y <= kCells; ++y) {
    for (int x = 0; x <= kCells; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      source.vertices.push_back({fx, fy, std::sin(fx * 0.3f) * std::cos(fy * 0.2f)});
    }
  }
  for (int y = 0; y < kCells; ++y) {
    for (int x = 0; x < kCells; ++x) {
      const auto a = static_cast<uint16_t>(y * (kCells + 1) + x);
      const auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + kCells + 1);
      const auto d = static_cast<uint16_t>(c + 1);
      const auto material = static_cast<uint16_t>((x + y) % 4);
      source.triangles.push_back({{a, b, d}, material});
      source.triangles.push_back({{a, d, c}, material});
    }
  }
  source.materials.resize(4);
  return kestrel::tools::WriteCollisionFile(source);
}

void BM_CompartmentCollisionBuild(benchmark::State& state) {
  VOP_startmemory();
  CreateHavokWorld();
  const std::vector<uint8_t> file = TerrainFile();
  auto* loaded = static_cast<uint8_t*>(VOP_allocalign("bench collision", static_cast<int32_t>(file.size()), 16, 0));
  for (auto _ : state) {
    std::memcpy(loaded, file.data(), file.size());  // the fix-up works in place
    CompartmentCollision::Body body =
        CompartmentCollision::InitCollision(loaded, static_cast<uint32_t>(file.size()), "bench_Coll_C0.cdb", nullptr);
    if (body.body == 0) state.SkipWithError("the file was refused");
    CompartmentCollision::DeInitCollision(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  VOP_free(loaded);
  ReleaseHavokWorld();
}
BENCHMARK(BM_CompartmentCollisionBuild)->Unit(benchmark::kMillisecond);

}  // namespace
