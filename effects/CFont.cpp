/*
 * Draws and measures text with font handles that several CFont objects may share. CreateHandle
 * finds or makes a counted table entry for a block of font data, and DestroyHandle gives it back.
 * Each CFont keeps its own colour, height and scale and writes them into the shared handle just
 * before measuring or drawing, so users of one font don't disturb each other's look. InitClass
 * must run before a CFont is constructed, because CreateHandle returns null until then.
 */
#include "effects/CFont.h"

#include <cmath>

#include "core/Print.h"
#include "effects/FontHandler.h"
#include "gfxlib/Font.h"
#include "gfxlib/ZQGLFont.h"
#include "render/CColor.h"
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

using CFontModule::Look;

// The standard font's own look, read once it is made.
Look s_standLook;

// 0..127 doubled (so 127 is 254), 128 and above fully opaque.
uint8_t MapFontAlpha(uint8_t alpha) { return alpha >= 128 ? 255 : static_cast<uint8_t>(alpha * 2); }

Look ReadLook(const FONT& font) {
  return Look{static_cast<uint32_t>(font.colour), static_cast<float>(font.height), static_cast<float>(font.scaleX),
              static_cast<float>(font.scaleY)};
}

void WriteLook(FONT& font, const Look& look) {
  font.colour = look.colour;
  font.height = look.height;
  font.scaleX = look.scaleX;
  font.scaleY = look.scaleY;
}

// The look a new CFont on the handle starts from.
Look InitialLook(const FONT* handle) {
  if (handle == nullptr) return Look{};
  // The saved look is used, not the handle's present fields, which hold whatever the last CFont to
  // draw wrote there. The table search below does the same for shared fonts.
  if (handle == FONTstand) return s_standLook;
  for (int i = 0; i < s_fontRefsCount; ++i) {
    if (s_fontRefs[i].handle == handle) return s_fontRefs[i].look;
  }
  return ReadLook(*handle);
}

}  // namespace

// ---- Class life cycle -------------------------------------------------------------

void CFont::InitClass(CScreen* screen) {
  FontHandler::InitClass();
  SetScreen(screen);
  FONT_installdriver(&ZQGL::ZQGLFont::kDriver);
  FONT_installdriverextensions(&ZQGL::ZQGLFont::kExtensions);
  FONT_init();
  // Must come after FONT_init and before a CFont writes its own look into the standard font.
  if (FONTstand != nullptr) s_standLook = ReadLook(*FONTstand);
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
    // Fonts are matched by the address of their data, not by content.
    if (s_fontRefs[i].fontData == fontData) {
      ++s_fontRefs[i].refCount;
      return s_fontRefs[i].handle;
    }
  }
  if (s_fontRefsCount >= kMaxFontRefs) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CFont: more than %d distinct fonts; the standard font stands in\n",
                 kMaxFontRefs);
    // This handle has no table entry and no count, which is why the destructor does not release
    // it.
    return FONTstand;
  }
  FONT* handle = FONT_create(fontData);
  if (handle == nullptr) return nullptr;  // nothing to share: no entry
  FontRef& entry = s_fontRefs[s_fontRefsCount++];
  entry.fontData = fontData;
  entry.handle = handle;
  entry.refCount = 1;
  // Read before a CFont has written to the handle, so it is the look the font came with.
  entry.look = ReadLook(*handle);
  return handle;
}

void CFont::DestroyHandle(FONT* handle) {
  if (!g_bReady) return;
  for (int i = 0; i < s_fontRefsCount; ++i) {
    if (s_fontRefs[i].handle != handle) continue;
    if (--s_fontRefs[i].refCount == 0) {
      if (handle != nullptr) WriteLook(*handle, s_fontRefs[i].look);  // the font data as it was loaded
      FONT_destroy(handle);
      // The last entry moves into the gap, keeping the used entries together at the front. If the
      // gap is the last entry itself, it is simply cleared below.
      s_fontRefs[i] = s_fontRefs[--s_fontRefsCount];
      s_fontRefs[s_fontRefsCount] = FontRef{};
    }
    return;
  }
}

// ---- Fonts ------------------------------------------------------------------------

CFont::CFont(char* fontData) : m_handle(CreateHandle(fontData)), m_look(InitialLook(m_handle)) { Init(); }

