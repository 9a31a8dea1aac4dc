/*
 * Turns a bracket-marked string into a row of text and icon chunks and keeps that row measured,
 * placed and drawn. SetText throws the old chunks away and parses the new string, making chunks
 * from left to right. The setters raise m_dirty, and the next Update then measures the chunks,
 * runs the base update with the new size and lays the chunks out from the object's position, which
 * clears the flag. The two typed arrays own the chunks, while m_chunks holds the same pointers in
 * text order.
 */
#include "ui/hud/RichTextObject.h"

#include <algorithm>

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/Print.h"
#include "effects/CSprite.h"
#include "render/CScreen.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/RichTextBox.h"
#include "ui/hud/SpriteObject.h"

namespace {

// The fixed icons of "[$...]" tags, by the CRC-32 of the whole tag: a HUD sprite, or
// the button of a command.
struct FixedIcon {
  uint32_t tagCrc;
  uint32_t id;  // sprite id, or the command's CRC for a button
  bool button;
};
constexpr FixedIcon kFixedIcons[] = {
    {0x2984AE94, 0x39C3B412, false}, {0x904252F0, 0x61740A73, false},
    {0xF068D844, 0x753A4AFE, false}, {0x5B15C6AC, 0x9CE65B69, false},
    {0x8BF06214, NameCrc("cancel_button"), true}, {0x2BEB5A25, NameCrc("Action"), true},
};

}  // namespace

RichTextObject::RichTextObject(unsigned int crc) : HudObject(static_cast<int>(crc), kHudElement) {}

RichTextObject::~RichTextObject() { DestroyChunks(); }

// Counts text chunks alone: in a line of text, icon, text, the second text is index 1 here but
// index 2 in GetChunk.
FontObject* RichTextObject::GetTextChunk(int index) const {
  return index >= 0 && index < m_textChunkCount ? m_textChunks[index] : nullptr;
}

SpriteObject* RichTextObject::GetIconChunk(int index) const {
  return index >= 0 && index < m_iconChunkCount ? m_iconChunks[index] : nullptr;
}

// Deletes through the two typed arrays only: m_chunks repeats their pointers, so deleting from it
// as well would free each chunk twice.
void RichTextObject::DestroyChunks() {
  for (int index = 0; index < m_textChunkCount; ++index) delete m_textChunks[index];
  for (int index = 0; index < m_iconChunkCount; ++index) delete m_iconChunks[index];
  std::fill(std::begin(m_textChunks), std::end(m_textChunks), nullptr);
  std::fill(std::begin(m_iconChunks), std::end(m_iconChunks), nullptr);
  std::fill(std::begin(m_chunks), std::end(m_chunks), nullptr);
  m_textChunkCount = m_iconChunkCount = m_chunkCount = 0;
}

void RichTextObject::SetText(const char* text) {
  if (text == nullptr) text = "";
  // The same text keeps its chunks, so a button icon looked up when they were built stays until a
  // different text is set.
  if (!m_text.empty() && m_text == text) return;
  m_text = text;
  DestroyChunks();
  // An empty text stops before m_dirty is raised, so it asks for no new measuring and the object
  // keeps its size.
  if (m_text.empty()) return;
  ParseAndBuildChunks();
  m_dirty = true;
}

void RichTextObject::SetFont(CFont* font) {
  m_font = font;
  for (int index = 0; index < m_textChunkCount; ++index) m_textChunks[index]->m_font = font;
  m_dirty = true;
}

void RichTextObject::SetFontScale(float scale) {
  m_scale = scale;
  for (int index = 0; index < m_textChunkCount; ++index) m_textChunks[index]->m_scale = scale;
  m_dirty = true;
}

void RichTextObject::SetIconWidth(int width) {
  m_iconWidth = width;
  for (int index = 0; index < m_iconChunkCount; ++index) {
    m_iconChunks[index]->SetSize(m_iconWidth, m_iconHeight);
  }
  m_dirty = true;
}

void RichTextObject::SetIconHeight(int height) {
  m_iconHeight = height;
  for (int index = 0; index < m_iconChunkCount; ++index) {
    m_iconChunks[index]->SetSize(m_iconWidth, m_iconHeight);
  }
  m_dirty = true;
}

