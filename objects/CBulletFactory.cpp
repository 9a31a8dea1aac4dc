#include "objects/CBulletFactory.h"

void CBulletFactory::Init() {}
void CBulletFactory::Reset() {}
void CBulletFactory::Shutdown() {}
