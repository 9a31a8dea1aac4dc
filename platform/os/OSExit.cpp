#include "platform/os/OSExit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/host/HostClock.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"

namespace {

// Guards the handler and the stop list; they are read by whichever thread exits.
std::mutex g_exitLock;
OSExitFunction g_gameHandler = nullptr;
std::vector<OSExitFunction>* g_hostStops = nullptr;  // never destroyed: read at exit

// The thread running the chain; set once.
std::atomic<bool> g_exiting{false};
thread_local bool t_exiting = false;
std::atomic<int> g_exitStatus{0};

void RunGameHandler() {
  OSExitFunction handler;
  {
    std::lock_guard guard(g_exitLock);
    handler = g_gameHandler;
  }
  if (handler != nullptr) handler();
}

[[noreturn]] void WaitForTheEnd() {
  OSThreadQueue never;
  OSInitThreadQueue(&never);
  for (;;) OSSleepThread(&never);
}

}  // namespace

void OSSetGameExitHandler(OSExitFunction handler) {
  std::lock_guard guard(g_exitLock);
  g_gameHandler = handler;
}

void OSAddHostThreadStop(OSExitFunction stop) {
  std::lock_guard guard(g_exitLock);
  if (g_hostStops == nullptr) g_hostStops = new std::vector<OSExitFunction>;
  if (std::find(g_hostStops->begin(), g_hostStops->end(), stop) == g_hostStops->end()) {
    g_hostStops->push_back(stop);
  }
}

void OSStopPlatform() {
  // Platform threads first: they may be waiting on a module's host threads, never
  // the other way round.
  OSStopAllThreads();
  std::vector<OSExitFunction> stops;
  {
    std::lock_guard guard(g_exitLock);
    if (g_hostStops != nullptr) stops = *g_hostStops;
  }
  for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) (*stop)();
  OSStopButtonSignals();
  kestrel::host::ClockStop();
}

void OSExitProgram(int status) {
  if (!t_exiting) {
    if (g_exiting.exchange(true)) WaitForTheEnd();  // another thread is ending the program
    t_exiting = true;
    g_exitStatus = status;
    RunGameHandler();
  }
  // A handler that ends the program again arrives here directly.
  OSStopPlatform();
  std::fflush(stdout);
  std::fflush(stderr);
  if (gettid() == getpid()) std::exit(status);
  std::_Exit(status);
}

bool OSIsExiting() { return g_exiting.load(); }

void OSContinueExitOnThisThread() {
  if (!t_exiting) return;
  // The handler forgets each step as it starts it, so each pass goes on after the
  // step that stopped this thread.
  for (;;) {
    try {
      RunGameHandler();
      break;
    } catch (...) {
    }
  }
  OSExitProgram(g_exitStatus);
}
