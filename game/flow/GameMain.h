#pragma once
// The game's own main, called by the host's entry once the host layer is up.
// It leaves through the exit chain and does not return.

int GameMain(int argc, char** argv);
