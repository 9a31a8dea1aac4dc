#include "ui/CStaticScreen.h"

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

// Elapsed time runs while fading in or out and stands still while holding or after
// the fade-out; the picture itself is not drawn.
void CStaticScreen::UpdateTextureFade(float dt) {
  if (m_fade.sprite == nullptr) return;
  if (m_fade.elapsed < m_fade.fadeInTime) {
    m_fade.elapsed += dt;
  } else if (m_fade.fadeOutTime != kHold &&
             m_fade.elapsed < m_fade.fadeInTime + m_fade.fadeOutTime) {
    m_fade.elapsed += dt;
  }
}
