/*
 * Turns a marked-up string into timed subtitle lines and shows them in up to four centred rows.
 * DisplaySubtitle strips the marks, cuts the text and queues lines whose delays count from the
 * moment of the call. UpdateSubtitles runs those delays down, moves due lines into the display
 * rows and decides when the rows go blank; UpdatePositions then measures the new text, and Draw
 * prints it at the stored places. The state is static, so there is one queue and one set of rows
 * for the whole game. Pausing stops both the countdown and the drawing.
 */
#include "ui/hud/SubtitleHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GameTicks.h"
#include "core/StringTable.h"
#include "effects/CFont.h"
#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "game/SPlayerProfile.h"
#include "render/CScreen.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/FontLook.h"

CFont* SubtitleHandler::m_aFont[kDisplayLines] = {};
// The extra unit holds the terminator. A UTF-8 string never needs more 16-bit units than it has
// bytes, so a 40-byte line fits.
unsigned short SubtitleHandler::m_aSubtitleText[kDisplayLines][kLineBytes + 1] = {};
CColor SubtitleHandler::m_aSubtitleColors[kDisplayLines] = {};
float SubtitleHandler::m_afPosX[kDisplayLines] = {};
float SubtitleHandler::m_afPosY[kDisplayLines] = {};
bool SubtitleHandler::m_bTextChanged = false;
float SubtitleHandler::m_fTimeUntilClear = 0.0f;
SubtitleHandler::QueuedSubtitle SubtitleHandler::s_queue[kQueueCapacity] = {};
int SubtitleHandler::s_queued = 0;
bool SubtitleHandler::g_subtitle_queue_initialized = false;

namespace {

constexpr CColor kWhite{255, 255, 255, 255};

bool Paused() { return kestrel::game::g_pauseReasons != 0; }

bool SubtitlesOptionOn() {
  return (g_GameSettings.GetProfile().profileFlags & SPlayerProfile::kFlagMultiLanguageSubtitles) != 0;
}

// The start of the UTF-8 character that holds byte `at`: cuts never split a character.
size_t CharacterStart(const std::string& text, size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// The text's colour mark, removed: the first "{" and, at least two places after it, the
// first "}". A mark of two or more hexadecimal digits sets the colour.
CColor ReadColourMark(std::string& text) {
  const size_t open = text.find('{');
  const size_t close = open != std::string::npos ? text.find('}', open) : std::string::npos;
  // An empty "{}" is left in the text. "{f}" passes this test but fails in HexToDecimal, which
  // wants two digits or more, so it is removed and the text stays white.
  if (close == std::string::npos || close < open + 2) return kWhite;
  unsigned int value = 0;
  const bool digits = SubtitleHandler::HexToDecimal(value, text.c_str() + open + 1, text.c_str() + close - 1);
  // The erase starts at byte 0, so whatever stands before the mark goes with it.
  text.erase(0, close + 1);
  if (!digits) return kWhite;
  // "{FF0000FF}" gives red 255, green 0, blue 0, alpha 255. Leading digits left out count as zero,
  // so a six-digit mark has alpha 0.
  return CColor{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)};
}

// One line as the text cuts it: its bytes and the delay of the lines after it.
struct Line {
  std::string text;
  float delay = 0.0f;
};

void AddPiece(std::vector<Line>& lines, std::string piece, float delay) {
  while (!piece.empty() && piece.back() == ' ') piece.pop_back();
  lines.push_back(Line{std::move(piece), delay});
}

// Cuts a piece between marks into lines of at most 40 bytes: at the last space among
// the 40 (not a space in the first place), else before the character that would pass
// them.
void CutPiece(std::vector<Line>& lines, std::string piece, float delay) {
  constexpr size_t kBytes = SubtitleHandler::kLineBytes;
  while (piece.size() > kBytes) {
    // The search includes index 40, the byte just past a full line: when a space stands there, the
    // line keeps its whole 40 bytes.
    const size_t space = piece.rfind(' ', kBytes);
    size_t cut = space != std::string::npos && space > 0 ? space : CharacterStart(piece, kBytes);
    // CharacterStart gives 0 when it finds nothing but continuation bytes back to the start. A cut
    // of 0 would erase nothing and loop forever.
    if (cut == 0) cut = kBytes;
    AddPiece(lines, piece.substr(0, cut), 0.0f);
    // The space at the cut is dropped too, so the next line doesn't begin with it.
    piece.erase(0, cut < piece.size() && piece[cut] == ' ' ? cut + 1 : cut);
  }
  // The delay goes to the last line of the piece alone. The lines cut before it carry 0, so a long
  // piece appears together and the wait follows it.
  AddPiece(lines, std::move(piece), delay);
}

// The text's lines in order, with their delays.
std::vector<Line> CutLines(const std::string& text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t mark = text.find_first_of("|[", at);
    if (mark == std::string::npos) {
      CutPiece(lines, text.substr(at), 0.0f);
      break;
    }
    if (text[mark] == '|') {
      CutPiece(lines, text.substr(at, mark - at), 0.0f);
      at = mark + 1;
      continue;
    }
    const size_t close = text.find(']', mark);
    if (close == std::string::npos) {
      // A "[" without its "]" is text.
      CutPiece(lines, text.substr(at), 0.0f);
      break;
    }
    // Text that is no number reads as 0; negative, infinite and NaN values also become 0, which
    // keeps start times from running backwards.
    const float seconds = std::strtof(text.substr(mark + 1, close - mark - 1).c_str(), nullptr);
    CutPiece(lines, text.substr(at, mark - at), std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f);
    at = close + 1;
  }
  return lines;
}

}  // namespace

