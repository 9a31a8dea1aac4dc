#include "ui/CFontManager.h"

#include "ui/CVyxVeskFontManager.h"

// The front end's fonts start with the vector-UI font manager's colour transform and
// method names, which vector-UI models bind to.
void CFontManager::InitClass() { CVyxVeskFontManager::Startup(); }

CFontManager* CFontManager::GetInstance() {
  static constinit CFontManager s_manager;
  return &s_manager;
}

void CFontManager::Init() {}
void CFontManager::Shutdown() {}
