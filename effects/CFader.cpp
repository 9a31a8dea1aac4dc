#include "effects/CFader.h"

void CFader::InitClass() {}
void CFader::FadeIn(const CColor&, float, bool, int, int) {}
void CFader::FadeOut(const CColor&, float, bool, int, int) {}
void CFader::SetFadeDelay(float, int) {}
void CFader::Update(float) {}
bool CFader::IsFading() { return false; }
void CFader::DrawFullScreen(const CColor&) {}
void CFader::Reset() {}
