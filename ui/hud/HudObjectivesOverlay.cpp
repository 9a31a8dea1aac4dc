/*
 * Keeps a table of objective lines and shows it through text and box objects built once by Init.
 * The calls that add, change or complete objectives touch only the table; Update copies it into
 * the display objects before the base update reaches them, so a change shows at the next update.
 * Objectives are found by their index among lines whose text is not empty. The table works without
 * Init, which only the display needs.
 */
#include "ui/hud/HudObjectivesOverlay.h"

#include <cstdio>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "effects/CFont.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr int kTitleFontSize = 24;
constexpr int kPanelWidth = 400;
constexpr float kPanelHeight = 310.0f;
constexpr float kPanelGap = 20.0f;
constexpr int kBoxWidth = 17;
constexpr int kBoxHeight = 19;
constexpr float kBoxX = 10.0f;
constexpr float kLineSpacing = 20.0f;
constexpr float kTextGap = 15.0f;
constexpr float kTextDrop = 5.0f;
constexpr uint32_t kTopCentred = HudObject::kParentTopIn | HudObject::kParentHCentre;
constexpr uint32_t kTopLeft = HudObject::kParentTopIn | HudObject::kParentLeftIn;
constexpr CColor kPanelColour{0, 0, 0, 0};
constexpr CColor kNoObjectivesColour{64, 64, 64, 255};

FontObject* OverlayText(uint32_t id, uint32_t fontType, int fontSize) {
  FontObject* text = new FontObject(id);
  text->SetText("");
  float scale = 1.0f;
  // The scale starts at 1, so a lookup that leaves it unwritten shows the text unscaled.
  CFontManager::GetInstance()->FindFont(fontType, fontSize, &text->m_font, &scale, nullptr);
  text->m_scale = scale;
  return text;
}

SpriteObject* OverlayBox(const char* format, int slot, uint32_t sprite) {
  char name[48];
  std::snprintf(name, sizeof name, format, slot);
  // The slot number in the name gives each box an id of its own, which Link needs to tell them
  // apart.
  SpriteObject* box = new SpriteObject(static_cast<int>(ZQ::CRC32::CalcString(name)));
  box->AddSprite(WidgetSprite(sprite, "objectives overlay"), 0);
  box->SetSize(kBoxWidth, kBoxHeight);
  box->m_offset = CVector3{kBoxX, kLineSpacing * static_cast<float>(slot), 0.0f};
  box->SetVisibility(false, HudObject::kThisOnly);
  return box;
}

void AddUnder(HudManager& manager, int parent, HudObject* child, uint32_t flags) {
  // Added before it is linked, since Link goes by ids. The manager owns the child from here on, so
  // the overlay keeps plain pointers and deletes nothing.
  manager.Add(child, HudManager::kModeNormal);
  manager.Link(parent, child->m_crc, flags, 0);
}

}  // namespace

void HudObjectivesOverlay::Init(uint32_t fontType, int fontSize, const CVector3& position, CColor completed,
                                CColor active, HudManager& manager) {
  m_fontType = fontType;
  m_fontSize = fontSize;
  m_textPosition = position;
  m_completedColour = completed;
  m_activeColour = active;
  // A second call stops here: the new colours show at the next update, while the objects already
  // built keep their fonts.
  if (m_title != nullptr) return;
  m_title = OverlayText(kTitleId, fontType, kTitleFontSize);
  m_title->SetText(System::StringTable::FindWithDefault(kTitleText, "zzzMission Objectives"));
  AddUnder(manager, m_crc, m_title, kTopCentred);
  const float titleHeight = m_title->m_font != nullptr ? m_title->m_font->GetHeight() * m_title->m_scale : 0.0f;
  // The panel is fully transparent: it carries no art and only places the lines.
  m_panel = new SpriteObject(static_cast<int>(kPanelId));
  m_panel->m_color = kPanelColour;
  m_panel->SetSize(kPanelWidth, static_cast<int>(kPanelHeight - titleHeight - kPanelGap));
  AddUnder(manager, m_crc, m_panel, kTopCentred);
  for (int slot = 0; slot < kMaxLines; ++slot) {
    Row& row = m_rows[slot];
    row.unchecked = OverlayBox("hudObjectivesUncheckedbox%d", slot, kUncheckedSprite);
    row.checked = OverlayBox("hudObjectivesCheckedbox%d", slot, kCheckedSprite);
    AddUnder(manager, m_panel->m_crc, row.unchecked, kTopLeft);
    AddUnder(manager, m_panel->m_crc, row.checked, kTopLeft);
    char name[48];
    std::snprintf(name, sizeof name, "hudObjectivesText%d", slot);
    row.text = OverlayText(ZQ::CRC32::CalcString(name), fontType, fontSize);
    // Slot 3 puts its text at x 15 + 17 = 32 and y 5 + 60 = 65, beside its box at x 10 and y 60.
    row.text->m_offset = CVector3{kTextGap + static_cast<float>(kBoxWidth), kTextDrop + kLineSpacing * static_cast<float>(slot), 0.0f};
    AddUnder(manager, m_panel->m_crc, row.text, kTopLeft);
  }
}

