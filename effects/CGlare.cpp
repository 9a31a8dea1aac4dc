#include "effects/CGlare.h"

#include "effects/CGlareManager.h"

void CGlare::InitClass() { CGlareManager::InitClass(); }

void CGlare::Init() {
  if (CGlareManager* manager = CGlareManager::Get()) manager->Init();
}

void CGlare::Reset() {
  if (CGlareManager* manager = CGlareManager::Get()) manager->Reset();
}

void CGlare::Shutdown() {
  if (CGlareManager* manager = CGlareManager::Get()) manager->Shutdown();
}
