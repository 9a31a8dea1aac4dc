/*
 * Both lifecycle steps are empty, so calling them has no effect.
 */
#include "script/MultiPlayerSpawnManager.h"

void MultiPlayerSpawnManager::InitClass() {}
void MultiPlayerSpawnManager::ShutdownClass() {}