void RichTextObject::ParseAndBuildChunks() {
  const std::string& text = m_text;
  size_t at = 0;
  std::string plain;  // text waiting to become a chunk
  while (at < text.size()) {
    const size_t open = text.find('[', at);
    if (open == std::string::npos) {
      plain.append(text, at, std::string::npos);
      break;
    }
    const size_t close = text.find(']', open);
    // The length counts both brackets. For a command tag, close - open - 2 is the length of the
    // name: in "[>jump]" open is 0 and close is 6, which gives 4.
    const bool wellFormed = close != std::string::npos && close - open + 1 <= kMaxTagChars &&
                            !(text[open + 1] == '>' && close - open - 2 > kMaxNameChars);
    if (!wellFormed) {
      // A tag the markup cannot hold is shown as it is written.
      plain.append(text, at, open + 1 - at);
      // The scan goes on right behind this one bracket, so a later "[" can still open a tag.
      at = open + 1;
      continue;
    }
    plain.append(text, at, open - at);
    if (!plain.empty()) {
      // A space right before a tag is doubled; the text after the last tag ends as written.
      if (plain.back() == ' ') plain.push_back(' ');
      CreateTextChunk(plain);
      plain.clear();
    }
    // The text before the tag is a chunk by now, even if the tag turns out to be unknown, so the
    // text on both sides of a dropped tag takes up two text chunks.
    ChunkOfTag(text.substr(open, close - open + 1));
    at = close + 1;
  }
  if (!plain.empty()) CreateTextChunk(plain);
}

void RichTextObject::ChunkOfTag(const std::string& tag) {
  // Turns away "[]", which has no character for its kind; below three characters the name length
  // taken further down would wrap round.
  if (tag.size() < 3) return;
  if (tag[1] == '$') {
    const uint32_t crc = ZQ::CRC32::CalcString(tag.c_str());
    for (const FixedIcon& icon : kFixedIcons) {
      if (icon.tagCrc != crc) continue;
      CreateIconChunk(icon.button ? hud::RichTextBox::LookupCommand(static_cast<int>(icon.id)) : icon.id, icon.button);
      return;
    }
    return;
  }
  if (tag[1] == '>') {
    // Leaves out the two leading characters and the closing bracket: "[>jump]" has 7 characters,
    // so 4 are taken from index 2.
    const std::string name = tag.substr(2, tag.size() - 3);
    const uint32_t command = ZQ::CRC32::CalcString(name.c_str());
    CreateIconChunk(hud::RichTextBox::LookupCommand(static_cast<int>(command)), true);
  }
}

void RichTextObject::CreateTextChunk(const std::string& text) {
  // Text past the limit is dropped with a message and parsing goes on, so later icons can still
  // appear. As m_chunks has room for both limits together, this check and the one in
  // CreateIconChunk keep it within bounds too.
  if (m_textChunkCount >= kMaxTextChunks) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "RichTextObject::CreateTextChunk() - Cannot create new chunk; Text chunk limit reached.\n");
    return;
  }
  FontObject* chunk = new FontObject(kTextChunkId);
  if (chunk == nullptr) return;
  chunk->SetText(text.c_str());
  chunk->m_font = m_font;
  chunk->m_color = m_color;
  chunk->m_scale = m_scale;
  chunk->m_bChanged = true;
  chunk->AdjustForSafeArea(false);
  m_textChunks[m_textChunkCount++] = chunk;
  m_chunks[m_chunkCount++] = chunk;
}

