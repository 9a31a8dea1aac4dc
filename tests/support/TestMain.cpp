// Every test program starts the platform as the game does (arena, OS layer, virtual
// clock), runs its tests, and stops the platform's threads before exit.

#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include "platform/startup/PlatformStartup.h"

void (*kestrel::test::g_endProgram)() = nullptr;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kestrel::StartPlatform(kestrel::host::HostOptions{});
  const int result = RUN_ALL_TESTS();
  if (kestrel::test::g_endProgram != nullptr) kestrel::test::g_endProgram();
  kestrel::StopPlatform();
  return result;
}
