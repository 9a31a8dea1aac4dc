/*
 * Draws the pause text in the middle of the screen and tracks when the ordinary pause starts and
 * ends. Init looks up the font and has to run before anything shows. Draw then compares the pause
 * reasons with its own flag on each call, restarts the fade when a pause begins, and borrows the
 * font for one text. Shutdown clears the flag and the font, so the next pause counts as new.
 */
#include "ui/hud/PauseTransitionObject.h"

#include <algorithm>

#include "core/Print.h"
#include "core/StringTable.h"
#include "effects/CFont.h"
#include "effects/CSprite.h"
#include "game/PauseReasons.h"
#include "render/CScreen.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CUnplugged.h"
#include "ui/hud/FontLook.h"
#include "ui/hud/WideText.h"

CFont* PauseTransitionObject::m_pFont = nullptr;
bool PauseTransitionObject::bPaused = false;
int32_t PauseTransitionObject::currentAlpha = 0;
int32_t PauseTransitionObject::iIncrementAlpha = 0;

namespace {

// Centred horizontally, the position the text's bottom.
constexpr uint32_t kJustification = CFont::kJustifyCentreX | CFont::kJustifyBottom;
bool s_missingTextReported = false;

}  // namespace

void PauseTransitionObject::Init() {
  m_pFont = nullptr;
  CFontManager::GetInstance()->FindFont(CFontManager::kDefaultFontType, 16, &m_pFont, nullptr, nullptr);
  if (CSprite* box = CHeadsUpDisplay::GetSprite(static_cast<int>(CUnplugged::kBoxSpriteId)).sprite) {
    box->SetVerticalSnap(false);
    box->SetHorizontalSnap(false);
  }
}

void PauseTransitionObject::Shutdown() {
  bPaused = false;
  m_pFont = nullptr;
}

void PauseTransitionObject::Draw() {
  // The comparison is exact: any other value of the reasons does not count as the ordinary pause.
  const bool ordinaryPause = kestrel::game::g_pauseReasons == kestrel::game::kPauseButton;
  if (ordinaryPause && !bPaused) {
    bPaused = true;
    currentAlpha = 0;
    iIncrementAlpha = kAlphaStep;
    s_missingTextReported = false;
  } else if (!ordinaryPause && bPaused) {
    bPaused = false;
    currentAlpha = 255;
    iIncrementAlpha = -kAlphaStep;
  }
  if (!bPaused || m_pFont == nullptr) return;
  const char* found = System::StringTable::Find(kPausedTextId);
  if (found == nullptr && !s_missingTextReported) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Missing PauseTransition Text: Check PauseTransitionText is in Plinth\n");
    s_missingTextReported = true;
  }
  unsigned short text[kTextCharacters];
  hud::ToWide(found != nullptr ? found : kPausedFallback, text, kTextCharacters);
  const hud::FontLook saved = hud::FontLook::Of(*m_pFont);
  m_pFont->SetColor(CColor{255, 255, 255, static_cast<uint8_t>(currentAlpha)});
  // The step follows the use, so the first draw has alpha 0 and the second 25. The twelfth reaches
  // 255, where the clamp keeps 275 from wrapping round in the byte.
  currentAlpha = std::clamp(currentAlpha + iIncrementAlpha, 0, 255);
  m_pFont->SetVerticalSnap(false);
  m_pFont->SetHorizontalSnap(false);
  m_pFont->SetJustification(kJustification);
  m_pFont->SetScale(kTextScale, kTextScale);
  int width = 0, height = 0;
  CFontManager::FormatTextToFitWidth(text, m_pFont, kWrapWidth, &width, &height);
  CFontManager::RenderMultiLine(m_pFont, static_cast<float>(CScreen::m_sWidth) / 2.0f,
                                static_cast<float>(CScreen::m_sHeight) / 2.0f -
                                    static_cast<float>(height) * CScreen::m_sHeightScale / 2.0f,
                                text);
  // The font comes from the font manager and is not this class's own, so the look saved before the
  // changes is put back.
  saved.RestoreTo(*m_pFont);
  m_pFont->SetScale(1.0f, 1.0f);
}
