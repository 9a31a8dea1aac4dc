#include "platform/startup/PlatformStartup.h"

#include "platform/arena/ConsoleArena.h"
#include "platform/host/HostClock.h"
#include "platform/os/OSInit.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"

namespace kestrel {

void StartPlatform(const host::HostOptions& options, const PlatformStartupChoices& choices) {
  host::SetHostOptions(options);
  if (choices.watchButtonSignals) OSWatchButtonSignals();
  MapConsoleArena();
  OSInit();
  host::ClockStart(options.window ? host::ClockMode::RealTime : host::ClockMode::Virtual);
  OSRegisterMainThread();
}

void StopPlatform() {
  OSStopAllThreads();
  host::ClockStop();
}

}  // namespace kestrel