CFont::~CFont() {
  if (m_handle != FONTstand) DestroyHandle(m_handle);
  m_handle = nullptr;
}

void CFont::Init() {
  if (m_handle != nullptr) {
    // These fields belong to the shared handle, so they apply to every CFont on it.
    m_handle->filter = 1;
    m_handle->depthMode = 0;
  }
  m_justification = 0;
  m_verticalSnap = false;
  m_horizontalSnap = false;
  if (m_handle == nullptr) return;
  // The measurement below depends on the height and scale in the handle, so this font's look goes
  // in first.
  ApplyLook();
  float top = 0.0f, height = 0.0f;
  FONT_getrecta(m_handle, "ABC", nullptr, &top, nullptr, &height);
  // With a height of 20 the limit is -10: a top of -2 sets the flag, a top of -18 clears it.
  m_originFlag = top >= -0.5f * height;
}

void CFont::ApplyLook() const {
  if (m_handle != nullptr) WriteLook(*m_handle, m_look);
}

void CFont::SetColor(unsigned int rgba) {
  if (m_handle == nullptr) return;
  // 0xFFFFFF40 is stored as 0xFFFFFF80: only the alpha byte changes, from 64 to 128.
  m_look.colour = (rgba & 0xFFFFFF00u) | MapFontAlpha(static_cast<uint8_t>(rgba));
}

void CFont::SetColor(CColor colour) { SetColor(PackColorWord(colour)); }

CColor CFont::GetColor() const {
  // Gives the alpha as stored, already doubled: after setting 64 it reads 128. Without a handle it
  // is opaque white.
  const uint32_t word = m_handle != nullptr ? m_look.colour : 0xFFFFFFFFu;
  return CColor{static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                static_cast<uint8_t>(word)};
}

void CFont::SetDepth(unsigned int) {
  // The argument is ignored; the shared handle's depth is set to 0.
  if (m_handle != nullptr) m_handle->z = 0.0f;
}

void CFont::GetScale(float& x, float& y) const {
  x = m_handle != nullptr ? m_look.scaleX : 1.0f;
  y = m_handle != nullptr ? m_look.scaleY : 1.0f;
}

void CFont::SetScale(float x, float y) {
  if (m_handle == nullptr) return;
  m_look.scaleX = x;
  m_look.scaleY = y;
}

void CFont::SetHeight(float height) {
  if (m_handle != nullptr) m_look.height = height;
}

float CFont::GetHeight() const { return m_handle != nullptr ? m_look.height : 0.0f; }

uint8_t CFont::GetLineHeightByte(int index) const {
  if (m_handle == nullptr || index < 0 || index > 1) return 0;
  return m_handle->lineHeight[index];
}

// The standard font is the library's own and stays as built.
void CFont::SetDescent(uint8_t descent) {
  if (m_handle != nullptr && m_handle != FONTstand) m_handle->lineHeight[1] = descent;
}

// ---- Measuring and drawing --------------------------------------------------------

void CFont::GetRenderedSizeW(const unsigned short* text, float& width, float& height) const {
  width = height = 0.0f;
  if (m_handle == nullptr || text == nullptr) return;
  ApplyLook();
  float left = 0.0f, top = 0.0f, w = 0.0f, h = 0.0f;
  FONT_getrectw(m_handle, text, &left, &top, &w, &h);
  // The offset counts towards the size: a left of 2 and a width of 30 give 32.
  width = w + left;
  height = h + top;
}

void CFont::ComputeJustificationW(float& x, float& y, const unsigned short* text) const {
  float width = 0.0f, height = 0.0f;
  GetRenderedSizeW(text, width, height);
  // Centring wins if both bits are set. For a width of 80 at x = 100, centring gives 60 and right
  // alignment 20.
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
  // Maps to screen units and rounds: with a displacement of 0 and a scale of 1.5, x = 10.2 becomes
  // 15.3, then 15.
  if (m_horizontalSnap) x = std::floor(CScreen::m_2dXDisp + x * CScreen::m_2dXScale + 0.5f);
  if (m_verticalSnap) y = std::floor(CScreen::m_2dYDisp + y * CScreen::m_2dYScale + 0.5f);
  if (m_justification != 0) ComputeJustificationW(x, y, text);
  // Needed even after justification code is skipped, since another CFont may have used the handle
  // last.
  ApplyLook();
  FONT_drawtextw(m_handle, x, y, text);
}
