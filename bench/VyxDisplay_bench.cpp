// The vector-UI movie player's display share of a menu frame: a movie of 200 shapes,
// 20 text fields and 10 nested sprites (each sprite two frames long, moving its
// shapes on its second frame), stepped one frame (timelines, frame controls, frame
// actions, input) and drawn through host slots that do nothing, so the figures are
// the player's own: the interpreter's and the display lists' share of the frame. The
// host's drawing on the GPU is measured with the host. Goal for the whole frame:
// well under 2 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/VyxBenchMovie.h"
#include "vui/Vyx.h"

namespace {

constexpr uint32_t kFrameMilliseconds = 33;
int64_t s_draws = 0;  // shapes and texts drawn, so the figures show what a frame drew

std::string DisplayBenchMovie() {
  std::string s = "font f \"Bench\"\n";
  for (int i = 0; i < 10; ++i) {
    s += "shape s" + std::to_string(i) + "\n  fill solid 0x808080FF\n  rect 0 0 " + std::to_string(10 + i) + " 10\nendshape\n";
  }
  s += "text t bounds 0 0 100 20 font f size 16 var \"label\" text \"Menu\"\n";
  for (int n = 0; n < 10; ++n) {
    s += "sprite n" + std::to_string(n) + "\n  frame\n";
    for (int k = 0; k < 20; ++k) {
      s += "  place " + std::to_string(k + 1) + " s" + std::to_string(k % 10) + " at " + std::to_string(k * 3) + " " +
           std::to_string(k) + "\n";
    }
    s += "  place 30 t\n  place 31 t at 0 20\n";
    if (n > 0) s += "  place 40 n" + std::to_string(n - 1) + " at 5 5\n";
    s += "  frame\n";
    for (int k = 0; k < 20; ++k) s += "  move " + std::to_string(k + 1) + " at " + std::to_string(k * 3 + 1) + " " + std::to_string(k) + "\n";
    s += "endsprite\n";
  }
  s += "frame\nplace 1 n9\nactions\n  push \"label\", \"Menu\"\n  setvariable\nend\n";
  s += "frame\nactions\n  push \"frames\", \"frames\"\n  getvariable\n  increment\n  setvariable\nend\n";
  return s;
}

void DisplayBenchSlots() {
  gVyxFuncs.loadRenderingUnit = [](void*, int32_t index) { return reinterpret_cast<void*>(static_cast<uintptr_t>(index + 1)); };
  gVyxFuncs.setVertexMatrix = [](const float* m) { benchmark::DoNotOptimize(m[0]); };
  gVyxFuncs.setColourTransform = [](const float* c) { benchmark::DoNotOptimize(c[0]); };
  gVyxFuncs.drawRenderingUnit = [](void* unit, int32_t) {
    benchmark::DoNotOptimize(unit);
    ++s_draws;
  };
  gVyxFuncs.allocateString = [](VyxAllocateStringParameters*) -> void* { return reinterpret_cast<void*>(1); };
  gVyxFuncs.drawString = [](void* text, int32_t) {
    benchmark::DoNotOptimize(text);
    ++s_draws;
  };
}

bool DisplayBenchStart() {
  static const std::string movie = DisplayBenchMovie();
  s_draws = 0;
  return kestrel::bench::StartVyxBenchMovie(movie.c_str(), DisplayBenchSlots);
}

void BM_VyxMenuFrameTick(benchmark::State& state) {
  if (!DisplayBenchStart()) {
    state.SkipWithError("the menu movie did not load");
    return;
  }
  for (auto _ : state) VyxUpdate(kFrameMilliseconds);
  VyxShutdown(0);
}
BENCHMARK(BM_VyxMenuFrameTick)->Unit(benchmark::kMicrosecond);

void BM_VyxMenuFrameRender(benchmark::State& state) {
  if (!DisplayBenchStart()) {
    state.SkipWithError("the menu movie did not load");
    return;
  }
  VyxUpdate(kFrameMilliseconds);
  s_draws = 0;
  for (auto _ : state) VyxRender();
  state.counters["draws"] = static_cast<double>(s_draws) / static_cast<double>(state.iterations());
  VyxShutdown(0);
}
BENCHMARK(BM_VyxMenuFrameRender)->Unit(benchmark::kMicrosecond);

void BM_VyxMenuFrameWhole(benchmark::State& state) {
  if (!DisplayBenchStart()) {
    state.SkipWithError("the menu movie did not load");
    return;
  }
  for (auto _ : state) {
    VyxUpdate(kFrameMilliseconds);
    VyxRender();
  }
  VyxShutdown(0);
}
BENCHMARK(BM_VyxMenuFrameWhole)->Unit(benchmark::kMicrosecond);

}  // namespace
