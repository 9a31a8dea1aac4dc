#include "effects/CFont.h"

#include <cmath>

#include "core/Print.h"
#include "effects/FontHandler.h"
#include "gfxlib/Font.h"
#include "gfxlib/ZQGLFont.h"
#include "render/CScreen.h"

namespace CFontModule {
bool g_bReady = false;
FontRef s_fontRefs[kMaxFontRefs];
int s_fontRefsCount = 0;
CScreen* g_pScreen = nullptr;
}  // namespace CFontModule

namespace {

using CFontModule::g_bReady;
using CFontModule::g_pScreen;
using CFontModule::kMaxFontRefs;
using CFontModule::s_fontRefs;
using CFontModule::s_fontRefsCount;
using CFontModule::FontRef;

// 0..127 doubled (so 127 is 254), 128 and above fully opaque.
uint8_t MapFontAlpha(uint8_t alpha) { return alpha >= 128 ? 255 : static_cast<uint8_t>(alpha * 2); }

uint32_t PackFontColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
}

}  // namespace

// ---- Class life cycle -------------------------------------------------------------

void CFont::InitClass(CScreen* screen) {
  FontHandler::InitClass();
  SetScreen(screen);
  FONT_installdriver(&ZQGL::ZQGLFont::kDriver);
  FONT_installdriverextensions(&ZQGL::ZQGLFont::kExtensions);
  FONT_init();
  g_bReady = true;
  s_fontRefsCount = 0;
}

void CFont::Startup() { FontHandler::Startup(); }
void CFont::Reset() { FontHandler::Reset(); }
void CFont::Shutdown() { FontHandler::Shutdown(); }
void CFont::SetScreen(CScreen* screen) { g_pScreen = screen; }

// ---- Shared handles ---------------------------------------------------------------

FONT* CFont::CreateHandle(char* fontData) {
  if (!g_bReady || fontData == nullptr) return nullptr;
  for (int i = 0; i < s_fontRefsCount; ++i) {
    if (s_fontRefs[i].fontData == fontData) {
      ++s_fontRefs[i].refCount;
      return s_fontRefs[i].handle;
    }
  }
  if (s_fontRefsCount >= kMaxFontRefs) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CFont: more than %d distinct fonts; the standard font stands in\n",
                 kMaxFontRefs);
    return FONTstand;
  }
  FontRef& entry = s_fontRefs[s_fontRefsCount++];
  entry.fontData = fontData;
  entry.handle = FONT_create(fontData);
  entry.refCount = 1;
  return entry.handle;
}

void CFont::DestroyHandle(FONT* handle) {
  if (!g_bReady) return;
  for (int i = 0; i < s_fontRefsCount; ++i) {
    if (s_fontRefs[i].handle != handle) continue;
    if (--s_fontRefs[i].refCount == 0) {
      FONT_destroy(handle);
      s_fontRefs[i] = s_fontRefs[--s_fontRefsCount];
      s_fontRefs[s_fontRefsCount] = FontRef{};
    }
    return;
  }
}

// ---- Fonts ------------------------------------------------------------------------

CFont::CFont(char* fontData) : m_handle(CreateHandle(fontData)) { Init(); }

CFont::~CFont() {
  if (m_handle != FONTstand) DestroyHandle(m_handle);
  m_handle = nullptr;
}

void CFont::Init() {
  if (m_handle != nullptr) {
    m_handle->filter = 1;
    m_handle->depthMode = 0;
  }
  m_justification = 0;
  m_verticalSnap = false;
  m_horizontalSnap = false;
  if (m_handle == nullptr) return;
  float top = 0.0f, height = 0.0f;
  FONT_getrecta(m_handle, "ABC", nullptr, &top, nullptr, &height);
  m_originFlag = top >= -0.5f * height;
}

void CFont::SetColor(unsigned int rgba) {
  if (m_handle == nullptr) return;
  m_handle->colour = (rgba & 0xFFFFFF00u) | MapFontAlpha(static_cast<uint8_t>(rgba));
}

void CFont::SetColor(CColor colour) { SetColor(PackFontColour(colour.r, colour.g, colour.b, colour.a)); }

CColor CFont::GetColor() const {
  const uint32_t word = m_handle != nullptr ? static_cast<uint32_t>(m_handle->colour) : 0xFFFFFFFFu;
  return CColor{static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                static_cast<uint8_t>(word)};
}

void CFont::SetDepth(unsigned int) {
  if (m_handle != nullptr) m_handle->z = 0.0f;
}

void CFont::GetScale(float& x, float& y) const {
  x = m_handle != nullptr ? static_cast<float>(m_handle->scaleX) : 1.0f;
  y = m_handle != nullptr ? static_cast<float>(m_handle->scaleY) : 1.0f;
}

void CFont::SetScale(float x, float y) {
  if (m_handle == nullptr) return;
  m_handle->scaleX = x;
  m_handle->scaleY = y;
}

void CFont::SetHeight(float height) {
  if (m_handle != nullptr) m_handle->height = height;
}

float CFont::GetHeight() const { return m_handle != nullptr ? static_cast<float>(m_handle->height) : 0.0f; }

// ---- Measuring and drawing --------------------------------------------------------

void CFont::GetRenderedSizeW(const unsigned short* text, float& width, float& height) const {
  width = height = 0.0f;
  if (m_handle == nullptr || text == nullptr) return;
  float left = 0.0f, top = 0.0f, w = 0.0f, h = 0.0f;
  FONT_getrectw(m_handle, text, &left, &top, &w, &h);
  width = w + left;
  height = h + top;
}

void CFont::ComputeJustificationW(float& x, float& y, const unsigned short* text) const {
  float width = 0.0f, height = 0.0f;
  GetRenderedSizeW(text, width, height);
  if (m_justification & kJustifyCentreX)
    x -= 0.5f * width;
  else if (m_justification & kJustifyRight)
    x -= width;
  if (m_justification & kJustifyCentreY)
    y -= 0.5f * height;
  else if (m_justification & kJustifyBottom)
    y -= height;
}

void CFont::DrawTextW(float x, float y, const unsigned short* text) {
  if (m_handle == nullptr || text == nullptr) return;
  if (m_horizontalSnap) x = std::floor(CScreen::m_2dXDisp + x * CScreen::m_2dXScale + 0.5f);
  if (m_verticalSnap) y = std::floor(CScreen::m_2dYDisp + y * CScreen::m_2dYScale + 0.5f);
  if (m_justification != 0) ComputeJustificationW(x, y, text);
  FONT_drawtextw(m_handle, x, y, text);
}
