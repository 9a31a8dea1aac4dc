#pragma once
// The start-up every program shares (the game, tests, benchmarks, fuzz targets and
// tools): check the image, map the console arena, bring up the OS layer and start
// the clock, with the calling thread as the main platform thread.

#include "platform/host/HostOptions.h"

namespace kestrel {

struct PlatformStartupChoices {
  bool watchButtonSignals = false;  // SIGHUP resets, SIGTERM and SIGINT power off
};

void StartPlatform(const host::HostOptions& options, const PlatformStartupChoices& choices = {});

// Stops and joins every platform thread but the caller, then the host threads
// (OSStopPlatform): what a program that returns from main does last.
void StopPlatform();

}  // namespace kestrel
