#pragma once
// Fills the hook tables through which core/ and game/ reach the folders above them.
// GameMain calls it before the first allocation.

void FillServiceHooks();

// Polls the reset and power buttons through the console loader and, when a reset or
// power-off is due, resets or shuts the console down (core's pollResetAndPower).
void PollResetAndPower();
