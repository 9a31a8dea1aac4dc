#include "objects/CProjectileBullet.h"

void CProjectileBullet::InitClass(CScreen*) {}
void CProjectileBullet::DeInitTracerTexture() {}
