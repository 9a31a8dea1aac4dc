// Fuzz targets start the platform as the game does before the first input.

#include "platform/startup/PlatformStartup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  return 0;
}