void SubtitleHandler::StartupSubtitles() {
  g_subtitle_queue_initialized = true;
  LoadFonts();
}

void SubtitleHandler::LoadFonts() {
  for (CFont*& font : m_aFont) {
    // Cleared first, so a lookup that writes nothing leaves a null slot, which UpdatePositions and
    // Draw skip.
    font = nullptr;
    CFontManager::GetInstance()->FindFont(CFontManager::kDefaultFontType, 16, &font, nullptr, nullptr);
  }
}

bool SubtitleHandler::HexToDecimal(unsigned int& value, const char* first, const char* last) {
  value = 0;
  if (first == nullptr || last == nullptr || !(first < last)) return false;
  for (const char* c = first; c <= last; ++c) {
    unsigned int digit = 0;
    if (*c >= '0' && *c <= '9') {
      digit = static_cast<unsigned int>(*c - '0');
    } else if (*c >= 'a' && *c <= 'f') {
      digit = static_cast<unsigned int>(*c - 'a' + 10);
    } else if (*c >= 'A' && *c <= 'F') {
      digit = static_cast<unsigned int>(*c - 'A' + 10);
    } else {
      return false;
    }
    // More than eight digits wrap around, leaving the value of the last eight.
    value = value * 16 + digit;
  }
  return true;
}

void SubtitleHandler::Append(float start, CColor colour, const char* text, int bytes) {
  // Lines beyond the queue's capacity are dropped.
  if (s_queued >= kQueueCapacity) return;
  QueuedSubtitle& entry = s_queue[s_queued++];
  entry.delay = start;
  entry.colour = colour;
  const int kept = std::min(bytes, kLineBytes);
  std::memcpy(entry.text, text, static_cast<size_t>(kept));
  entry.text[kept] = 0;
}

void SubtitleHandler::DisplaySubtitle(unsigned int id) {
  const char* found = System::StringTable::Find(id);
  if (found == nullptr) return;
  std::string text = found;
  if (!text.empty() && text[0] == '^') {
    text.erase(0, 1);
  } else if (!SubtitlesOptionOn()) {
    return;
  }
  const bool timed = text.find('[') != std::string::npos;
  const CColor colour = ReadColourMark(text);
  if (!g_subtitle_queue_initialized) g_subtitle_queue_initialized = true;
  // This drops the waiting lines but not those on screen, which stay until the first new line is
  // due in UpdateSubtitles. The early returns above leave the old queue running.
  EmptyQueue();
  float start = 0.0f;
  float delay = 0.0f;
  int number = 0;
  for (const Line& line : CutLines(text)) {
    // An empty line is skipped together with its delay and doesn't count towards a group of four.
    if (line.text.empty()) continue;
    // A line starts after the delay of the line before it. "Hello[2]There" queues "Hello" at 0 and
    // "There" at 2 seconds. Five lines without "[" start at 0, 0, 0, 0 and 8, because the fourth
    // sets the group delay.
    start += delay;
    delay = line.delay;
    Append(start, colour, line.text.c_str(), static_cast<int>(line.text.size()));
    ++number;
    if (!timed && number % kDisplayLines == 0) delay = kGroupSeconds;
  }
}

