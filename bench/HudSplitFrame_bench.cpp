// The heads-up displays of a four-player split-screen team deathmatch on the demo disc
// (the players at their starts after the rooms round them streamed in): each view's
// display of the multiplayer layout updated from its player and drawn in its quarter,
// and the global display over them, with their timed messages, alone, without the 3D
// pass. An iteration is one frame of the four displays:
//   cpu_ms      the main thread's processor time updating and drawing them (goal 1 ms)
//   gpu_ms      the software GPU's time drawing the pixels they add, with the
//               argument's pixel threads (1 or 8)
//   primitives  primitive packets the GPU drew

#include <benchmark/benchmark.h>

#include "bench/support/HudFrames.h"

namespace {

constexpr int kPlayers = 4;
constexpr int kTeamDeathmatch = 2;

void BM_FourViewHud(benchmark::State& state) { kestrel::bench::MeasureHudFrames(state, kPlayers, kTeamDeathmatch); }
BENCHMARK(BM_FourViewHud)->ArgName("gpu_threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
