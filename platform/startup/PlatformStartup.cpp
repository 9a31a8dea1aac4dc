#include "platform/startup/PlatformStartup.h"

#include "platform/arena/ConsoleArena.h"
#include "platform/host/HostClock.h"
#include "platform/os/OSExit.h"
#include "platform/os/OSInit.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSRestart.h"
#include "platform/os/OSThread.h"

namespace kestrel {

void StartPlatform(const host::HostOptions& options, const PlatformStartupChoices& choices) {
  host::SetHostOptions(options);
  if (choices.watchButtonSignals) OSWatchButtonSignals();
  MapConsoleArena();
  // A run started by OSRestart brings its persistent block back; any other run
  // (or a refused file) starts cold with the block all zeros.
  if (!options.resume.empty()) OSLoadResumeFile(options.resume.c_str());
  OSInit();
  host::ClockStart(options.window ? host::ClockMode::RealTime : host::ClockMode::Virtual);
  OSRegisterMainThread();
}

void StopPlatform() { OSStopPlatform(); }

}  // namespace kestrel