void RichTextObject::CreateIconChunk(uint32_t spriteId, bool button) {
  if (m_iconChunkCount >= kMaxIconChunks) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "RichTextObject::CreateIconChunk() - Cannot create new chunk; Text chunk limit reached.\n");
    return;
  }
  SpriteObject* chunk = new SpriteObject(static_cast<int>(kIconChunkId));
  if (chunk == nullptr) return;
  const hud::SpriteElement element = CHeadsUpDisplay::GetSprite(static_cast<int>(spriteId));
  chunk->AddSprite(element, 0);
  // A button takes the set icon size. A picture takes the size of its part of the sprite: a sprite
  // 128 wide with left 0.25 and right 0.75 gives 64.
  if (button) {
    chunk->SetSize(m_iconWidth, m_iconHeight);
  } else if (element.sprite != nullptr) {
    chunk->SetSize(static_cast<int>(static_cast<float>(element.sprite->GetWidth()) * (element.right - element.left)),
                   static_cast<int>(static_cast<float>(element.sprite->GetHeight()) * (element.bottom - element.top)));
  } else {
    chunk->SetSize(-1, -1);
  }
  chunk->m_bChanged = true;
  chunk->AdjustForSafeArea(false);
  m_iconChunks[m_iconChunkCount++] = chunk;
  m_chunks[m_chunkCount++] = chunk;
}

void RichTextObject::Update(float dt, IAvatarContext* avatar) {
  // The chunks go first so that their sizes are current when they are summed. m_dirty must stay
  // set across the base update, since both the measuring and the layout depend on it.
  for (int index = 0; index < m_chunkCount; ++index) m_chunks[index]->Update(dt, avatar);
  if (m_dirty) ComputeDimensions();
  HudObject::Update(dt, avatar);
  if (m_dirty) LayOutChunks();
}

void RichTextObject::ComputeDimensions() {
  float width = 0.0f, height = 0.0f;
  for (int index = 0; index < m_chunkCount; ++index) {
    width += m_chunks[index]->m_width;
    height = std::max(height, m_chunks[index]->m_height);
  }
  m_textHeight = 0.0f;
  m_textWidth = 0.0f;
  for (int index = 0; index < m_textChunkCount; ++index) {
    m_textHeight = std::max(m_textHeight, m_textChunks[index]->m_height);
    m_textWidth += m_textChunks[index]->m_width;
  }
  const float view = m_viewWidth;
  if (view > 0.0f && width > view) {
    // Only the text gives way, the icons keep their width. With a view of 300, a line of 340 and
    // 200 of text, the factor is 1 - 40 / 200 = 0.8: 160 of text and 140 of icons fill the view.
    const float squeeze = m_textWidth > 0.0f ? 1.0f + (view - width) / m_textWidth : 0.0f;
    // At a factor of one half or less the text keeps its width, though the object still takes the
    // view's width as its own.
    if (squeeze > 0.5f && squeeze < 1.0f) {
      m_squeeze = squeeze;
      for (int index = 0; index < m_textChunkCount; ++index) {
        FontObject* chunk = m_textChunks[index];
        chunk->m_widthFactor *= squeeze;
        chunk->m_bChanged = true;
        // Brings the chunk up to date at once, because LayOutChunks reads its width later in the
        // same Update.
        chunk->Update(0.0f, nullptr);
      }
    }
    width = view;
  }
  if (height < m_minHeight) height = m_minHeight;
  m_width = width;
  m_height = height;
  m_bChanged = true;
}

void RichTextObject::LayOutChunks() {
  float offset = 0.0f;
  for (int index = 0; index < m_chunkCount; ++index) {
    HudObject* chunk = m_chunks[index];
    chunk->m_position = CVector3{m_position.x + offset, m_position.y, m_position.z};
    chunk->m_bChanged = true;
    // Chunk widths are scaled before they are added to a position: with a scale of 2 and widths of
    // 50 and 20, the chunks start at 0 and 100 and a third would start at 140.
    offset += chunk->m_width * CScreen::m_sWidthScale;
  }
  // All text chunks move by the same amount, taken from the tallest one, so they stay level with
  // each other. Icons are centred one by one: in a height of 32, an icon of 16 moves by 8.
  for (int index = 0; index < m_textChunkCount; ++index) {
    m_textChunks[index]->m_position.y += 0.5f * (m_height - m_textHeight);
  }
  for (int index = 0; index < m_iconChunkCount; ++index) {
    m_iconChunks[index]->m_position.y += 0.5f * (m_height - m_iconChunks[index]->m_height);
  }
  m_dirty = false;
}

// The chunks are not children: a hidden object keeps them from drawing itself.
void RichTextObject::Draw() {
  HudObject::Draw();
  if (!m_bVisible) return;
  for (int index = 0; index < m_chunkCount; ++index) m_chunks[index]->Draw();
}
