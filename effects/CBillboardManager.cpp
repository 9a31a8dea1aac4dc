#include "effects/CBillboardManager.h"

void CBillboardManager::InitClass() {}
void CBillboardManager::Init() {}
void CBillboardManager::Reset() {}
void CBillboardManager::Shutdown() {}
