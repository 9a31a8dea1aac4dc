#pragma once
// The level's sound loader, stepped once per pass of the level load's wait loop on the
// main thread until it reports completion. Its states (begin, sound paths, start a
// bank, wait for it, the sound modules, end) load the level's static bank,
// "Scr.abk" of the level's sound folder, without blocking and hand it to the audio
// front end; a level without that file loads none. Its modules state then reads the
// level's alias and bus tables and starts the sound manager's schedule. It loads no
// auxiliary or variety bank.

void TLT_Init();
// Starts the level's sound loading.
void TLT_Async_Start();
// One step: true while loading goes on, false (0) when done.
bool TLT_Async_Load();
// The file being loaded; "" when none.
const char* TLT_Async_CurrentFilename();
void TLT_Shutdown();
