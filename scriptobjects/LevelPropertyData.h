#pragma once
// The level's property data: its property-data block (the BPD, read in place by
// scriptobjects/FlexPropDatabase.h), its proximity volume tree (the PBSP,
// scriptobjects/PropBSPTree.h) and its area network, handed to the path finder's import
// step (scriptobjects/ScriptObjectSteps.h). Only property data of the network's version
// (PropertyDataFormat::kAreaNetworkVersion) hands on a network: the level's separate
// path-finding block when it has one, else the one the property data carries; other
// property data, or none, leaves the level without a network. All three come from the
// level data record (scriptobjects/LevelPropertyDataFields.h) and are checked and read
// once, at the level's first load; a restart finds them read and only rebuilds what is
// built over them. A block that does not hold together is refused with one message
// naming the level and what is wrong, and the level plays on without its property data
// (its scripts). Run by the scripting system's start-up on the level load's worker.
// Main thread otherwise.

// restart: true at an in-level restart.
void LoadPropertyAndPBSPData(bool restart);
// Level end: forgets the blocks and the tables over them (the blocks' memory goes with
// the level's assets).
void FreePropertyMemory();
// Whether the current level's property data was refused: its placed objects then get
// no script objects until the level ends.
bool IsLevelPropertyDataRefused();
// Levels of this run whose property data was refused (for the run's summary).
int GetNumLevelsWithoutPropertyData();
