#pragma once
// The end-of-level save: frames of the pause menu and the UI while the autosave runs.
// Main thread.

void Saveloop_Startup();
// One frame.
void Saveloop_Update();
// True while the autosave runs.
bool Saveloop_Status();
// Called by the save code when the end-of-level autosave has ended; saved: whether
// the profile was written. Nothing written leaves the settings' save pending.
void Saveloop_AutoSaveComplete(bool saved);
void Saveloop_Shutdown();
