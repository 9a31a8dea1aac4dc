#include "effects/CSprite.h"

void CSprite::InitClass(CScreen*) {}
void CSprite::Startup() {}
void CSprite::Reset() {}
void CSprite::Shutdown() {}
CSprite::CSprite(const char*, int) {}
void CSprite::DrawPolyNoTex(const void*, int, int) {}
