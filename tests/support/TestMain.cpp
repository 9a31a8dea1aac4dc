// Every test program starts the platform as the game does (arena, OS layer, virtual
// clock), runs its tests, and stops the platform's threads before exit.

#include <gtest/gtest.h>

#include "platform/startup/PlatformStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  const int result = RUN_ALL_TESTS();
  kestrel::StopPlatform();
  return result;
}
