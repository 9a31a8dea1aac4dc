#include "objects/IAnimObjectFactory.h"

namespace {
constinit IAnimObjectFactory s_factory;
}

void IAnimObjectFactory::InitClass() {}
IAnimObjectFactory* IAnimObjectFactory::GetSingleton() { return &s_factory; }
void IAnimObjectFactory::Init() {}
void IAnimObjectFactory::Reset() {}
void IAnimObjectFactory::Shutdown() {}
CAnimObject* IAnimObjectFactory::AllocateObject(uint32_t, int, BSObject*) { return nullptr; }
void IAnimObjectFactory::ReleaseObject(CAnimObject*) {}
