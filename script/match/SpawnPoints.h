#pragma once
// Player starts: the placed objects of class "Player". In single player (and on the
// front-end shell) the player starts at the first of them; in a multiplayer match each
// player goes to a start of its team (field "ID" of the start), preferably one far
// from the other living players, drawn at random among the three farthest. The chosen
// start is remembered by the player as a trigger index, and restarting puts the player
// at that trigger's placement. The starts are collected on the first choice after a
// level load, 64 at most, and forgotten at level end. Main thread only.

#include <cstdint>

class IAvatarContext;

// Player starts a level keeps.
constexpr int kMaxPlayerStarts = 64;

// The team a player's start is chosen for: in a multiplayer team game the avatar's
// team when it is 1 or 2; otherwise 0.
uint32_t GetPlayerSpawnPointId(IAvatarContext* avatar);
// Chooses a start of the team for the avatar and stores its trigger index in the
// avatar's player (-1 when the level has no start to use). The flag is not used.
void AssignPlayerToSpawnPoint(IAvatarContext& avatar, uint8_t team, bool flag);
// Puts the avatar's player at the placement of its stored start (nothing when it has
// none).
void RestartPlayer(IAvatarContext& avatar);
// Level end: the starts are forgotten.
void ResetPlayerSpawnPoints();

// The starts collected: their count and trigger indices, in trigger-table order.
int GetNumPlayerStarts();
int GetPlayerStartIndex(int start);
