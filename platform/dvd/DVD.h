#pragma once
// The disc drive. The disc is a folder of the host: --disc, or by default the demo
// disc built beside the program.

// Chooses the disc folder. A second call does nothing.
void DVDInit();

// Host additions: the disc folder, and whether a disc is in the drive (the folder
// exists).
const char* DVDGetDiscFolder();
bool DVDIsDiscPresent();
