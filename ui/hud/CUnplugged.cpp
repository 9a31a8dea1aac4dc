/*
 * Shows a warning about a controller port in a box at the middle of the screen. DisplayInit has to
 * run first, once the HUD sprites are loaded, because it fetches the font, its scale and the box
 * sprite that Display uses. Display then builds the text, wraps and measures it, sizes the box
 * from the measure and draws the text over it. Without a font nothing is drawn; without the sprite
 * the text appears with no box.
 */
#include "ui/hud/CUnplugged.h"

#include <cmath>

#include "core/StringTable.h"
#include "effects/CFont.h"
#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "render/CScreen.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontLook.h"
#include "ui/hud/WideText.h"

namespace {

constexpr int kDefaultFontSize = 16;
constexpr uint32_t kCentreX = CFont::kJustifyCentreX;

bool SinglePlayerPortLocked() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  // Missing core settings count as no locked port.
  return core != nullptr && core->lockedPort != SCoreGameSettings::kNoLockedPort;
}

// A quarter of the sprite, its corners top left, top right, bottom right, bottom left.
struct Piece {
  float u0, v0, u1, v1;
};
// As stored, the corner is the box's top left one and the edge its left side; DrawBackground turns
// these two for the other corners and sides.
constexpr Piece kCorner{0.0f, 0.0f, 0.5f, 0.5f};
constexpr Piece kEdge{0.0f, 0.5f, 0.5f, 1.0f};
constexpr Piece kFill{0.5f, 0.5f, 1.0f, 1.0f};

// The piece over the rectangle, turned `quarters` quarter turns clockwise.
void DrawPiece(CSprite& sprite, const Piece& piece, int quarters, float left, float top, float right, float bottom) {
  const float us[4] = {piece.u0, piece.u1, piece.u1, piece.u0};
  const float vs[4] = {piece.v0, piece.v0, piece.v1, piece.v1};
  const float xs[4] = {left, right, right, left};
  const float ys[4] = {top, top, bottom, bottom};
  const ZQGL::Colour white{255, 255, 255, 255};
  _spritepolyvert quad[4];
  for (int corner = 0; corner < 4; ++corner) {
    // Each screen corner takes the texture corner `quarters` steps back. With 1 turn the top right
    // (1) takes texture corner 0, the top left; the top left (0) takes (0 - 1 + 4) % 4 = 3, the
    // bottom left. The added 4 keeps the index from going negative for up to 4 turns.
    const int texture = (corner - quarters + 4) % 4;
    quad[corner] = _spritepolyvert{us[texture], vs[texture], xs[corner], ys[corner], 1.0f, white};
  }
  sprite.DrawPoly(quad, 4, CSprite::kConvexPolygon);
}

}  // namespace

void CUnplugged::DisplayInit() {
  m_pFont = nullptr;
  m_fontScale = 1.0f;
  CFontManager::GetInstance()->FindFont(CFontManager::kDefaultFontType, kDefaultFontSize, &m_pFont, &m_fontScale,
                                        nullptr);
  m_pBackground = CHeadsUpDisplay::GetSprite(static_cast<int>(kBoxSpriteId)).sprite;
  if (m_pBackground != nullptr) {
    m_pBackground->SetVerticalSnap(false);
    m_pBackground->SetHorizontalSnap(false);
  }
}

void CUnplugged::GetWarningMessage(int port, unsigned short* buffer, int length, ePrompt prompt) {
  if (buffer == nullptr || length <= 0) return;
  uint32_t id = 0;
  if (prompt == kPromptLost) id = kLostTextId;
  if (prompt == kPromptNunchuk) id = SinglePlayerPortLocked() ? kNunchukLockedTextId : kNunchukTextId;
  // A prompt that sets no id and an id with no string both end in the fallback text, so the
  // message always has a format to fill.
  const char* text = id != 0 ? System::StringTable::Find(id) : nullptr;
  unsigned short format[kMessageCharacters];
  hud::ToWide(text != nullptr ? text : kFallback, format, kMessageCharacters);
  // Ports count from 0 but are shown from 1: port 0 reads as 1.
  hud::FormatWideNumber(format, port + 1, buffer, static_cast<size_t>(length));
}

void CUnplugged::Display(int port, ePrompt prompt) {
  if (m_pFont == nullptr) return;
  unsigned short message[kMessageCharacters];
  GetWarningMessage(port, message, kMessageCharacters, prompt);
  const hud::FontLook saved = hud::FontLook::Of(*m_pFont);
  m_pFont->SetVerticalSnap(false);
  m_pFont->SetHorizontalSnap(false);
  m_pFont->SetJustification(kCentreX);
  // The scale must be set before the text is measured, or the box would not fit the text as drawn.
  m_pFont->SetScale(m_fontScale * CScreen::m_sWidthScale, m_fontScale * CScreen::m_sHeightScale);
  int width = 0, height = 0;
  CFontManager::FormatTextToFitWidth(message, m_pFont, kWrapWidth, &width, &height);
  const float cx = static_cast<float>(CScreen::m_sWidth / 2);
  const float cy = static_cast<float>(CScreen::m_sHeight / 2);
  const float halfWidth = static_cast<float>(width) / 2.0f;
  const float halfHeight = static_cast<float>(height) / 2.0f;
  // The box is the measured text plus the margin on each side: a text 300 wide reaches 150 +
  // kBoxMargin left and right of the centre.
  DrawBackground(cx - halfWidth - kBoxMargin, cy - halfHeight - kBoxMargin, cx + halfWidth + kBoxMargin,
                 cy + halfHeight + kBoxMargin);
  m_pFont->SetColor(CColor{255, 255, 255, 255});
  // With centred justification x is the middle of the lines, while y is the top of the block.
  CFontManager::RenderMultiLine(m_pFont, cx, cy - halfHeight, message);
  saved.RestoreTo(*m_pFont);
  // The font is left at scale 1 whatever its scale was before the call.
  m_pFont->SetScale(1.0f, 1.0f);
}

void CUnplugged::DrawBackground(float left, float top, float right, float bottom) {
  if (m_pBackground == nullptr) return;
  CSprite& sprite = *m_pBackground;
  // The inner rectangle splits the box into nine pieces: corners keep the size kPiece, edges
  // stretch one way and the fill both ways. The box must be at least twice kPiece wide and high,
  // or the inner sides cross.
  const float l = left + kPiece, t = top + kPiece, r = right - kPiece, b = bottom - kPiece;
  DrawPiece(sprite, kCorner, 0, left, top, l, t);
  DrawPiece(sprite, kCorner, 1, r, top, right, t);
  DrawPiece(sprite, kCorner, 2, r, b, right, bottom);
  DrawPiece(sprite, kCorner, 3, left, b, l, bottom);
  DrawPiece(sprite, kEdge, 0, left, t, l, b);
  DrawPiece(sprite, kEdge, 1, l, top, r, t);
  DrawPiece(sprite, kEdge, 2, r, t, right, b);
  DrawPiece(sprite, kEdge, 3, l, b, r, bottom);
  DrawPiece(sprite, kFill, 0, l, t, r, b);
}
