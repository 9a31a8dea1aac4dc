// The global effects bus: the demo level's effects graph (demo/data/2/2_1/sound/
// audiofx0.fx.txt: per side, a splitter's branch through two all-pass delays and an
// amplifier) run over a full wet buffer for a second of audio per iteration (333 slices
// of 96 samples at 32 kHz, stereo output). The "xRealTime" counter is seconds of
// audio per second of CPU on one core; the effects pass must stay a small part of the
// 3 ms a slice may take.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ax/AX.h"
#include "platform/os/OSArena.h"
#include "sound/SndFacade.h"
#include "sound/SndGlobalFx.h"
#include "sound/SndGlobalFxProcessor.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"
#include "tools/writers/FxFileWriter.h"
#include "tools/writers/PackFiles.h"

namespace {

constexpr int kSlicesPerSecond = 333;
constexpr int kOutputRate = 32000;
constexpr uint32_t kHeapOffset = 8u << 20;

uint8_t* Arena(uint32_t offset) { return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + offset; }

void BM_SoundEffectsDemoGraph(benchmark::State& state) {
  std::string text;
  std::vector<uint8_t> image;
  std::string error;
  const std::string source = std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound/audiofx0.fx.txt";
  if (!kestrel::tools::ReadTextFile("fx", source.c_str(), text) || !kestrel::tools::BuildFxFile(text, image, error)) {
    state.SkipWithError("the demo's effects source cannot be built");
    return;
  }
  Snd::Memory::SetHeap(Snd::kDeviceMixer, Arena(kHeapOffset), 0x100000);
  Snd::System::Init(0);
  if (!Snd::System::IsInited()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  AXRegisterAuxACallback(nullptr, nullptr);  // the bench thread runs the passes itself
  Snd::GlobalFxProcessor* processor = nullptr;
  if (Snd::GlobalFxProcessor::CreateInstance(0, 0, &processor) != 0 ||
      processor->SetCustom(image.data(), static_cast<uint32_t>(image.size())) != 0) {
    state.SkipWithError("the effects definition was refused");
    Snd::System::Restore();
    return;
  }
  SNDSYS_entercritical();
  float* wet = MIX_getwetbuffer(0);
  for (auto _ : state) {
    for (int slice = 0; slice < kSlicesPerSecond; ++slice) {
      for (int i = 0; i < kSndSliceSamples; ++i) wet[i] = static_cast<float>(((slice * 96 + i) * 7919) % 16001 - 8000);
      SNDMIXI_modlapifxadd(kSndSliceSamples);
    }
    benchmark::DoNotOptimize(sndmix.dry[0]);
    benchmark::ClobberMemory();
  }
  SNDSYS_leavecritical();
  processor->Release();
  Snd::System::Restore();
  const double samples = static_cast<double>(kSlicesPerSecond) * kSndSliceSamples;
  state.counters["xRealTime"] = benchmark::Counter(samples / kOutputRate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_SoundEffectsDemoGraph)->Unit(benchmark::kMicrosecond);

}  // namespace
