#pragma once
// The outer level loop: one pass per level (set up, load, play, restart or finish,
// save, choose the next level, shut down). Main thread; never returns.

[[noreturn]] void RunOuterLevelLoop();
