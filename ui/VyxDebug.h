#pragma once
// The vector-UI movie player's debug calls: whether a debug movie plays on a movie
// level, and calling one of its functions by path. The program plays no debug movie,
// so every level reports none and no function is called.

#include <cstdint>

// The debug movie's state on the level; -1 when none plays there.
int32_t VyxDebugIsPlaying(int32_t level);
// Calls a function of the playing movie ("_level0.mcFG.MeleeHack") with no argument
// or one string; false when no movie has it.
bool VyxCallFunction(const char* path, const char* argument = nullptr);
