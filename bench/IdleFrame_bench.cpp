// Host time of a game frame in which nothing is drawn and no job runs: the main
// thread waits two video retraces while the game's two job workers ("Background" and
// "MemoryCard") idle, as in an empty frame of the demo. Time is virtual, so it moves
// only when every platform thread waits: what a frame costs here is the hand-offs
// between the clock and the threads.

#include <benchmark/benchmark.h>

#include "core/Thread.h"
#include "core/VOP.h"
#include "platform/vi/VI.h"

namespace {

constexpr int32_t kJobCount = 8;
constexpr uint32_t kWorkerStack = 98304;  // as the game's workers

void BM_IdleFrame(benchmark::State& state) {
  VOP_startmemory();
  VIInit();
  Thread background;
  Thread memoryCard;
  if (background.Init(kJobCount, kWorkerStack) != 1 || memoryCard.Init(kJobCount, kWorkerStack) != 1) {
    state.SkipWithError("the workers could not be started");
    return;
  }
  background.SetName("Background");
  memoryCard.SetName("MemoryCard");
  VIWaitForRetrace();  // both workers are idle from here on
  for (auto _ : state) {
    VIWaitForRetrace();
    VIWaitForRetrace();
  }
  state.SetItemsProcessed(state.iterations());
  memoryCard.DeInit();
  background.DeInit();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
