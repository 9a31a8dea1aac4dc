#include "effects/CPSManager.h"

void CPSManager::InitClass(CScreen*) {}
void CPSManager::Startup() {}
void CPSManager::Reset() {}
void CPSManager::Shutdown() {}
void CPSManager::Update(float) {}
IParticleSystem* CPSManager::Create(unsigned int, bool) { return nullptr; }
