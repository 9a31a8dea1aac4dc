#include "objects/StaticObjectFactory.h"

void StaticObjectFactory::InitClass() {}
void StaticObjectFactory::Init() {}
void StaticObjectFactory::Reset() {}
void StaticObjectFactory::Shutdown() {}
int32_t StaticObjectFactory::GetPickupTypeFromDef(uint32_t) { return -1; }
