#pragma once
// The level's bloom and blur (the fields of the level data record that low health and
// rally mode share) pushed on and popped from a player's filter stacks. Main thread.

namespace LevelScreenFilters {

// Push: true when the stack took the setting.
bool PushBloom(int player);
// The blur at `share` of the level's strength.
bool PushBlur(int player, float share);
void PopBloom(int player);
void PopBlur(int player);

}  // namespace LevelScreenFilters
