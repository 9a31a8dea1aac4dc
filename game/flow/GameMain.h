#pragma once
// The game's own main, called by the host's entry once the host layer is up.
// It leaves through the exit chain and does not return.

int GameMain(int argc, char** argv);

// What the game's main does before anything else: fills the hook tables through
// which core/ and game/ reach the folders above them, starts the console memory,
// then runs the object classes' start-up step (objects/ObjectClassRegistrations.h),
// whose teardown ends the exit chain. Tests that run the start-up as the program
// does call it first.
void GameMain_Prepare();
