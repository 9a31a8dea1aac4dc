#include "objects/LODManager.h"

void LODManager::InitClass() {}
void LODManager::Init() {}
void LODManager::Reset() {}
void LODManager::Shutdown() {}
