#pragma once
// Placing avatars at their spawn points on a restart. The level's spawn points come
// with its property data, which the program does not read: no avatar has a spawn
// point (id 0) and placing finds none to use.

#include <cstdint>

class SceneNode;

void AssignPlayerToSpawnPoint(SceneNode* avatar, int index, bool flag);
// The spawn point id of an avatar; 0: none.
uint32_t GetPlayerSpawnPointId(SceneNode* avatar);
void RestartPlayer(SceneNode* avatar);
