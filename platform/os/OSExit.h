#pragma once
// The exit chain (a host addition). Every way out of the program ends here: power,
// --frames, a fatal error of the game and the end of main. It runs, in order:
//
//   1. the game's exit handler (OSSetGameExitHandler), while every thread still runs;
//   2. OSStopPlatform: every platform thread but the caller is stopped and joined,
//      then the host threads of the modules above this layer (their stop functions,
//      newest first), the button-signal watcher and the clock;
//   3. the output streams are flushed and the process ends with the status.
//
// On the main thread the process ends through std::exit, after every thread is
// joined, so static objects are destroyed with nothing left reading them. On any
// other thread the main thread is still inside the game, so the process ends through
// _Exit and nothing static is destroyed. A second thread that reaches the chain
// while another runs it waits there until the process ends. A step of the chain may
// stop the platform thread running it; that thread then finishes the chain and ends
// the process on its way out (OSContinueExitOnThisThread).

using OSExitFunction = void (*)();

// Installs the game's own exit handler; null removes it. The handler forgets each of
// its steps as it starts it: when a step stops the thread running the chain, the
// handler is run again for the steps that are left.
void OSSetGameExitHandler(OSExitFunction handler);
// Adds the function that stops and joins a module's own host threads (those that
// are not platform threads). Adding one twice adds it once.
void OSAddHostThreadStop(OSExitFunction stop);

// Step 2 alone: for a restart, and for programs that end by returning from main.
void OSStopPlatform();
// The whole chain.
[[noreturn]] void OSExitProgram(int status);
// Whether the chain has begun: the run is ending, and timed work that would only
// stretch its end (the audio output's frames) stops.
bool OSIsExiting();
// Called by a platform thread leaving its entry: when this thread is running the
// chain, the rest of it runs and the process ends with the chain's status; on any
// other thread nothing happens.
void OSContinueExitOnThisThread();
