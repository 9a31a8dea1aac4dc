#pragma once
// The level's property data, as far as the program reads it: the level's path-finding
// block (scriptobjects/LevelPropertyDataFields.h), handed to the path finder's import
// step (scriptobjects/ScriptObjectSteps.h) when the level is first loaded, which takes
// the level's area network from it and uses it in place from then on; a restart finds
// it imported. Run by the scripting system's start-up on the level load's worker. Main
// thread otherwise.

// restart: true at an in-level restart.
void LoadPropertyAndPBSPData(bool restart);
// Level end: forgets the block (its memory goes with the level's assets).
void FreePropertyMemory();
