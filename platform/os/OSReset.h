#pragma once
// The reset and power buttons. On the host, SIGHUP (or a key in the window) is a
// press of reset; SIGTERM, SIGINT (Ctrl-C) or closing the window is a press of
// power. Tests press them directly.

using OSPowerCallback = void (*)();

// Whether the reset button is down. A press is seen by the next read, then the
// button is up again.
bool OSGetResetButtonState();
// Installs the function called at interrupt level when power is pressed; returns
// the previous one. With none installed, power ends the program at once, as on the
// console.
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

void OSPressResetButton();
void OSPressPowerButton();

// Blocks SIGHUP, SIGTERM and SIGINT in the calling thread (and so in every thread it
// starts) and starts the host thread that turns them into presses. Call before
// starting threads.
void OSWatchButtonSignals();
// Stops and joins that thread (the exit chain does); nothing when it is not running.
void OSStopButtonSignals();
