#include "ui/hud/CFontManager.h"

void CFontManager::InitClass() {}

CFontManager* CFontManager::GetInstance() {
  static constinit CFontManager s_manager;
  return &s_manager;
}

void CFontManager::Init() {}
void CFontManager::Shutdown() {}
