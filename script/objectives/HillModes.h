#pragma once
// The multiplayer modes in which players hold hills (king of the hill, hills): their script
// classes are registered at start-up.

// Start-up: registers the hill modes' script classes.
void InitHillModeClasses();
