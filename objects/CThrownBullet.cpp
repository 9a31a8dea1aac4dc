#include "objects/CThrownBullet.h"

void CThrownBullet::InitClass() {}
