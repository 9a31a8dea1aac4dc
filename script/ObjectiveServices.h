#pragma once
// Fills the hooks through which game/ reaches the objectives and multiplayer modes:
// the objective list for the end-of-level screen and the announcer. The mode's leader
// hooks stay empty while no mode object exists (scoring then finds no leader). GameMain
// calls it before the first allocation.

void FillObjectiveServices();
