#pragma once
// The outer level loop: one pass per level (set up, load, play, restart or finish,
// save, choose the next level, shut down). Main thread; never returns.

[[noreturn]] void RunOuterLevelLoop();

// One pass of the loop is these three steps in turn.
// The level set up and loaded, its prologue run.
void Gameloop_BeginLevel();
// Plays the level (restarting it in place as asked) until it is finished or a change
// is asked for, then runs its epilogue.
void Gameloop_PlayLevel();
// The campaign's end-of-level save, the next level chosen, the level shut down, the
// game data marked valid and the settings started again.
void Gameloop_EndLevel();

// The in-level restart between two plays of a level: from its start, or from the
// checkpoint when the GameFlow asks for that (a checkpoint that cannot be restored
// restarts from the start). The level is not loaded again. True when the level
// restarted from a restored checkpoint.
bool Gameloop_RestartLevel();
