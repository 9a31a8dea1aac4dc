// Benchmark programs start the platform as the game does, then run.

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include "platform/startup/PlatformStartup.h"

void (*kestrel::bench::g_endProgram)() = nullptr;

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (kestrel::bench::g_endProgram != nullptr) kestrel::bench::g_endProgram();
  kestrel::StopPlatform();
  return 0;
}
