/*
 * Leaves the avatar untouched in each call; its pointer is never read.
 */
#include "script/SpawnPoints.h"

void AssignPlayerToSpawnPoint(SceneNode*, int, bool) {}
uint32_t GetPlayerSpawnPointId(SceneNode*) { return 0; }
void RestartPlayer(SceneNode*) {}
