#pragma once
// Fills the hooks through which game/ reaches the objectives and multiplayer modes:
// the objective list for the end-of-level screen, the announcer, and the leader the
// scoring keeps on the level's mode object (none, -1, without one). GameMain calls it
// before the first allocation.

void FillObjectiveServices();