void HudObjectivesOverlay::Update(float dt, IAvatarContext* avatar) {
  // Before Init there are no row objects to fill.
  if (m_rows[0].text != nullptr) {
    for (int slot = 0; slot < kMaxLines; ++slot) {
      Row& row = m_rows[slot];
      if (slot >= m_numLines) {
        if (slot > 0 || m_numLines > 0) {
          row.text->SetText("");
        } else {
          row.text->SetText(System::StringTable::FindWithDefault(kNoObjectivesText, ""));
          row.text->m_color = kNoObjectivesColour;
        }
        continue;
      }
      const Line& line = m_lines[slot];
      row.text->SetText(line.text);
      row.text->m_color = line.complete ? m_completedColour : m_activeColour;
      row.checked->SetVisibility(line.complete, kThisOnly);
      row.unchecked->SetVisibility(!line.complete, kThisOnly);
    }
  }
  HudObject::Update(dt, avatar);
}

void HudObjectivesOverlay::Fill(int slot, int index, const char* text) {
  Line& line = m_lines[slot];
  // Cuts the text to 255 bytes and always ends it with a null. Passing it through "%s" keeps a
  // percent sign in it from being read as a format. The callers check the slot.
  std::snprintf(line.text, sizeof line.text, "%s", text);
  line.index = index;
  line.complete = false;
}

bool HudObjectivesOverlay::AddObjectiveText(int index, const char* text) {
  if (text == nullptr) return false;
  if (m_numLines >= kMaxLines) {
    PRINT_string(PRINT_CHANNEL_ALERT, "HUD: the objectives overlay holds %d lines; objective %d not shown\n", kMaxLines,
                 index);
    return false;
  }
  // Nothing looks for an earlier line with the same index, so an objective added twice takes two
  // lines, and CompleteObjective marks both.
  Fill(m_numLines++, index, text);
  return true;
}

void HudObjectivesOverlay::AddObjectiveTextFromCheckpoint(int index, const char* text, int32_t slot) {
  if (text == nullptr || slot < 0 || slot >= kMaxLines) return;
  // Replaces whatever the slot held and resets its complete mark, so the mark must be set after
  // this call.
  Fill(slot, index, text);
  // Slot 5 in an empty overlay makes the count 6. Slots 0 to 4 stay blank, and AddObjectiveText
  // goes on at slot 6.
  if (m_numLines <= slot) m_numLines = slot + 1;
}

void HudObjectivesOverlay::UpdateObjectiveText(int index, const char* text) {
  if (text == nullptr) return;
  for (int slot = 0; slot < m_numLines; ++slot) {
    Line& line = m_lines[slot];
    // A blank line has index 0, so without the test of its text a gap would pass for objective 0.
    // The complete mark is kept.
    if (line.index == index && line.text[0] != '\0') std::snprintf(line.text, sizeof line.text, "%s", text);
  }
}

void HudObjectivesOverlay::CompleteObjective(int index) {
  for (int slot = 0; slot < m_numLines; ++slot) {
    if (m_lines[slot].index == index && m_lines[slot].text[0] != '\0') m_lines[slot].complete = true;
  }
}

void HudObjectivesOverlay::SetObjectiveCompleteFromCheckpoint(int index) {
  for (Line& line : m_lines) {
    if (line.index == index && line.text[0] != '\0') line.complete = true;
  }
}

int32_t HudObjectivesOverlay::GetTextBufferPosition(int index) const {
  for (int slot = 0; slot < m_numLines; ++slot) {
    // The first match wins when an objective has several lines.
    if (m_lines[slot].index == index && m_lines[slot].text[0] != '\0') return slot;
  }
  return kNoLine;
}

const char* HudObjectivesOverlay::GetText(int slot) const {
  // The pointer leads into the table, so its text changes when the slot is filled, updated or
  // cleared.
  return slot >= 0 && slot < kMaxLines ? m_lines[slot].text : "";
}

bool HudObjectivesOverlay::IsComplete(int slot) const { return slot >= 0 && slot < kMaxLines && m_lines[slot].complete; }

void HudObjectivesOverlay::Clear() {
  // Resetting the count alone would not do: a later checkpoint line at a high slot raises it again
  // and would bring old lines below that slot back.
  for (Line& line : m_lines) line = Line{};
  m_numLines = 0;
}

}  // namespace hud
