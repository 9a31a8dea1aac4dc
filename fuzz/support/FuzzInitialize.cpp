// Fuzz targets start the platform as the game does before the first input, and stop
// it at libFuzzer's exit so no platform or host thread is left joinable when the
// process ends. This file is compiled into every target (fuzz/CMakeLists.txt):
// libFuzzer refers to the initializer only weakly, so a target without it would fuzz
// with no arena, no OS layer and no clock.

#include <cstdlib>

#include "platform/startup/PlatformStartup.h"

namespace {
void StopAtExit() { kestrel::StopPlatform(); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  std::atexit(StopAtExit);
  return 0;
}
