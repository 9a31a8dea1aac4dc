#include "ui/CStaticScreen.h"

#include <cstdio>
#include <cstring>

#include "core/ORVOFileSystem.h"
#include "core/Services.h"
#include "effects/CSprite.h"
#include "render/CScreen.h"

constinit CStaticScreen g_StaticScreen;

namespace {

constexpr const char* kLoadBarFile = "data\\loading\\loadbar.gsh";
constexpr const char* kCrashMeterFile = "data\\loading\\crashmtr.gsh";
constexpr const char* kDefaultImagePrefix = "us/loadimg";

// The sprite of a file, or null when the file is missing or unsound.
CSprite* LoadingScreenSprite(const char* path) {
  auto* sprite = new CSprite(path, CSprite::kLoadDefault);
  if (sprite->IsLoaded()) return sprite;
  delete sprite;
  return nullptr;
}

}  // namespace

void CStaticScreen::Init(CScreen* screen) {
  m_screen = screen;
  m_hasFade = true;
  m_prefix[0] = '\0';
  m_crashFrame = 0;
}

// The shell level's success and failure pictures need the front end's game state,
// which the front end does not keep: every load shows the default pictures and text.
void CStaticScreen::StartLoading() {
  m_loadingTextId = kDefaultLoadingText;
  std::snprintf(m_prefix, sizeof m_prefix, "%s", kDefaultImagePrefix);
  if (m_loadBar == nullptr) m_loadBar = LoadingScreenSprite(kLoadBarFile);
  if (m_crashMeter == nullptr) m_crashMeter = LoadingScreenSprite(kCrashMeterFile);
  m_crashFrame = 0;
  m_loadingStarted = true;
}

void CStaticScreen::StopLoading() {
  m_loadingStarted = false;
  ReleaseLoadingImages();
  delete m_loadBar;
  delete m_crashMeter;
  m_loadBar = nullptr;
  m_crashMeter = nullptr;
}

// The level's four pictures, read once per load (a missing archive or picture leaves
// its quarter empty).
void CStaticScreen::InitDrawScreensRVL() {
  ReleaseLoadingImages();
  auto* const dataPath = kestrel::core::g_services.currentLevelDataPath;
  const char* folder = dataPath != nullptr ? dataPath() : nullptr;
  if (folder == nullptr || m_prefix[0] == '\0') return;
  // A level without the archive has no pictures: nothing is asked of the disc.
  char archive[224];
  const int length = std::snprintf(archive, sizeof archive, "%s\\loading.viv", folder);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof archive || !ORVOFileSystem::File_Exists(archive)) return;
  for (int n = 1; n <= 4; ++n) {
    char path[256];
    const int written = std::snprintf(path, sizeof path, "%s|%s%d%s", archive, m_prefix, n, ".gsh");
    if (written > 0 && static_cast<size_t>(written) < sizeof path) m_images[n - 1] = LoadingScreenSprite(path);
  }
}

void CStaticScreen::CleanupDrawScreensRVL() { ReleaseLoadingImages(); }

void CStaticScreen::ReleaseLoadingImages() {
  for (CSprite*& image : m_images) {
    delete image;
    image = nullptr;
  }
}

int CStaticScreen::GetLoadingImageCount() const {
  int count = 0;
  for (const CSprite* image : m_images) count += image != nullptr ? 1 : 0;
  return count;
}

void CStaticScreen::DrawScreensRVL() {
  for (unsigned n = 1; n <= 4; ++n) {
    if (m_images[n - 1] != nullptr) DrawLoadingScreen(m_images[n - 1], n);
  }
}

void CStaticScreen::DrawLoadingScreen(CSprite* sprite, unsigned position) {
  if (sprite == nullptr || position > 4) return;
  // Quarters in the order of a plane's quadrants.
  static constexpr float kLeft[5] = {0.0f, 320.0f, 0.0f, 0.0f, 320.0f};
  static constexpr float kTop[5] = {0.0f, 0.0f, 0.0f, 240.0f, 240.0f};
  const float size = position == 0 ? 1.0f : 0.5f;
  DrawOnReference(sprite, kLeft[position], kTop[position], 640.0f * size, 480.0f * size, 0.0f, 0.0f, 1.0f, 1.0f);
}

void CStaticScreen::LoadBarExtent(float fraction, float& x0, float& x1) {
  x0 = kBarX;
  x1 = kBarX + kBarWidth * fraction;
}

void CStaticScreen::DrawLoadingProgress(float fraction) {
  float x0 = 0.0f;
  float x1 = 0.0f;
  LoadBarExtent(fraction, x0, x1);
  if (m_loadBar != nullptr && x1 > x0) DrawOnReference(m_loadBar, x0, kBarY, x1 - x0, kBarHeight, 0.0f, 0.0f, fraction, 1.0f);
  if (m_crashMeter != nullptr) {
    const float u = static_cast<float>(m_crashFrame % 4) / 4.0f;
    const float v = static_cast<float>(m_crashFrame / 4) / 4.0f;
    DrawOnReference(m_crashMeter, kMeterX, kMeterY, kMeterSize, kMeterSize, u, v, u + 0.25f, v + 0.25f);
  }
  m_crashFrame = static_cast<int16_t>((m_crashFrame + 1) % kMeterFrames);
}

void CStaticScreen::DrawLoadingText() {}

void CStaticScreen::DrawOnReference(CSprite* sprite, float x, float y, float w, float h, float u0, float v0, float u1,
                                    float v1) {
  const float sx = CScreen::m_sWidthScale;
  const float sy = CScreen::m_sHeightScale;
  constexpr float kDepth = 1.0f;  // in front of the orthographic camera
  const ZQGL::Colour white{255, 255, 255, 255};
  _spritepolyvert corners[4] = {{u0, v0, x * sx, y * sy, kDepth, white},
                                {u1, v0, (x + w) * sx, y * sy, kDepth, white},
                                {u1, v1, (x + w) * sx, (y + h) * sy, kDepth, white},
                                {u0, v1, x * sx, (y + h) * sy, kDepth, white}};
  sprite->DrawPoly(corners, 4, CSprite::kConvexPolygon);
}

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
