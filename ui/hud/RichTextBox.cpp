#include "ui/hud/RichTextBox.h"

#include <cstring>
#include <string>

#include "core/NameCrc.h"
#include "game/PauseReasons.h"
#include "game/Services.h"
#include "input/CGameControllerDef.h"
#include "input/CInputManager.h"
#include "input/ControlEvents.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/RichTextObject.h"

namespace hud {

namespace {

struct CommandPair {
  uint32_t command;
  uint32_t value;
};

// The control whose action a command is looked up under, where it is not the command
// itself: the command and the control's index in the game's control events
// (input/ControlEvents.h), whose action id is the key.
struct CommandControl {
  uint32_t command;
  int controlIndex;
};
constexpr CommandControl kCommandControls[] = {
    {0x05671CAB, 16}, {0x0925F3EE, 6}, {0x282ED675, 15}, {0x3EAD78D7, 5}, {0x406089A4, 13},
    {0x42078790, 19}, {0x53FD645B, 9}, {0x8B578C85, 18}, {0x8D4ECC9A, 2}, {0x9CCC17A1, 3},
    {0xA15A488F, 2}, {0xA237DB7C, 17}, {0xB608CAAA, 0}, {0xB8B06400, 4}, {0xC45986B1, 1},
    {0xF5F48854, 14},
};

// The icon of a command the controller has no binding for.
constexpr CommandPair kUnboundIcons[] = {
    {0x05671CAB, 0x586AC0B8}, {0x0925F3EE, 0x1BE8826F}, {0x0E2654A5, 0x59CD8512}, {0x165BBDE9, 0x3F23584A},
    {0x1719D64A, 0x7FEA1B8C}, {0x18C9AC49, 0x0AF904BE}, {0x282ED675, 0x9567858C}, {0x3EAD78D7, 0x20534658},
    {0x406089A4, RichTextBox::kUnboundIcon},
    {0x42078790, 0xD78C27DD}, {0x49E25C76, 0x855D2461}, {0x53FD645B, 0xD78C27DD},
    {0x5DEC57A3, 0x7FEA1B8C}, {0xF8C1CB01, 0x0AF904BE}, {0x8B578C85, 0x586AC0B8}, {0x8D4ECC9A, 0x0AF904BE},
    {0x9027DFDF, 0x65C91D69}, {0xA15A488F, 0x0AF904BE}, {0xA237DB7C, 0xA34BCAE5}, {0xA514CB63, 0xF1651C6F},
    {0xAB5C91BF, 0x65C91D69}, {0xABE0EC5B, 0xF8B7AD68}, {0xB185D3BA, 0x7FEA1B8C}, {0xB8B06400, 0x855D2461},
    {0xC45986B1, 0xA36CD55C}, {0xF5F48854, 0x59CD8512}, {0xF82137E7, 0xD78C27DD},
    {0xFBC50CD3, RichTextBox::kOtherKeyIcon},
};

uint32_t KeyOfCommand(uint32_t command) {
  for (const CommandControl& entry : kCommandControls) {
    if (entry.command == command) return g_ControlEvents[entry.controlIndex].actionId;
  }
  return command;
}

// The control whose action, as a command, has an icon of its own for button value 8
// (crouch).
constexpr int kButton8Control = 5;

uint32_t Find(const CommandPair* table, size_t count, uint32_t command, uint32_t otherwise) {
  for (size_t index = 0; index < count; ++index) {
    if (table[index].command == command) return table[index].value;
  }
  return otherwise;
}

bool InPlayUnpaused() {
  const auto inPlay = kestrel::game::g_services.levelInPlay;
  return inPlay != nullptr && inPlay() && kestrel::game::g_pauseReasons == 0;
}

uint32_t AnalogIcon(int16_t key) {
  switch (key) {
    case 0xF: return 0x8DC62922;
    case 0x10: return 0x65C91D69;
    case 0x11: return 0x0AF904BE;
    case 0x12: return 0xA36CD55C;
    case 0x400: return 0x7FEA1B8C;
    default: return RichTextBox::kOtherKeyIcon;
  }
}

uint32_t ButtonIcon(int16_t key, uint32_t command) {
  switch (static_cast<uint16_t>(key)) {
    case 2: return 0x1BE8826F;
    case 4: return 0x855D2461;
    case 8: return command == g_ControlEvents[kButton8Control].actionId ? 0x20534658 : 0xD78C27DD;
    case 0x10: return InPlayUnpaused() ? 0xF1651C6F : RichTextBox::kOtherKeyIcon;
    case 0x20: return 0xA34BCAE5;
    case 0x40: return 0xF3009690;
    case 0x80: return 0x586AC0B8;
    case 0x100: return 0xB09C5803;
    case 0x4000: return 0x20534658;
    default: return RichTextBox::kOtherKeyIcon;
  }
}

}  // namespace

RichTextBox::RichTextBox(unsigned int crc, HudManager& manager)
    : HudObject(static_cast<int>(crc), kHudElement), m_manager(manager) {}

RichTextObject* RichTextBox::GetLine(int index) const {
  return index >= 0 && index < kLineCount ? m_lines[index] : nullptr;
}

void RichTextBox::SetText(const char* text) {
  if (text == nullptr) return;
  std::strncpy(m_text, text, kTextBytes - 1);
  m_text[kTextBytes - 1] = 0;
  ParseAndBuildRichTextObjects();
}

void RichTextBox::Clear() {
  SetVisibility(true, kThisOnly);
  for (RichTextObject* line : m_lines) {
    if (line == nullptr) continue;
    line->SetText("");
    line->SetVisibility(false, kWithChildren);
  }
}

void RichTextBox::BuildLines() {
  m_built = true;
  CFont* font = nullptr;
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(CFontManager::kDefaultFontType, kLineFontSize, &font, &scale, nullptr);
  for (int index = 0; index < kLineCount; ++index) {
    RichTextObject* line = new RichTextObject(kFirstLineId + static_cast<uint32_t>(index));
    if (line == nullptr) break;
    line->SetFont(font);
    line->SetFontScale(scale);
    line->m_minHeight = kLineMinHeight;
    line->m_color = m_color;
    line->m_bChanged = true;
    line->SetIconWidth(kLineIconSize);
    line->SetIconHeight(kLineIconSize);
    m_manager.Add(line, HudManager::kModeNormal);
    line->m_offset = CVector3{0.0f, 0.0f, 0.0f};
    const int parent = index == 0 ? m_crc : static_cast<int>(kFirstLineId) + index - 1;
    const uint32_t flags = index == 0 ? (kParentTopIn | kParentHCentre) : (kParentBelow | kParentHCentre);
    m_manager.Link(parent, line->m_crc, flags, 0);
    m_lines[index] = line;
  }
  Update(0.0f, nullptr);
}

bool RichTextBox::Fits(RichTextObject& line, const char* begin, const char* end) {
  const std::string piece(begin, end);
  line.SetText(piece.c_str());
  line.Update(0.0f, nullptr);
  return !(line.m_width > m_width);
}

void RichTextBox::Commit(int& line) {
  m_lines[line]->SetVisibility(true, kThisOnly);
  ++line;
}

// The wrap of the design, with two sound ends: a word too wide for the box on its own
// takes a line alone (so the scan always moves on), and the text's last piece wraps at
// its last fitting space like the others.
void RichTextBox::ParseAndBuildRichTextObjects() {
  if (!m_built) BuildLines();
  Clear();
  const char* p = m_text;
  const char* s = m_text;  // start of the current line
  const char* b = m_text;  // end of the last word that fitted; s while none has
  int line = 0;
  while (*p != 0 && line < kLineCount && m_lines[line] != nullptr) {
    RichTextObject& current = *m_lines[line];
    const char* space = std::strchr(p, ' ');
    const char* bar = std::strchr(p, '|');
    const char* breakAt = bar != nullptr && (space == nullptr || bar < space) ? bar : space;
    const char* end = breakAt != nullptr ? breakAt : p + std::strlen(p);
    const bool fits = Fits(current, s, end);
    if (!fits && b != s) {
      // The line ends after the last word that fitted; the rest is scanned again.
      Fits(current, s, b);
      Commit(line);
      p = s = b = b + 1;
      continue;
    }
    if (breakAt == nullptr || breakAt == bar || !fits) {
      Commit(line);
      p = s = b = breakAt != nullptr ? breakAt + 1 : end;
      continue;
    }
    b = breakAt;
    p = breakAt + 1;
    if (*p == 0) {
      // The text ends right after a space: the rest of the line is shown.
      Fits(current, s, p);
      Commit(line);
    }
  }
}

uint32_t RichTextBox::LookupCommand(int command) {
  const uint32_t commandCrc = static_cast<uint32_t>(command);
  const uint32_t key = KeyOfCommand(commandCrc);
  const CGameControllerDef* definition = g_inputMgr.GetCurrentControllerDefinition(0);
  const int16_t bound = definition != nullptr ? definition->LookupKey(key) : int16_t{-1};
  if (bound == -1) return Find(kUnboundIcons, std::size(kUnboundIcons), commandCrc, kUnboundIcon);
  const uint32_t deviceKey = definition->LookupXDDKeyCRC(key);
  if (CGameControllerDef::IsAnalog(deviceKey) || CGameControllerDef::IsAnalogAxis(deviceKey)) return AnalogIcon(bound);
  return ButtonIcon(bound, commandCrc);
}

}  // namespace hud
