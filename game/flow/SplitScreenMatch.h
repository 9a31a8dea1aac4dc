#pragma once
// The split-screen match the program's --players option asks for: with two or more
// local players every level is played as a multiplayer team match, player N on
// remote N, in view N, the even players Allied and the odd ones Axis, so that the
// two sides' players meet as enemies. Main thread.

struct SCoreGameSettings;

// Writes the match into the core settings: nothing for a single player (the menus
// then decide); players above the console's four are not counted.
void SetUpSplitScreenMatch(SCoreGameSettings& core, int players);
