#pragma once
// The multiplayer modes in which players carry a flag or an item (capture the flag,
// stolen flag, catch me, artillery flag, the scavenger hunt): their script classes are
// registered at start-up; the multiplayer player reaches the level's one through its
// flag manager (script/PlayerScriptSteps.h).

// Start-up: registers the flag modes' script classes.
void InitFlagModeClasses();
