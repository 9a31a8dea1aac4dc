#pragma once
// The split-screen match the program's --players option asks for: with two or more
// local players every level is played as a multiplayer team match, player N on
// remote N, in view N, the even players Allied and the odd ones Axis, so that the
// two sides' players meet as enemies. With --rotation the match is played over the
// disc's map rotation file it names. Main thread.

struct SCoreGameSettings;

// Writes the match into the core settings: nothing for a single player (the menus
// then decide); players above the console's four are not counted. A rotation file
// (0 and up; -1 for none) turns the map rotation on in that file's flow, as the
// options' multiplayer settings do; a number no rotation file has is reported and
// left alone.
void SetUpSplitScreenMatch(SCoreGameSettings& core, int players, int rotation);

// The match's own rules from the options, for two or more players: the start level's
// map variation (-1: the settings' own), the clock in minutes and the score limit of
// every round (0: the settings' own).
void SetSplitScreenMatchRules(SCoreGameSettings& core, int players, int variation, int minutes, int scoreLimit);
