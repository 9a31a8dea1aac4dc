#include "render/CStripManager.h"

void CStripManager::InitClass() {}
