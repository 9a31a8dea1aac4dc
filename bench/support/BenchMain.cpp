// Benchmark programs start the platform as the game does, then run.

#include <benchmark/benchmark.h>

#include "platform/startup/PlatformStartup.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kestrel::StopPlatform();
  return 0;
}
