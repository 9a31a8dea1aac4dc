#include "ui/CStaticScreen.h"

#include "effects/CSprite.h"
#include "render/CScreen.h"

constinit CStaticScreen g_StaticScreen;

void CStaticScreen::Init(CScreen* screen) {
  m_screen = screen;
  m_hasFade = true;
}

// The shell level's success and failure pictures need the front end's game state,
// which the front end does not keep: every load shows the default text.
void CStaticScreen::StartLoading() {
  m_loadingTextId = kDefaultLoadingText;
  m_loadingStarted = true;
}

void CStaticScreen::StopLoading() { m_loadingStarted = false; }

void CStaticScreen::InitDrawScreensRVL() {}
void CStaticScreen::DrawScreensRVL() {}
void CStaticScreen::CleanupDrawScreensRVL() {}
void CStaticScreen::DrawLoadingProgress(float) {}
void CStaticScreen::DrawLoadingText() {}

void CStaticScreen::FadeTextureIn(CSprite* sprite, float time) {
  if (m_hasFade) m_fade = Fade{time, kHold, 0.0f, sprite};
}

void CStaticScreen::FadeTextureOut(CSprite* sprite, float time) {
  if (m_hasFade) m_fade = Fade{0.0f, time, 0.0f, sprite};
}

// The picture's alpha follows the fade: it rises over the fade-in, holds at 255 (the
// fade-out time is kHold) or falls over the fade-out, and is 0 after it. Elapsed time
// runs while fading in or out and stands still while holding or after the fade-out.
void CStaticScreen::UpdateTextureFade(float dt) {
  if (m_fade.sprite == nullptr) return;
  float alpha = 0.0f;
  if (m_fade.elapsed < m_fade.fadeInTime) {
    alpha = 255.0f * m_fade.elapsed / m_fade.fadeInTime;
    m_fade.elapsed += dt;
  } else if (m_fade.fadeOutTime == kHold) {
    alpha = 255.0f;
  } else if (m_fade.elapsed < m_fade.fadeInTime + m_fade.fadeOutTime) {
    alpha = 255.0f * (1.0f - (m_fade.elapsed - m_fade.fadeInTime) / m_fade.fadeOutTime);
    m_fade.elapsed += dt;
  }
  DrawFadePicture(static_cast<uint8_t>(alpha));
}

// The picture as one quad over the whole screen height, its texture from corner to
// corner; a wide picture reaches past the sides by a sixth of the width each, as a
// 4:3 picture stretched to 16:9 does.
void CStaticScreen::DrawFadePicture(uint8_t alpha) {
  const float width = static_cast<float>(CScreen::m_sWidth);
  const float height = static_cast<float>(CScreen::m_sHeight);
  const float beyond = m_wideFade ? width / 6.0f : 0.0f;
  constexpr float kDepth = 1.0f;  // in front of the orthographic camera
  const ZQGL::Colour white{255, 255, 255, alpha};
  _spritepolyvert corners[4] = {{0.0f, 0.0f, -beyond, 0.0f, kDepth, white},
                                {1.0f, 0.0f, width + beyond, 0.0f, kDepth, white},
                                {1.0f, 1.0f, width + beyond, height, kDepth, white},
                                {0.0f, 1.0f, -beyond, height, kDepth, white}};
  m_fade.sprite->DrawPoly(corners, 4, CSprite::kConvexPolygon);
}
