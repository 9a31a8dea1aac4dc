#pragma once
// The level's sound loader, stepped once per pass of the level load's wait loop on the
// main thread until it reports completion.
//
// With sound disabled (audio/Sound.h) there are no sound banks to load: the loader is
// done at once and names no file.

void TLT_Init();
// Starts the level's sound loading.
void TLT_Async_Start();
// One step: true while loading goes on, false (0) when done.
bool TLT_Async_Load();
// The file being loaded; "" when none.
const char* TLT_Async_CurrentFilename();
void TLT_Shutdown();
