#pragma once
// Movie subtitles: a script (".stf": 8-bit text, rows separated by line feeds, cells by
// tabs; the first row holding a keyword is the header naming each column) says from
// which movie frame which text of the text table (".loc") shows, in which box,
// justification and colour. Each row starts as a copy of the row above, so empty cells
// keep its values.
//
// Scripts are outside input: cells are read only up to the end of the text, a script
// whose last line has no line feed keeps the rows it counted, and texts and shape
// indices out of range give rows without them.

#include <cstddef>
#include <cstdint>

#include "core/Locale.h"

struct FONT;

namespace Movra {

enum SubtitleJustify : int32_t { JUSTIFY_RIGHT = 0, JUSTIFY_TOP = 1, JUSTIFY_CENTER = 2, JUSTIFY_LEFT = 3, JUSTIFY_BOTTOM = 4 };

struct AV_SUBTITLE {
  int32_t x = 32;
  int32_t y = 350;
  int32_t width = 600;
  int32_t height = 50;
  int32_t textId = -1;
  int32_t startFrame = -1;
  int32_t justifyX = JUSTIFY_CENTER;
  int32_t justifyY = JUSTIFY_CENTER;
  int32_t shape = 0;
  uint8_t alpha = 255, red = 255, green = 255, blue = 255;
};

class AV_SUBTITLE_ARRAY {
 public:
  AV_SUBTITLE_ARRAY() = default;
  ~AV_SUBTITLE_ARRAY();
  AV_SUBTITLE_ARRAY(const AV_SUBTITLE_ARRAY&) = delete;
  AV_SUBTITLE_ARRAY& operator=(const AV_SUBTITLE_ARRAY&) = delete;

  // Parses a script of `size` bytes; false when there was no memory for the rows.
  bool Init(const char* text, size_t size);
  // The row shown at `frame`: the last row whose start frame is below it, row 0 before
  // any; none without rows. Rows are taken to be in increasing start-frame order.
  const AV_SUBTITLE* FindSubtitle(uint32_t frame) const;
  const AV_SUBTITLE* GetSubtitle(int index) const {
    return index >= 0 && index < m_count ? &m_rows[index] : nullptr;
  }
  int GetNumberOfSubtitle() const { return m_count; }

 private:
  AV_SUBTITLE* m_rows = nullptr;
  int m_count = 0;
};

// A justification word (without regard to case): its value, or -1 for an unknown word.
int FindJust(const char* word, size_t length);

// The script, its text table and the font, drawn for the movie player.
class MovieSubtitles {
 public:
  // Loads the two files; none when either is missing or damaged.
  static MovieSubtitles* Load(const char* textPath, const char* scriptPath, int column);
  MovieSubtitles() = default;
  ~MovieSubtitles();
  MovieSubtitles(const MovieSubtitles&) = delete;
  MovieSubtitles& operator=(const MovieSubtitles&) = delete;

  void SetFont(FONT* font) { m_font = font; }
  void SetScale(float x, float y) {
    m_scaleX = x;
    m_scaleY = y;
  }
  const AV_SUBTITLE_ARRAY& Rows() const { return m_rows; }
  // The text of a row: none when its id is not below the table's string count.
  const USTR* Text(const AV_SUBTITLE& row) const;
  // Draws the row for the subtitle frame.
  void Draw(uint32_t frame) const;

 private:
  AV_SUBTITLE_ARRAY m_rows;
  void* m_table = nullptr;
  FONT* m_font = nullptr;
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
};

}  // namespace Movra
