#include "effects/CFader.h"

namespace {

int s_crossFades = 0;
CFader::CrossFadeRequest s_lastCrossFade;
int s_flashes = 0;
CFader::FlashRequest s_lastFlash;

}  // namespace

void CFader::InitClass() {}
void CFader::FadeIn(const CColor&, float, bool, int, int) {}
void CFader::FadeOut(const CColor&, float, bool, int, int) {}
void CFader::CrossFade(const CColor& from, const CColor& to, float time, bool flag, int index, int mode) {
  ++s_crossFades;
  s_lastCrossFade = {from, to, time, flag, index, mode};
}

int CFader::GetNumCrossFades() { return s_crossFades; }
const CFader::CrossFadeRequest& CFader::GetLastCrossFade() { return s_lastCrossFade; }
void CFader::SetFadeDelay(float, int) {}
void CFader::Update(float) {}
bool CFader::IsFading() { return false; }
void CFader::DrawFullScreen(const CColor&) {}
void CFader::Reset() {}

void CFader::Flash(const CColor& color, float time1, float time2, bool fullScreen, int index, int mode) {
  ++s_flashes;
  s_lastFlash = FlashRequest{color, {time1, time2}, fullScreen, index, mode};
}

int CFader::GetNumFlashes() { return s_flashes; }
const CFader::FlashRequest& CFader::GetLastFlash() { return s_lastFlash; }
