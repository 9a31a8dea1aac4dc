#include "effects/CFader.h"

namespace {

int s_crossFades = 0;
CFader::CrossFadeRequest s_lastCrossFade;
int s_flashes = 0;
CFader::FlashRequest s_lastFlash;
int s_fades = 0;
CFader::FadeRequest s_lastFade;
// The running fade: ticks gone of its time; no fade runs after Reset.
bool s_fadeRuns = false;
float s_fadeTicks = 0.0f;

void StartFade(bool fadeIn, const CColor& color, float time, bool flag, int index, int mode) {
  ++s_fades;
  s_lastFade = CFader::FadeRequest{fadeIn, color, time, flag, index, mode};
  s_fadeRuns = true;
  s_fadeTicks = 0.0f;
}

}  // namespace

void CFader::InitClass() {}
void CFader::FadeIn(const CColor& color, float time, bool flag, int index, int mode) {
  StartFade(true, color, time, flag, index, mode);
}
void CFader::FadeOut(const CColor& color, float time, bool flag, int index, int mode) {
  StartFade(false, color, time, flag, index, mode);
}

int CFader::GetNumFades() { return s_fades; }
const CFader::FadeRequest& CFader::GetLastFade() { return s_lastFade; }

CColor CFader::GetCover() {
  if (!s_fadeRuns) return CLEAR;
  const FadeRequest& fade = s_lastFade;
  // The share of the fade's time gone, 0 to 1; a fade of no time is over at once.
  float done = fade.time > 0.0f ? s_fadeTicks / fade.time : 1.0f;
  if (done > 1.0f) done = 1.0f;
  const float strength = fade.fadeIn ? 1.0f - done : done;
  CColor cover = fade.color;
  cover.a = static_cast<uint8_t>(static_cast<float>(fade.color.a) * strength + 0.5f);
  return cover;
}
void CFader::CrossFade(const CColor& from, const CColor& to, float time, bool flag, int index, int mode) {
  ++s_crossFades;
  s_lastCrossFade = {from, to, time, flag, index, mode};
}

int CFader::GetNumCrossFades() { return s_crossFades; }
const CFader::CrossFadeRequest& CFader::GetLastCrossFade() { return s_lastCrossFade; }
void CFader::SetFadeDelay(float, int) {}
void CFader::Update(float dt) {
  if (s_fadeRuns && dt > 0.0f) s_fadeTicks += dt;
}
bool CFader::IsFading() { return false; }
void CFader::DrawFullScreen(const CColor&) {}
void CFader::Reset() {
  s_fadeRuns = false;
  s_fadeTicks = 0.0f;
}

void CFader::Flash(const CColor& color, float time1, float time2, bool fullScreen, int index, int mode) {
  ++s_flashes;
  s_lastFlash = FlashRequest{color, {time1, time2}, fullScreen, index, mode};
}

int CFader::GetNumFlashes() { return s_flashes; }
const CFader::FlashRequest& CFader::GetLastFlash() { return s_lastFlash; }
