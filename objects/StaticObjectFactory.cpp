#include "objects/StaticObjectFactory.h"

void StaticObjectFactory::InitClass() {}
void StaticObjectFactory::Init() {}
void StaticObjectFactory::Reset() {}
void StaticObjectFactory::Shutdown() {}
