#pragma once
// The outer level loop: one pass per level (set up, load, play, restart or finish,
// save, choose the next level, shut down). Main thread; never returns.

[[noreturn]] void RunOuterLevelLoop();

// The in-level restart between two plays of a level: from its start, or from the
// checkpoint when the GameFlow asks for that (a checkpoint that cannot be restored
// restarts from the start). The level is not loaded again.
void Gameloop_RestartLevel();
