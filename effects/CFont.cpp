#include "effects/CFont.h"

void CFont::InitClass(CScreen*) {}
void CFont::Startup() {}
void CFont::Reset() {}
void CFont::Shutdown() {}