void SubtitleHandler::UpdateSubtitles(float dt) {
  if (Paused()) return;
  if (!g_subtitle_queue_initialized) StartupSubtitles();
  const float seconds = dt * kSecondsPerTick;
  int shown = 0;
  bool anyDue = false;
  float soonest = 0.0f;
  int kept = 0;
  for (int index = 0; index < s_queued; ++index) {
    // A copy, since waiting entries are packed towards the front of the same array. The write
    // index never passes the read index, so no unread entry is overwritten and the order holds.
    QueuedSubtitle entry = s_queue[index];
    entry.delay -= seconds;
    if (entry.delay > 0.0f) {
      soonest = kept == 0 ? entry.delay : std::min(soonest, entry.delay);
      s_queue[kept++] = entry;
      continue;
    }
    if (!anyDue) {
      // The old rows are blanked once, at the first due line, so a group of two doesn't leave rows
      // three and four of the last group standing.
      ClearText();
      anyDue = true;
    }
    // A fifth line due in the same update finds no row and leaves the queue unshown.
    if (shown < kDisplayLines) {
      Utf8_To_Unicode(entry.text, reinterpret_cast<uint16_t*>(m_aSubtitleText[shown]), kLineBytes);
      m_aSubtitleColors[shown] = entry.colour;
      m_bTextChanged = true;
      ++shown;
    }
  }
  s_queued = kept;
  if (shown > 0) {
    // With lines still waiting, the group lasts until the next one is due; otherwise it gets two
    // seconds a line, so three lines stay for six seconds.
    m_fTimeUntilClear = kept > 0 ? soonest : kSecondsPerLine * static_cast<float>(shown);
  } else if (m_fTimeUntilClear > 0.0f) {
    m_fTimeUntilClear -= seconds;
    // While lines wait, the rows are not blanked here; the next due line replaces them above.
    if (m_fTimeUntilClear <= 0.0f && s_queued == 0) ClearText();
  }
  UpdatePositions();
}

void SubtitleHandler::UpdatePositions() {
  if (!m_bTextChanged) return;
  m_bTextChanged = false;
  float y = (g_GameSettings.CurrentLevelIsShell() ? kTopInShell : kTop) * CScreen::m_sHeightScale;
  const float scaleX = kTextScale * CScreen::m_sWidthScale;
  const float scaleY = kTextScale * CScreen::m_sHeightScale;
  for (int index = 0; index < kDisplayLines; ++index) {
    CFont* font = m_aFont[index];
    float width = 0.0f, height = 0.0f;
    if (font != nullptr) {
      // The width must be measured at the scale Draw uses, or the line would be off centre. The
      // font's own scale is then put back for its other users.
      float savedX = 1.0f, savedY = 1.0f;
      font->GetScale(savedX, savedY);
      font->SetScale(scaleX, scaleY);
      font->GetRenderedSizeW(m_aSubtitleText[index], width, height);
      font->SetScale(savedX, savedY);
    }
    m_afPosX[index] = static_cast<float>(CScreen::m_sWidth) / 2.0f - width / 2.0f;
    m_afPosY[index] = y;
    if (font != nullptr) y += scaleY * font->GetHeight();
  }
}

void SubtitleHandler::Draw() {
  if (Paused()) return;
  for (int index = 0; index < kDisplayLines; ++index) {
    CFont* font = m_aFont[index];
    if (font == nullptr || m_aSubtitleText[index][0] == 0) continue;
    // Colour and scale are set on the font itself, so its look is saved and restored around the
    // draw.
    const hud::FontLook saved = hud::FontLook::Of(*font);
    font->SetColor(m_aSubtitleColors[index]);
    font->SetScale(kTextScale * CScreen::m_sWidthScale, kTextScale * CScreen::m_sHeightScale);
    font->DrawTextW(m_afPosX[index], m_afPosY[index], m_aSubtitleText[index]);
    saved.RestoreTo(*font);
  }
}

void SubtitleHandler::ClearText() {
  // A zero first unit makes a row empty, and Draw skips it. The positions need no update for that.
  for (auto& line : m_aSubtitleText) line[0] = 0;
}

void SubtitleHandler::KillCurrentSubtitles() {
  // The clear timer keeps its value; it either runs out over empty rows or is set again by the
  // next group shown.
  EmptyQueue();
  ClearText();
}

void SubtitleHandler::ShutdownSubtitles() {
  EmptyQueue();
  g_subtitle_queue_initialized = false;
  ClearText();
  for (CFont*& font : m_aFont) font = nullptr;
}
