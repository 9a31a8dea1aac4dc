// The heads-up display of a single-player game on the demo disc (its first level, the
// player at his start after the rooms round him streamed in): every widget of the
// single-player layout updated from the player and drawn, alone, without the 3D pass.
// Its timed messages show as in play. An iteration is one frame of the display:
//   cpu_ms      the main thread's processor time updating and drawing it (goal 0.5 ms)
//   gpu_ms      the software GPU's time drawing the pixels it adds, with the argument's
//               pixel threads (1 or 8)
//   primitives  primitive packets the GPU drew

#include <benchmark/benchmark.h>

#include "bench/support/HudFrames.h"

namespace {

void BM_SinglePlayerHud(benchmark::State& state) { kestrel::bench::MeasureHudFrames(state, 1, -1); }
BENCHMARK(BM_SinglePlayerHud)->ArgName("gpu_threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
