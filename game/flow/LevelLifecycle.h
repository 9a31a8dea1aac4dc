#pragma once
// The steps of the outer loop around a level's frames: class start-up before the
// load, the prologue after it, the in-level restart, the epilogue and the shutdown
// that frees everything the level made. Main thread.

void Gameloop_Startup();
void Gameloop_Level_Prologue();
// Restarts the level in place, from its start or from a checkpoint (no reload).
void Gameloop_Restart();
void Gameloop_Level_Epilogue();
void Gameloop_Shutdown();
// Waits while the asynchronous sound-bank manager is busy, keeping the platform's
// tasks and sound running.
void WaitForAudioAsyncBankToLoad();
