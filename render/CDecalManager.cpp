#include "render/CDecalManager.h"

void CDecalManager::InitClass() {}
