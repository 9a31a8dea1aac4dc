// The host's entry: parse the options, bring up the host layer, then run the game.

#include <cstdio>
#include <string>
#include <vector>

#include "core/Print.h"
#include "game/flow/GameMain.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/os/OSExit.h"
#include "platform/startup/PlatformStartup.h"
#include "platform/wpad/HostInput.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  kestrel::host::HostOptions options;
  std::string error;
  if (!kestrel::host::ParseHostOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "kestrel: %s\n%s", error.c_str(), kestrel::host::HostOptionsUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(kestrel::host::HostOptionsUsage(), stdout);
    return 0;
  }
  if (options.helpKeys) {
    std::string keys;
    if (!kestrel::wpad::HostInputKeysHelp(options, &keys, &error)) {
      std::fprintf(stderr, "kestrel: %s\n", error.c_str());
      return 2;
    }
    std::fputs(keys.c_str(), stdout);
    return 0;
  }
  // The remotes' sources: a key map or input file that cannot be used stops the run
  // before it starts.
  if (!kestrel::wpad::StartHostInput(options, &error)) {
    std::fprintf(stderr, "kestrel: %s\n", error.c_str());
    return 2;
  }
  // Developer lines have channels of their own, off unless asked for.
  if (options.verbose) PRINT_setchannelstate(PRINT_CHANNEL_EXISTING, true);
  kestrel::StartPlatform(options, {.watchButtonSignals = true});
  // The console's GPU: the command processor draws through this pipeline into the
  // embedded frame buffer for the whole run.
  static kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  static kestrel::gx::GpuPipeline pipeline(frameBuffer, kestrel::host::GpuThreadCount(options));
  kestrel::gx::SetCommandSink(&pipeline);
  // Leaving main through the exit chain joins the command processor and every other
  // thread before these static objects are destroyed.
  OSExitProgram(GameMain(argc, argv));
}
