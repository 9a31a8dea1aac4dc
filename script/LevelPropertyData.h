#pragma once
// The level's property data, as far as the program reads it: the level's area network
// (ai/CAreaPathNode.h), imported by the path finder from the level's path-finding block
// (script/LevelPropertyDataFields.h) when the level is first loaded and used in place
// from then on; a restart finds it imported. Run by the scripting system's start-up on
// the level load's worker. Main thread otherwise.

// restart: true at an in-level restart.
void LoadPropertyAndPBSPData(bool restart);
// Level end: forgets the block (its memory goes with the level's assets).
void FreePropertyMemory();
