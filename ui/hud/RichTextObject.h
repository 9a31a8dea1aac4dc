#pragma once
// A HUD object that shows one line of text with inline icons, written with a bracket
// markup: "[$...]" a fixed picture or button of the game's own, "[>name]" the button
// the current controller has for the command of that name; any other tag is dropped.
// The object builds private pieces, its chunks (font objects for the text, sprite
// objects for the icons, four of each at most), lays them out side by side, and
// squeezes the text when the line is wider than the view. A "[" without its "]", a
// tag longer than kMaxTagChars or a command name longer than kMaxNameChars is shown
// as plain text. Main thread.

#include <cstdint>
#include <string>

#include "ui/hud/HudObject.h"

class CFont;

class RichTextObject : public HudObject {
 public:
  static constexpr int kMaxTextChunks = 4;
  static constexpr int kMaxIconChunks = 4;
  static constexpr int kMaxChunks = kMaxTextChunks + kMaxIconChunks;
  static constexpr int kMaxTagChars = 47;   // brackets included
  static constexpr int kMaxNameChars = 31;  // the name of a "[>name]" tag
  static constexpr uint32_t kTextChunkId = 0xEF4419A3;
  static constexpr uint32_t kIconChunkId = 0x6989D80B;

  // The argument is the object's CRC id.
  explicit RichTextObject(unsigned int crc);
  // Deletes the chunks.
  ~RichTextObject() override;

  void Update(float dt, IAvatarContext* avatar) override;
  // The base draw, then, while the object is visible, every chunk in text order.
  void Draw() override;
  RichTextObject* AsRichTextObject() override { return this; }

  // A UTF-8 text (null is taken as empty); the same text changes nothing. The chunks
  // are built anew; an empty text leaves none and the size as it was.
  void SetText(const char* text);
  void SetFont(CFont* font);
  void SetFontScale(float scale);
  void SetIconWidth(int width);
  void SetIconHeight(int height);
  const std::string& GetText() const { return m_text; }

  int GetTextChunkCount() const { return m_textChunkCount; }
  int GetIconChunkCount() const { return m_iconChunkCount; }
  int GetChunkCount() const { return m_chunkCount; }
  HudObject* GetChunk(int index) const { return index >= 0 && index < m_chunkCount ? m_chunks[index] : nullptr; }
  FontObject* GetTextChunk(int index) const;
  SpriteObject* GetIconChunk(int index) const;

  float m_scale = 1.0f;
  float m_squeeze = 1.0f;  // the last horizontal squeeze of the text chunks
  CFont* m_font = nullptr;  // not owned
  int32_t m_iconWidth = 16;  // button icons
  int32_t m_iconHeight = 16;
  float m_textHeight = 0.0f;  // the tallest text chunk
  float m_textWidth = 0.0f;   // the text chunks' widths summed
  float m_minHeight = 0.0f;
  bool m_dirty = true;  // the chunks are laid out again at the next update

 private:
  void DestroyChunks();
  void ParseAndBuildChunks();
  void CreateTextChunk(const std::string& text);
  void CreateIconChunk(uint32_t spriteId, bool button);
  // Makes the chunk of a well-formed tag; unknown tags make none.
  void ChunkOfTag(const std::string& tag);
  void ComputeDimensions();
  void LayOutChunks();

  std::string m_text;  // empty: no text
  FontObject* m_textChunks[kMaxTextChunks] = {};
  SpriteObject* m_iconChunks[kMaxIconChunks] = {};
  HudObject* m_chunks[kMaxChunks] = {};
  int32_t m_textChunkCount = 0;
  int32_t m_iconChunkCount = 0;
  int32_t m_chunkCount = 0;
};
