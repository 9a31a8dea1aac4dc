// The allocator front end against the C library on the same requests: small blocks
// (the pools) one at a time and in a mixed working set, zero-filled on both sides.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/VOP.h"

namespace {

void BM_VOP_AllocFree(benchmark::State& state) {
  VOP_startmemory();
  const auto size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    void* p = VOP_alloc("bench", size, 0x400);
    benchmark::DoNotOptimize(p);
    VOP_free(p);
  }
}

void BM_Calloc_AllocFree(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::calloc(1, size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

// Sizes 16 to 256 over a working set of 1024 live blocks, freed and remade in turn.
std::vector<int32_t> MixedSizes() {
  std::vector<int32_t> sizes(1024);
  uint32_t x = 12345;
  for (int32_t& size : sizes) {
    x = x * 1103515245 + 12345;
    size = 16 + static_cast<int32_t>((x >> 16) % 241);
  }
  return sizes;
}

void BM_VOP_MixedWorkingSet(benchmark::State& state) {
  VOP_startmemory();
  const std::vector<int32_t> sizes = MixedSizes();
  std::vector<void*> live(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) live[i] = VOP_alloc("bench", sizes[i], 0x400);
  size_t i = 0;
  for (auto _ : state) {
    VOP_free(live[i]);
    live[i] = VOP_alloc("bench", sizes[i], 0x400);
    benchmark::DoNotOptimize(live[i]);
    i = (i + 1) % sizes.size();
  }
  for (void* p : live) VOP_free(p);
}

void BM_Calloc_MixedWorkingSet(benchmark::State& state) {
  const std::vector<int32_t> sizes = MixedSizes();
  std::vector<void*> live(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) live[i] = std::calloc(1, sizes[i]);
  size_t i = 0;
  for (auto _ : state) {
    std::free(live[i]);
    live[i] = std::calloc(1, sizes[i]);
    benchmark::DoNotOptimize(live[i]);
    i = (i + 1) % sizes.size();
  }
  for (void* p : live) std::free(p);
}

}  // namespace

BENCHMARK(BM_VOP_AllocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Calloc_AllocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_VOP_MixedWorkingSet);
BENCHMARK(BM_Calloc_MixedWorkingSet);
