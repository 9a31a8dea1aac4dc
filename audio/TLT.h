#pragma once
// The level's sound loader, stepped once per pass of the level load's wait loop on the
// main thread until it reports completion. Its states (begin, sound paths, start a
// bank, wait for it, the sound modules, end) load the level's banks from its sound
// folder without blocking and hand each to the audio front end: the static bank
// "Scr.abk" through the engine's asynchronous bank loader, then, each read whole by
// the file system's asynchronous loader, the auxiliary bank "a.abk" (not on a
// multiplayer level) and variety bank 1, "l1.abk" (on a multiplayer level its own
// variety file). A bank file that is not there is skipped; one that cannot be read is
// said, naming it. Its modules state then reads the level's alias and bus tables and
// starts the sound manager's schedule and streams.

void TLT_Init();
// Starts the level's sound loading.
void TLT_Async_Start();
// One step: true while loading goes on, false (0) when done.
bool TLT_Async_Load();
// The file being loaded; "" when none.
const char* TLT_Async_CurrentFilename();
void TLT_Shutdown();
